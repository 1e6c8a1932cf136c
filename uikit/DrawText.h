#pragma once
// Text drawn into a rectangle by DrawText flags, as the kit's captions, buttons and
// static texts are specified: horizontal alignment, single line or several lines
// (with word wrapping on DT_WORDBREAK, long words broken with DT_EDITCONTROL),
// vertical centring or bottom alignment of a single line, an ellipsis for a single
// line that does not fit (DT_WORD_ELLIPSIS), the font's leading between lines with
// DT_EXTERNALLEADING. The text is clipped to the rectangle.
#include <QFont>
#include <QPainter>
#include <QString>

#include "platform/Rect.h"

constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_BOTTOM = 0x8;
constexpr UINT DT_WORDBREAK = 0x10;
constexpr UINT DT_SINGLELINE = 0x20;
constexpr UINT DT_EXTERNALLEADING = 0x200;
constexpr UINT DT_CALCRECT = 0x400;
constexpr UINT DT_EDITCONTROL = 0x2000;
constexpr UINT DT_WORD_ELLIPSIS = 0x40000;

// Draws `text` with the painter's font and pen; with DT_CALCRECT it draws nothing and
// sets `rect`'s right and bottom to the extent of the text instead (as wide as the
// longest line, as high as all lines; with DT_WORDBREAK wrapped at `rect`'s width).
// Returns the height of the text.
int DrawText(QPainter& painter, const QString& text, RECT& rect, UINT format);

// The DT_CALCRECT measurement of `text` in `font`, starting from `rect`.
RECT CalcTextRect(const QFont& font, const QString& text, RECT rect, UINT format);
