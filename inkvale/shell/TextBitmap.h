#pragma once
// A question text drawn into a picture, for showing a text question on the board.
#include <string>
#include <string_view>

class QPainter;
class QRect;
class QString;

// Draws the text in black, "굴림" 12 points (a Hangul font stands in where the face is
// missing), left and top aligned, breaking lines only at line feeds.
void DrawQuestionText(QPainter& painter, const QRect& rect, const QString& text);

// Draws the text, with every "<br>" as a line break, into a white 1920 x 1080 picture
// from (10, 10) and saves it as a BMP file in the shell's temporary folder. Returns
// the file's path, or empty when the file could not be written or no GUI application runs.
std::wstring RenderTextToBitmap(std::wstring_view text);
