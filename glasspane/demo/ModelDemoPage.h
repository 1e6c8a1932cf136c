#pragma once
// A page with one of every kind of object the desktop board draws, stored and drawn as
// its tools store them: the shapes of every shape type, pen, highlighter and eraser
// strokes, an erased area, a text, a stamp, an erased object and a moved one, each with
// a label. Everything else stays the masking colour.
#include <QRect>

namespace glasspane {

class CDataContentsItem;

// The part of the page the demo draws on, from the page origin.
QRect DemoArea();
// Draws the demo onto a whiteboard page with its buffers: every object joins the page's
// object list and the working buffer is made again from them at the end.
void DrawDemoPage(CDataContentsItem& page);

}  // namespace glasspane
