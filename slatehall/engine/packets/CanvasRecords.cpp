#include "slatehall/engine/packets/CanvasRecords.h"

namespace {

stDRAW_DATA RecordOfType(int type)
{
    stDRAW_DATA record;
    SetDrawType(&record, type);
    return record;
}

}  // namespace

stDRAW_DATA StoredRecord(const ShapeRecord& shape)
{
    stDRAW_DATA record = RecordOfType(shape.type);
    record.rect = shape.body.rect;
    record.lineColor = shape.body.lineColor;
    record.fillColor = shape.body.fillColor;
    record.width = shape.body.width;
    record.owner = shape.body.owner;
    record.number = shape.body.number;
    return record;
}
