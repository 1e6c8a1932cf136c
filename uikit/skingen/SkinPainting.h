#pragma once
// What the skin painters share: the palette of the suite's flat, light look with a
// blue accent, saving pictures under the program folder's skins/, and the faces,
// strokes and glyph helpers that button strips and icons are drawn with.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <functional>

namespace skingen {

// The palette.
extern const QColor kAccent;
extern const QColor kAccentHover;
extern const QColor kAccentPressed;
extern const QColor kAccentDisabled;
extern const QColor kDanger;
extern const QColor kDangerPressed;
extern const QColor kSuccess;
extern const QColor kWarning;
extern const QColor kGlyph;
extern const QColor kGlyphDark;
extern const QColor kGlyphDisabled;
extern const QColor kBorder;
extern const QColor kFrameBorder;
extern const QColor kSeparator;
extern const QColor kBody;
extern const QColor kHoverFill;
extern const QColor kHoverBorder;
extern const QColor kPressedFill;
extern const QColor kDisabledFill;
extern const QColor kDisabledBorder;
extern const QColor kGhostHover;
extern const QColor kGhostPressed;
extern const QColor kOff;
extern const QColor kMagenta;

// Where the pictures go (the program folder) and how the run went.
void SetRoot(const QString& programFolder);
void Save(const QImage& image, const QString& relative);
// Saves as a BMP without alpha (pictures whose users key out a colour).
void SaveBitmap(const QImage& image, const QString& relative);
int WrittenCount();
bool Failed();

QImage Blank(int width, int height);
void Canvas(int size, QPainter& p, QImage& image);

// A strip of four frames: normal, hover, pressed, disabled.
using FramePainter = std::function<void(QPainter&, const QRectF& frame, int state)>;
void SaveStrip(const QString& relative, int frameWidth, int height, const FramePainter& paint);

// A rounded, filled and outlined button face.
void Face(QPainter& p, const QRectF& frame, qreal radius, const QColor& fill, const QColor& border);
void NeutralButton(QPainter& p, const QRectF& frame, int state);
void AccentButton(QPainter& p, const QRectF& frame, int state);
// A small glyph button: the glyph on a ghost background that shows on hover and press.
void GhostBack(QPainter& p, const QRectF& frame, int state, bool danger = false);
QColor GhostInk(int state, bool danger = false);

QPen Stroke(const QColor& colour, qreal width);
QPainterPath Triangle(QPointF top, QPointF right, QPointF left);
// An X of two strokes within `box`.
void Cross(QPainter& p, const QRectF& box);
// A glyph of text, centred in `box`, filled with `colour`.
void CentredText(QPainter& p, const QRectF& box, const QString& text, int pixelSize, const QColor& colour,
                 QFont::Weight weight = QFont::Bold);

// A window background: a rounded, outlined body under a title band (with the accent
// stripe along its top if asked). Every row and column is uniform along x and y
// except at the corners, so it can be tiled as a nine-grid.
void FramedBackground(const QString& relative, QSize size, int bandHeight, const QColor& band, const QColor& body,
                      bool accentStripe);
// The same picture, for a painter that draws more on it.
QImage FramedBackgroundImage(QSize size, int bandHeight, const QColor& band, const QColor& body, bool accentStripe);
// Dialog backgrounds: 400 x 167, drawn for the nine-grid columns 0-25-350-400 and
// rows 0-34-113-167 (a 34-pixel title band).
void DialogBackground(const QString& relative, const QColor& band, const QColor& body, bool accentStripe);
// The suite's mark, a board on a stand with a pen stroke, filling `box`.
void BoardMark(QPainter& p, const QRectF& box, const QColor& face, const QColor& ink);

// The pictures of the board library (and the updater), those of the main program and
// those of the device wizard.
void DrawBoardSkins();
void DrawInkvaleSkins();
void DrawDeviceSkins();

}  // namespace skingen
