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

stDRAW_DATA StoredRecord(const StrokeRecord& stroke)
{
    stDRAW_DATA record = RecordOfType(stroke.type);
    record.lineColor = stroke.body.lineColor;
    record.width = stroke.body.width;
    record.pointCount = static_cast<int>(stroke.body.points.size());
    record.points = stroke.body.points.empty() ? nullptr : stroke.body.points.data();
    record.owner = stroke.body.owner;
    record.number = stroke.body.number;
    return record;
}
