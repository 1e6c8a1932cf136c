#include "slatehall/engine/packets/CanvasRecords.h"

#include <array>
#include <cstdint>

#include "slatehall/engine/model/DrawTypes.h"

namespace {

stDRAW_DATA RecordOfType(int type)
{
    stDRAW_DATA record;
    SetDrawType(&record, type);
    return record;
}

std::array<std::uint8_t, boardpkt::kLogFontSize> FontBytes(const LOGFONTW& font)
{
    std::array<std::uint8_t, boardpkt::kLogFontSize> bytes{};
    boardpkt::WriteLogFont(bytes.data(), font);
    return bytes;
}

}  // namespace

bool TextRecord::operator==(const TextRecord& other) const
{
    const boardpkt::TextBody& a = body;
    const boardpkt::TextBody& b = other.body;
    return a.rect == b.rect && FontBytes(a.font) == FontBytes(b.font) && a.pointSize == b.pointSize &&
           a.color == b.color && a.owner == b.owner && a.number == b.number && a.declaredBytes == b.declaredBytes &&
           a.text == b.text;
}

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

stDRAW_DATA StoredRecord(const TextRecord& text)
{
    stDRAW_DATA record = RecordOfType(DRAW_TEXT);
    record.rect = text.body.rect;
    record.font = text.body.font;
    record.lineColor = text.body.color;
    record.text = text.body.text;
    record.owner = text.body.owner;
    record.number = text.body.number;
    return record;
}

// The picture's position travels as a rectangle of no size.
stDRAW_DATA StoredRecord(const PictureRecord& picture)
{
    stDRAW_DATA record = RecordOfType(picture.type);
    record.rect = RECT{picture.body.x, picture.body.y, picture.body.x, picture.body.y};
    record.imagePath = picture.body.path;
    record.owner = picture.body.owner;
    record.number = picture.body.number;
    return record;
}

stDRAW_DATA StoredRecord(const ObjectTouchRecord& touch)
{
    stDRAW_DATA record = RecordOfType(touch.type);
    record.targetOwner = touch.body.targetOwner;
    record.targetNumber = touch.body.targetNumber;
    record.owner = touch.body.sender;
    record.number = touch.body.number;
    record.dx = touch.body.dx;
    record.dy = touch.body.dy;
    return record;
}

stDRAW_DATA StoredRecord(const GroupMoveRecord& group)
{
    stDRAW_DATA record = RecordOfType(DRAW_MOVE_GROUP);
    record.targetOwner = group.body.targetOwner;
    record.owner = group.body.sender;
    record.number = group.body.number;
    record.dx = group.body.dx;
    record.dy = group.body.dy;
    record.pointCount = static_cast<int>(group.body.targets.size());
    // The model's record has one untyped slot for what it acts on; whoever stores a
    // group move only reads the numbers there.
    record.target = group.body.targets.empty() ? nullptr : const_cast<std::int32_t*>(group.body.targets.data());
    return record;
}
