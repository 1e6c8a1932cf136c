#include "uikit/skingen/SkinPainting.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace skingen {

const QColor kAccent(59, 115, 217);
const QColor kAccentHover(79, 134, 234);
const QColor kAccentPressed(44, 93, 184);
const QColor kAccentDisabled(175, 195, 232);
const QColor kDanger(224, 72, 72);
const QColor kDangerPressed(197, 58, 58);
const QColor kSuccess(31, 158, 137);
const QColor kWarning(240, 160, 32);
const QColor kGlyph(90, 100, 120);
const QColor kGlyphDark(45, 55, 72);
const QColor kGlyphDisabled(197, 203, 213);
const QColor kBorder(200, 207, 219);
const QColor kFrameBorder(185, 195, 211);
const QColor kSeparator(227, 231, 238);
const QColor kBody(244, 245, 247);
const QColor kHoverFill(238, 244, 255);
const QColor kHoverBorder(143, 176, 236);
const QColor kPressedFill(220, 231, 251);
const QColor kDisabledFill(243, 244, 246);
const QColor kDisabledBorder(226, 229, 234);
const QColor kGhostHover(228, 233, 242);
const QColor kGhostPressed(203, 212, 227);
const QColor kOff(200, 206, 216);

const QColor kMagenta(255, 0, 255);

namespace {

QString g_root;
int g_written = 0;
bool g_failed = false;

bool SaveAs(const QImage& image, const QString& relative, const char* format)
{
    const QString path = g_root + "/skins/" + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (image.save(path, format)) {
        ++g_written;
        return true;
    }
    std::fprintf(stderr, "skingen: cannot write %s\n", qPrintable(path));
    g_failed = true;
    return false;
}

}  // namespace

void SetRoot(const QString& programFolder) { g_root = programFolder; }
int WrittenCount() { return g_written; }
bool Failed() { return g_failed; }

void Save(const QImage& image, const QString& relative) { SaveAs(image, relative, "PNG"); }

void SaveBitmap(const QImage& image, const QString& relative)
{
    SaveAs(image.convertToFormat(QImage::Format_RGB32), relative, "BMP");
}

QImage Blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void SaveStrip(const QString& relative, int frameWidth, int height, const FramePainter& paint)
{
    QImage strip = Blank(frameWidth * 4, height);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int state = 0; state < 4; ++state)
        paint(painter, QRectF(state * frameWidth, 0, frameWidth, height), state);
    painter.end();
    Save(strip, relative);
}

// A rounded, filled and outlined button face.
void Face(QPainter& p, const QRectF& frame, qreal radius, const QColor& fill, const QColor& border)
{
    const QRectF r = frame.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
}

void NeutralButton(QPainter& p, const QRectF& frame, int state)
{
    static const QColor fills[] = {Qt::white, kHoverFill, kPressedFill, kDisabledFill};
    static const QColor borders[] = {kBorder, kHoverBorder, kAccent, kDisabledBorder};
    Face(p, frame, 4, fills[state], borders[state]);
    if (state == 0) {  // a hairline of depth under the resting face
        p.setPen(QPen(QColor(181, 190, 204), 1));
        p.drawLine(QPointF(frame.left() + 4, frame.bottom() - 0.5), QPointF(frame.right() - 4, frame.bottom() - 0.5));
    }
}

void AccentButton(QPainter& p, const QRectF& frame, int state)
{
    static const QColor fills[] = {kAccent, kAccentHover, kAccentPressed, kAccentDisabled};
    Face(p, frame, 4, fills[state], fills[state]);
}

// A small glyph button of the title band: the glyph on a ghost background that shows
// on hover and press.
void GhostBack(QPainter& p, const QRectF& frame, int state, bool danger)
{
    if (state == 1 || state == 2) {
        const QColor back = danger ? (state == 1 ? kDanger : kDangerPressed) : (state == 1 ? kGhostHover : kGhostPressed);
        p.setPen(Qt::NoPen);
        p.setBrush(back);
        p.drawRoundedRect(frame.adjusted(0, 0, 0, 0), 3, 3);
    }
}

QColor GhostInk(int state, bool danger)
{
    if (state == 3)
        return kGlyphDisabled;
    if (danger && (state == 1 || state == 2))
        return Qt::white;
    return state == 0 ? kGlyph : kGlyphDark;
}

QPen Stroke(const QColor& colour, qreal width)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QPainterPath Triangle(QPointF top, QPointF right, QPointF left)
{
    QPainterPath path;
    path.moveTo(top);
    path.lineTo(right);
    path.lineTo(left);
    path.closeSubpath();
    return path;
}

// An X of two strokes within `box`.
void Cross(QPainter& p, const QRectF& box)
{
    p.drawLine(box.topLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomLeft());
}

// A glyph of text, centred in `box`, filled with `colour`.
void CentredText(QPainter& p, const QRectF& box, const QString& text, int pixelSize, const QColor& colour,
                 QFont::Weight weight)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF bounds = path.boundingRect();
    path.translate(box.center() - bounds.center());
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path);
}

// Dialog backgrounds: 400 x 167, drawn for the nine-grid columns 0-25-350-400 and
// rows 0-34-113-167 (a 34-pixel title band). Every row and column that is tiled is
// uniform along its tiling direction.
void FramedBackground(const QString& relative, QSize size, int bandHeight, const QColor& band, const QColor& body,
                      bool accentStripe)
{
    Save(FramedBackgroundImage(size, bandHeight, band, body, accentStripe), relative);
}

QImage FramedBackgroundImage(QSize size, int bandHeight, const QColor& band, const QColor& body, bool accentStripe)
{
    const int width = size.width();
    const int height = size.height();
    QImage image = Blank(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawPath(outline);
    p.save();
    p.setClipPath(outline);
    p.fillRect(QRectF(0, 0, width, bandHeight), band);
    if (accentStripe)
        p.fillRect(QRectF(0, 0, width, 3), kAccent);
    p.fillRect(QRectF(0, bandHeight - 1, width, 1), kSeparator);
    p.restore();
    p.setPen(QPen(kFrameBorder, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
    p.end();
    return image;
}

void DialogBackground(const QString& relative, const QColor& band, const QColor& body, bool accentStripe)
{
    FramedBackground(relative, QSize(400, 167), 34, band, body, accentStripe);
}

void BoardMark(QPainter& p, const QRectF& box, const QColor& face, const QColor& ink)
{
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 32.0, box.height() / 32.0);
    p.setPen(Qt::NoPen);
    p.setBrush(face);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
    p.setPen(Stroke(ink, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(7, 8, 18, 12), 1.5, 1.5);
    p.drawLine(QPointF(16, 20), QPointF(16, 24));
    p.drawLine(QPointF(11, 25), QPointF(21, 25));
    p.setPen(Stroke(QColor(255, 209, 102), 2));
    p.drawLine(QPointF(10.5, 16.5), QPointF(14, 12.5));
    p.drawLine(QPointF(14, 12.5), QPointF(17, 15));
    p.drawLine(QPointF(17, 15), QPointF(21.5, 11));
    p.restore();
}

void Canvas(int size, QPainter& p, QImage& image)
{
    image = Blank(size, size);
    p.begin(&image);
    p.setRenderHint(QPainter::Antialiasing);
}

}  // namespace skingen
