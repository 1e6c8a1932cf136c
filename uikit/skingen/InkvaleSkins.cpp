// The main program's pictures: window and panel backgrounds, the title bar, toolbar
// and side panel buttons, the drop-down tools, slider, presentation and camera
// controls, symbols and the board frames of the recording view. Every picture has
// the size its layout rows and windows ask for; the middle rows and columns of the
// nine-grid pictures are uniform along the direction in which they are tiled.
#include <QLinearGradient>

#include <cmath>

#include "uikit/skingen/SkinPainting.h"

namespace skingen {

namespace {

// Glyphs are drawn in a 24 x 24 box; the painter is scaled to the frame.
using Glyph = std::function<void(QPainter&, const QColor& ink)>;

const QColor kTitleBand(250, 251, 253);
const QColor kToolBand(237, 241, 247);
const QColor kPanelBand(231, 237, 247);
const QColor kRecord(229, 57, 53);
const QColor kPen(45, 55, 72);
const QColor kHighlight(255, 214, 0);

QPen Ink(const QColor& colour, qreal width = 1.8) { return Stroke(colour, width); }

// A colour that a glyph shows in, grey in the disabled frame.
QColor Tint(const QColor& ink, const QColor& colour) { return ink == kGlyphDisabled ? ink : colour; }

QColor ToolInk(int state)
{
    switch (state) {
    case 0: return kGlyphDark;
    case 3: return kGlyphDisabled;
    default: return kAccentPressed;
    }
}

// The face of a tool button: nothing at rest, a light face on hover and press.
void ToolFace(QPainter& p, const QRectF& f, int state)
{
    if (state == 1)
        Face(p, f, 3, kHoverFill, kHoverBorder);
    else if (state == 2)
        Face(p, f, 3, kPressedFill, kAccent);
}

void DrawGlyph(QPainter& p, const QRectF& box, const Glyph& glyph, const QColor& ink)
{
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 24.0, box.height() / 24.0);
    glyph(p, ink);
    p.restore();
}

// A four-frame tool button of frameWidth x height with the glyph in its left 24 x 24
// (or, for a taller frame, centred).
void ToolStrip(const QString& relative, const Glyph& glyph, int frameWidth = 24, int height = 24)
{
    SaveStrip(relative, frameWidth, height, [&](QPainter& p, const QRectF& f, int state) {
        ToolFace(p, f, state);
        const qreal side = std::min<qreal>(24, std::min(f.width(), f.height()));
        const QRectF box(f.left() + (std::min<qreal>(f.width(), 24) - side) / 2, f.top() + (f.height() - side) / 2,
                         side, side);
        DrawGlyph(p, box, glyph, ToolInk(state));
    });
}

// A one-frame picture with a glyph.
void GlyphPicture(const QString& relative, int width, int height, const Glyph& glyph, const QColor& ink)
{
    QImage image = Blank(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawGlyph(p, QRectF(0, 0, width, height), glyph, ink);
    p.end();
    Save(image, relative);
}

QPainterPath Polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    path.closeSubpath();
    return path;
}

QPainterPath Regular(int sides, QPointF centre, qreal radius)
{
    QPainterPath path;
    for (int i = 0; i < sides; ++i) {
        const qreal angle = -M_PI / 2 + 2 * M_PI * i / sides;
        const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

// A shape outlined, or filled with a light tint of the ink.
Glyph Shape(const QPainterPath& path, bool filled)
{
    return [path, filled](QPainter& p, const QColor& ink) {
        QColor fill = ink;
        fill.setAlpha(filled ? 255 : 0);
        p.setPen(Ink(ink, 1.7));
        p.setBrush(filled ? QBrush(fill) : Qt::NoBrush);
        p.drawPath(path);
    };
}

void Arrow(QPainter& p, QPointF from, QPointF to, qreal head = 4)
{
    p.drawLine(from, to);
    const QPointF d = to - from;
    const qreal length = std::hypot(d.x(), d.y());
    if (length <= 0)
        return;
    const QPointF u = d / length;
    const QPointF n(-u.y(), u.x());
    p.drawLine(to, to - u * head + n * head);
    p.drawLine(to, to - u * head - n * head);
}

void Page(QPainter& p, const QColor& ink, const QRectF& r = QRectF(6, 3, 12, 18))
{
    p.setPen(Ink(ink, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(Polygon({r.topLeft(), QPointF(r.right() - 4, r.top()), QPointF(r.right(), r.top() + 4), r.bottomRight(),
                        r.bottomLeft()}));
}

void Folder(QPainter& p, const QColor& ink, const QRectF& r = QRectF(3, 6, 18, 13))
{
    p.setPen(Ink(ink, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(Polygon({r.topLeft(), QPointF(r.left() + 6, r.top()), QPointF(r.left() + 8, r.top() + 2),
                        QPointF(r.right(), r.top() + 2), r.bottomRight(), r.bottomLeft()}));
}

void Person(QPainter& p, const QColor& ink, QPointF at = {12, 12}, qreal scale = 1)
{
    p.setPen(Ink(ink, 1.6 * scale));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(at + QPointF(0, -4 * scale), 3.5 * scale, 3.5 * scale);
    p.drawArc(QRectF(at.x() - 7 * scale, at.y() + 1 * scale, 14 * scale, 12 * scale), 0, 180 * 16);
}

void Bubble(QPainter& p, const QColor& ink)
{
    p.setPen(Ink(ink, 1.6));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.addRoundedRect(QRectF(3, 4, 18, 12), 4, 4);
    p.drawPath(path);
    p.drawLine(QPointF(8, 16), QPointF(6, 20.5));
    p.drawLine(QPointF(6, 20.5), QPointF(12, 16));
}

void ShareNodes(QPainter& p, const QColor& ink)
{
    p.setPen(Ink(ink, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(7, 12), QPointF(17, 6.5));
    p.drawLine(QPointF(7, 12), QPointF(17, 17.5));
    p.setBrush(ink);
    for (const QPointF at : {QPointF(6, 12), QPointF(17.5, 6), QPointF(17.5, 18)})
        p.drawEllipse(at, 2.6, 2.6);
}

void Camera(QPainter& p, const QColor& ink)
{
    p.setPen(Ink(ink, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3, 7, 12, 10), 2, 2);
    p.drawPath(Polygon({QPointF(15, 10.5), QPointF(21, 7.5), QPointF(21, 16.5), QPointF(15, 13.5)}));
}

void Monitor(QPainter& p, const QColor& ink)
{
    p.setPen(Ink(ink, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3, 4, 18, 13), 1.5, 1.5);
    p.drawLine(QPointF(12, 17), QPointF(12, 20));
    p.drawLine(QPointF(8, 20.5), QPointF(16, 20.5));
}

void Microphone(QPainter& p, const QColor& ink)
{
    p.setPen(Ink(ink, 1.7));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(9, 3, 6, 11), 3, 3);
    p.drawArc(QRectF(6, 7, 12, 11), 180 * 16, 180 * 16);
    p.drawLine(QPointF(12, 18), QPointF(12, 21));
}

void Speaker(QPainter& p, const QColor& ink)
{
    p.setPen(Ink(ink, 1.7));
    p.setBrush(Qt::NoBrush);
    p.drawPath(Polygon({QPointF(4, 9), QPointF(8, 9), QPointF(13, 5), QPointF(13, 19), QPointF(8, 15), QPointF(4, 15)}));
    p.drawArc(QRectF(11, 8, 6, 8), -50 * 16, 100 * 16);
    p.drawArc(QRectF(11, 5, 10, 14), -50 * 16, 100 * 16);
}

void Slash(QPainter& p, const QColor& ink)
{
    p.setPen(Ink(Tint(ink, kDanger), 2));
    p.drawLine(QPointF(4, 4), QPointF(20, 20));
}

void Eraser(QPainter& p, const QColor& ink)
{
    p.setPen(Ink(ink, 1.6));
    p.setBrush(Qt::NoBrush);
    const QPainterPath body = Polygon({QPointF(4, 15), QPointF(13, 6), QPointF(20, 13), QPointF(12.5, 20.5),
                                       QPointF(8.5, 20.5)});
    p.drawPath(body);
    p.drawLine(QPointF(8.5, 10.5), QPointF(15.5, 17.5));
}

// The layouts of the video conference view: a screen cut into `cells` panes.
Glyph Layout(int cells)
{
    return [cells](QPainter& p, const QColor& ink) {
        const QRectF r(3, 5, 18, 14);
        p.setPen(Ink(ink, 1.3));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        const int columns = cells <= 2 ? 2 : cells <= 4 ? 2 : cells <= 8 ? 4 : cells <= 20 ? 5 : 7;
        const int rows = (cells + columns - 1) / columns;
        QPen thin = Ink(ink, 0.8);
        p.setPen(thin);
        for (int c = 1; c < columns; ++c)
            p.drawLine(QPointF(r.left() + r.width() * c / columns, r.top()),
                       QPointF(r.left() + r.width() * c / columns, r.bottom()));
        for (int row = 1; row < rows; ++row)
            p.drawLine(QPointF(r.left(), r.top() + r.height() * row / rows),
                       QPointF(r.right(), r.top() + r.height() * row / rows));
    };
}

void Text(QPainter& p, const QRectF& box, const QString& text, int size, const QColor& ink,
          QFont::Weight weight = QFont::Bold)
{
    CentredText(p, box, text, size, ink, weight);
}

// ---------------------------------------------------------------------------------
// Backgrounds

// The main window: 480 x 360 for the grid 0-100-380-480 / 0-100-210-360. A title
// band (0-34), the toolbar band (34-66), the content area (66 to 35 above the
// bottom) and the status band. Every band is uniform along x; the middle rows
// (100-210) are uniform along y.
void MainBackground()
{
    constexpr int kWidth = 480;
    constexpr int kHeight = 360;
    QImage image = Blank(kWidth, kHeight);
    QPainter p(&image);
    p.fillRect(QRect(0, 0, kWidth, 34), kTitleBand);
    p.fillRect(QRect(0, 0, kWidth, 3), kAccent);
    p.fillRect(QRect(0, 33, kWidth, 1), kSeparator);
    QLinearGradient tools(0, 34, 0, 66);
    tools.setColorAt(0, kToolBand);
    tools.setColorAt(1, QColor(228, 233, 242));
    p.fillRect(QRect(0, 34, kWidth, 32), tools);
    p.fillRect(QRect(0, 65, kWidth, 1), kFrameBorder);
    p.fillRect(QRect(0, 66, kWidth, kHeight - 66 - 35), QColor(222, 227, 235));
    p.fillRect(QRect(0, kHeight - 35, kWidth, 1), kFrameBorder);
    QLinearGradient status(0, kHeight - 34, 0, kHeight);
    status.setColorAt(0, kToolBand);
    status.setColorAt(1, QColor(226, 231, 240));
    p.fillRect(QRect(0, kHeight - 34, kWidth, 34), status);
    // The window's border.
    p.setPen(kFrameBorder);
    p.drawRect(QRect(0, 0, kWidth - 1, kHeight - 1));
    p.end();
    Save(image, "background/client_main_bg.png");
}

void LoginBackground(const QString& relative, const QString& title)
{
    constexpr int kWidth = 337;
    constexpr int kHeight = 271;
    QImage image = Blank(kWidth, kHeight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0.5, 0.5, kWidth - 1, kHeight - 1), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(outline);
    p.save();
    p.setClipPath(outline);
    QLinearGradient band(0, 0, 0, 70);
    band.setColorAt(0, QColor(232, 239, 251));
    band.setColorAt(1, Qt::white);
    p.fillRect(QRectF(0, 0, kWidth, 70), band);
    p.fillRect(QRectF(0, 0, kWidth, 3), kAccent);
    p.fillRect(QRectF(0, 69, kWidth, 1), kSeparator);
    p.fillRect(QRectF(0, kHeight - 40, kWidth, 40), kBody);
    p.fillRect(QRectF(0, kHeight - 40, kWidth, 1), kSeparator);
    p.restore();
    // The mark and the title on the band.
    BoardMark(p, QRectF(18, 18, 34, 34), kAccent, Qt::white);
    QFont font(QStringLiteral("NanumBarunGothic"));
    font.setPixelSize(19);
    font.setBold(true);
    p.setFont(font);
    p.setPen(kAccentPressed);
    p.drawText(QRectF(64, 18, 250, 34), Qt::AlignVCenter | Qt::AlignLeft, title);
    // The field boxes of the id and password rows; their labels are the dialog's own
    // texts, in the user's language.
    p.setPen(QPen(kBorder, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(112.5, 89.5, 164, 24), 2, 2);
    p.drawRoundedRect(QRectF(112.5, 114.5, 164, 24), 2, 2);
    p.setPen(QPen(kFrameBorder, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
    p.end();
    Save(image, relative);
}

// A side panel: a 38-pixel strip down the left for its vertical label and a 32-pixel
// header over the list.
void SidePanel(const QString& relative, int width, int height, const QColor& strip)
{
    QImage image = Blank(width, height);
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::white);
    p.fillRect(QRect(0, 0, 38, height), strip);
    p.fillRect(QRect(38, 0, width - 38, 32), kPanelBand);
    p.fillRect(QRect(38, 31, width - 38, 1), kFrameBorder);
    p.fillRect(QRect(37, 0, 1, height), kFrameBorder);
    p.setPen(kFrameBorder);
    p.drawRect(image.rect().adjusted(0, 0, -1, -1));
    p.end();
    Save(image, relative);
}

// The presentation bar: a light rounded bar with a divider between its two rows.
void PresentBackground()
{
    QImage image = Blank(404, 66);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kFrameBorder, 1));
    p.setBrush(QColor(250, 251, 253, 240));
    p.drawRoundedRect(QRectF(0.5, 0.5, 403, 65), 6, 6);
    p.setPen(QPen(kSeparator, 1));
    p.drawLine(QPointF(64.5, 6), QPointF(64.5, 60));
    p.drawLine(QPointF(68, 33.5), QPointF(398, 33.5));
    p.end();
    Save(image, "background/present_bg.png");
}

// A camera picture's placeholder of the size its name gives.
void VideoBackground(int width, int height)
{
    QImage image = Blank(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, 0, height);
    shade.setColorAt(0, QColor(52, 60, 74));
    shade.setColorAt(1, QColor(30, 35, 45));
    p.fillRect(image.rect(), shade);
    const qreal side = std::min(width, height) * 0.45;
    DrawGlyph(p, QRectF((width - side) / 2, (height - side) / 2, side, side), Camera, QColor(120, 132, 152));
    p.end();
    Save(image, QStringLiteral("background/video_%1x%2.png").arg(width).arg(height));
}

// The board frames of the recording view, 490 x 375 for the grid 0-100-380-490 /
// 0-100-210-375: a frame around a white writing area inset 17, 12, 17 and 25.
void BoardFrame(int number, const QColor& outer, const QColor& inner, const QColor& tray)
{
    constexpr int kWidth = 490;
    constexpr int kHeight = 375;
    QImage image = Blank(kWidth, kHeight);
    QPainter p(&image);
    p.fillRect(image.rect(), outer);
    p.fillRect(QRect(3, 3, kWidth - 6, kHeight - 6), inner);
    p.fillRect(QRect(0, kHeight - 18, kWidth, 18), tray);
    p.fillRect(QRect(0, kHeight - 18, kWidth, 1), outer.darker(130));
    p.fillRect(QRect(16, 11, kWidth - 32, kHeight - 11 - 24), outer.darker(120));
    p.fillRect(QRect(17, 12, kWidth - 34, kHeight - 12 - 25), Qt::white);
    p.end();
    Save(image, QStringLiteral("record/back_image_%1.png").arg(number));

    // Its badge: 40 x 20 in the frame's colours.
    QImage badge = Blank(40, 20);
    p.begin(&badge);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(outer.darker(130), 1));
    p.setBrush(inner);
    p.drawRoundedRect(QRectF(0.5, 0.5, 39, 19), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6, 4, 28, 10));
    p.setBrush(tray);
    p.drawRect(QRectF(6, 15, 28, 2));
    p.end();
    Save(badge, QStringLiteral("record/back_icon_%1.png").arg(number));
}

void Backgrounds()
{
    LoginBackground("background/login_bg_kr.png", QStringLiteral("수업 로그인"));
    LoginBackground("background/login_bg_en.png", QStringLiteral("Class sign-in"));
    MainBackground();
    for (const char* name : {"room_bg", "client_config_bg", "content_bg", "quick_start_bg", "wait_room_bg", "conf_room"})
        FramedBackground(QStringLiteral("background/%1.png").arg(QLatin1String(name)), QSize(480, 360), 34, kTitleBand,
                         kBody, true);
    PresentBackground();
    const QSize videos[] = {{187, 139}, {81, 59},   {331, 275}, {320, 240}, {285, 215}, {250, 188},
                            {240, 160}, {210, 140}, {160, 120}, {137, 92},  {106, 79},  {89, 55}};
    for (const QSize& size : videos)
        VideoBackground(size.width(), size.height());
    SidePanel("background/client_data_list.png", 228, 186, QColor(236, 242, 252));
    SidePanel("background/client_chat_bg.png", 228, 186, QColor(238, 246, 241));
    SidePanel("background/client_video_list.png", 228, 186, QColor(241, 238, 248));
    BoardFrame(1, QColor(120, 84, 52), QColor(150, 108, 70), QColor(110, 76, 46));      // wood
    BoardFrame(2, QColor(150, 158, 170), QColor(196, 202, 212), QColor(170, 177, 188));  // aluminium
    BoardFrame(3, QColor(44, 93, 184), QColor(79, 134, 234), QColor(59, 115, 217));     // blue
    BoardFrame(4, QColor(40, 44, 52), QColor(66, 72, 84), QColor(52, 57, 67));          // dark
}

// ---------------------------------------------------------------------------------
// Icons

void Icons()
{
    // The program's icon.
    QImage icon = Blank(32, 32);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    BoardMark(p, QRectF(0, 0, 32, 32), kAccent, Qt::white);
    p.end();
    Save(icon, "icon/main_icon.png");

    // The quick-start tiles, 64 x 64.
    const struct {
        const char* name;
        QColor colour;
        Glyph glyph;
    } tiles[] = {
        {"quick_data_share", kAccent, [](QPainter& p, const QColor& ink) { Folder(p, ink); }},
        {"quick_doc_share", kSuccess, [](QPainter& p, const QColor& ink) { Page(p, ink); }},
        {"quick_web_share", QColor(30, 150, 170),
         [](QPainter& p, const QColor& ink) {
             p.setPen(Ink(ink, 1.5));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(12, 12), 8, 8);
             p.drawEllipse(QRectF(8.5, 4, 7, 16));
             p.drawLine(QPointF(4, 12), QPointF(20, 12));
         }},
        {"quick_record", kRecord,
         [](QPainter& p, const QColor& ink) {
             p.setPen(Ink(ink, 1.6));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(12, 12), 8, 8);
             p.setBrush(ink);
             p.drawEllipse(QPointF(12, 12), 4, 4);
         }},
    };
    for (const auto& tile : tiles) {
        QImage image = Blank(64, 64);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tile.colour);
        painter.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
        DrawGlyph(painter, QRectF(12, 12, 40, 40), tile.glyph, Qt::white);
        painter.end();
        Save(image, QStringLiteral("icon/%1.png").arg(QLatin1String(tile.name)));
    }

    QImage line = Blank(2, 24);
    p.begin(&line);
    p.fillRect(QRect(0, 2, 1, 20), kBorder);
    p.fillRect(QRect(1, 2, 1, 20), Qt::white);
    p.end();
    Save(line, "icon/symbol_division_line.png");

    GlyphPicture("icon/symbol_img_user.png", 22, 22, [](QPainter& pp, const QColor& ink) { Person(pp, ink); }, kAccent);
    GlyphPicture("icon/symbol_img_docs.png", 22, 22, [](QPainter& pp, const QColor& ink) {
        Page(pp, ink, QRectF(4, 5, 11, 15));
        Page(pp, ink, QRectF(9, 2, 11, 15));
    }, kAccent);
    GlyphPicture("icon/symbol_img_chat.png", 22, 22, Bubble, kAccent);

    // User states, eight 16 x 16 frames: present, away, busy, absent, speaking, hand
    // raised, microphone off, camera on.
    QImage states = Blank(8 * 16, 16);
    p.begin(&states);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor dots[] = {kSuccess, kWarning, kDanger, kOff};
    for (int i = 0; i < 4; ++i) {
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(dots[i]);
        p.drawEllipse(QPointF(i * 16 + 8, 8), 5.5, 5.5);
    }
    const Glyph extras[] = {
        Speaker, [](QPainter& pp, const QColor& ink) {
            pp.setPen(Ink(ink, 2));
            pp.drawLine(QPointF(12, 20), QPointF(12, 5));
            pp.drawLine(QPointF(7, 9), QPointF(7, 16));
            pp.drawLine(QPointF(17, 9), QPointF(17, 16));
        },
        [](QPainter& pp, const QColor& ink) {
            Microphone(pp, ink);
            Slash(pp, ink);
        },
        Camera};
    for (int i = 0; i < 4; ++i)
        DrawGlyph(p, QRectF((4 + i) * 16, 0, 16, 16), extras[i], i == 2 ? kGlyphDark : kAccent);
    p.end();
    Save(states, "icon/user_state.png");
}

// ---------------------------------------------------------------------------------
// Buttons

// A button with a face by state and a glyph in `ink(state)`.
void FacedStrip(const QString& relative, int width, int height, const QColor (&fills)[4], const QColor (&borders)[4],
                const Glyph& glyph, const QRectF& glyphBox, const QColor (&inks)[4])
{
    SaveStrip(relative, width, height, [&](QPainter& p, const QRectF& f, int state) {
        Face(p, f, 4, fills[state], borders[state]);
        if (glyph)
            DrawGlyph(p, glyphBox.translated(f.topLeft()), glyph, inks[state]);
    });
}

void BasicButtons()
{
    SaveStrip("button/basic/basic_blue2x_button.png", 188, 27, AccentButton);
    SaveStrip("button/basic/basic_blue_button_large.png", 120, 32, AccentButton);
    SaveStrip("button/basic/basic_button_content.png", 90, 22, NeutralButton);

    // Slider channels: three equal pieces (start, middle, end) of a 4-pixel track,
    // each as thick as the slider (16) and 8 long.
    const auto channel = [](const QString& relative, bool vertical) {
        const int piece = vertical ? 16 : 8;
        QImage strip = Blank(3 * piece, vertical ? 8 : 16);
        QPainter p(&strip);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 3; ++i) {
            const QRectF cell(i * piece, 0, piece, strip.height());
            // Across the piece the track is centred; along it the start and end are rounded.
            QRectF track = vertical ? QRectF(cell.center().x() - 2, cell.top(), 4, cell.height())
                                    : QRectF(cell.left(), cell.center().y() - 2, cell.width(), 4);
            if (i == 0)
                track = vertical ? track.adjusted(0, 2, 0, 0) : track.adjusted(2, 0, 0, 0);
            if (i == 2)
                track = vertical ? track.adjusted(0, 0, 0, -2) : track.adjusted(0, 0, -2, 0);
            p.setPen(Qt::NoPen);
            p.setBrush(i == 0 ? kAccent : kBorder);
            p.drawRoundedRect(track, i == 1 ? 0 : 2, i == 1 ? 0 : 2);
            if (i == 0) {  // the start piece's square end joins the middle
                p.drawRect(vertical ? QRectF(track.left(), track.bottom() - 2, 4, 2)
                                    : QRectF(track.right() - 2, track.top(), 2, 4));
            }
        }
        p.end();
        Save(strip, relative);
    };
    channel("button/basic/basic_slider_bg.png", false);
    channel("button/basic/basic_slider_vert_bg.png", true);

    // Thumbs: opaque in the middle, 10 x 16 across and 16 x 10 down.
    const auto thumb = [](const QString& relative, int width, int height) {
        QImage image = Blank(width, height);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kAccentPressed, 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawRect(QRectF(width / 2.0 - 1.5, height / 2.0 - 1.5, 3, 3));
        p.end();
        Save(image, relative);
    };
    thumb("button/basic/basic_slider_bar.png", 10, 16);
    thumb("button/basic/basic_slider_vert_bar.png", 16, 10);

    // The transfer progress: a striped bar segment.
    QImage progress = Blank(100, 20);
    QPainter p(&progress);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kAccentPressed, 1));
    p.setBrush(kAccent);
    p.drawRoundedRect(QRectF(0.5, 0.5, 99, 19), 3, 3);
    p.setPen(QPen(QColor(255, 255, 255, 70), 4));
    for (int x = -20; x < 110; x += 12)
        p.drawLine(QPointF(x, 20), QPointF(x + 14, 0));
    p.end();
    Save(progress, "button/basic/progress_skin.png");
}

void ConfigButtons()
{
    const struct {
        const char* name;
        Glyph glyph;
    } menus[] = {
        {"general",
         [](QPainter& p, const QColor& ink) {
             p.setPen(Ink(ink, 1.7));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(12, 12), 3, 3);
             for (int i = 0; i < 8; ++i) {
                 const qreal a = M_PI / 4 * i;
                 p.drawLine(QPointF(12 + 6 * std::cos(a), 12 + 6 * std::sin(a)),
                            QPointF(12 + 8.5 * std::cos(a), 12 + 8.5 * std::sin(a)));
             }
             p.drawEllipse(QPointF(12, 12), 6, 6);
         }},
        {"record",
         [](QPainter& p, const QColor& ink) {
             p.setPen(Ink(ink, 1.6));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(12, 12), 8, 8);
             p.setBrush(Tint(ink, kRecord));
             p.setPen(Qt::NoPen);
             p.drawEllipse(QPointF(12, 12), 4, 4);
         }},
        {"pg_share",
         [](QPainter& p, const QColor& ink) {
             Page(p, ink, QRectF(4, 5, 10, 14));
             Page(p, ink, QRectF(10, 3, 10, 14));
         }},
        {"advance",
         [](QPainter& p, const QColor& ink) {
             p.setPen(Ink(ink, 1.6));
             for (const qreal y : {6.0, 12.0, 18.0})
                 p.drawLine(QPointF(4, y), QPointF(20, y));
             p.setBrush(Qt::white);
             p.drawEllipse(QPointF(9, 6), 2.2, 2.2);
             p.drawEllipse(QPointF(16, 12), 2.2, 2.2);
             p.drawEllipse(QPointF(7, 18), 2.2, 2.2);
         }},
    };
    for (const bool on : {false, true}) {
        for (const auto& menu : menus) {
            SaveStrip(QStringLiteral("button/config/config_menu_%1_%2.png").arg(QLatin1String(menu.name),
                                                                               on ? "on" : "off"),
                      120, 32, [&](QPainter& p, const QRectF& f, int state) {
                          static const QColor offFills[] = {kBody, kHoverFill, kPressedFill, kDisabledFill};
                          p.fillRect(f, on ? QColor(Qt::white) : offFills[state]);
                          if (on)
                              p.fillRect(QRectF(f.left(), f.top(), 3, f.height()), kAccent);
                          p.fillRect(QRectF(f.left(), f.bottom() - 1, f.width(), 1), kSeparator);
                          const QColor ink = state == 3 ? kGlyphDisabled : on ? kAccent : ToolInk(state);
                          DrawGlyph(p, QRectF(f.left() + 10, f.top() + 6, 20, 20), menu.glyph, ink);
                      });
        }
    }
}

void RoomButtons()
{
    const struct {
        const char* name;
        Glyph glyph;
    } rooms[] = {
        {"room_logout",
         [](QPainter& p, const QColor& ink) {
             p.setPen(Ink(ink));
             p.setBrush(Qt::NoBrush);
             p.drawPolyline(QPolygonF({QPointF(12, 4), QPointF(5, 4), QPointF(5, 20), QPointF(12, 20)}));
             Arrow(p, QPointF(10, 12), QPointF(20, 12));
         }},
        {"room_refresh",
         [](QPainter& p, const QColor& ink) {
             p.setPen(Ink(ink));
             p.setBrush(Qt::NoBrush);
             p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 280 * 16);
             p.drawLine(QPointF(15.5, 5.9), QPointF(18.5, 3));
             p.drawLine(QPointF(15.5, 5.9), QPointF(19.5, 7.5));
         }},
        {"room_group_icon",
         [](QPainter& p, const QColor& ink) {
             Person(p, ink, {8.5, 12}, 0.75);
             Person(p, ink, {15.5, 12}, 0.75);
         }},
        {"room_goto_group",
         [](QPainter& p, const QColor& ink) {
             Person(p, ink, {15, 12}, 0.8);
             p.setPen(Ink(ink));
             Arrow(p, QPointF(2, 12), QPointF(9, 12), 3);
         }},
        {"room_sub_reg",
         [](QPainter& p, const QColor& ink) {
             p.setPen(Ink(ink, 2));
             p.drawLine(QPointF(12, 5), QPointF(12, 19));
             p.drawLine(QPointF(5, 12), QPointF(19, 12));
         }},
        {"room_enter",
         [](QPainter& p, const QColor& ink) {
             p.setPen(Ink(ink));
             p.setBrush(Qt::NoBrush);
             p.drawPolyline(QPolygonF({QPointF(12, 4), QPointF(19, 4), QPointF(19, 20), QPointF(12, 20)}));
             Arrow(p, QPointF(4, 12), QPointF(14, 12));
         }},
        {"room_enter_secure",
         [](QPainter& p, const QColor& ink) {
             p.setPen(Ink(ink));
             p.setBrush(Qt::NoBrush);
             p.drawRoundedRect(QRectF(6, 11, 12, 9), 1.5, 1.5);
             p.drawArc(QRectF(8, 4, 8, 12), 0, 180 * 16);
         }},
        {"room_edit_sub",
         [](QPainter& p, const QColor& ink) {
             p.setPen(Ink(ink));
             p.setBrush(Qt::NoBrush);
             p.drawPath(Polygon({QPointF(5, 19), QPointF(6, 15), QPointF(16, 5), QPointF(19, 8), QPointF(9, 18)}));
         }},
        {"room_delete_sub",
         [](QPainter& p, const QColor& ink) {
             p.setPen(Ink(ink));
             p.setBrush(Qt::NoBrush);
             p.drawLine(QPointF(5, 7), QPointF(19, 7));
             p.drawLine(QPointF(10, 4), QPointF(14, 4));
             p.drawPath(Polygon({QPointF(7, 7), QPointF(8, 20), QPointF(16, 20), QPointF(17, 7)}));
         }},
    };
    for (const auto& room : rooms)
        ToolStrip(QStringLiteral("button/room/%1.png").arg(QLatin1String(room.name)), room.glyph);
}

void ClientButtons()
{
    // The main menu: an accent button with the menu glyph before its caption.
    static const QColor menuFills[] = {kAccent, kAccentHover, kAccentPressed, kAccentDisabled};
    static const QColor menuInks[] = {Qt::white, Qt::white, Qt::white, QColor(235, 240, 250)};
    FacedStrip("button/client/client_menu.png", 96, 30, menuFills, menuFills,
               [](QPainter& p, const QColor& ink) {
                   p.setPen(Ink(ink, 2));
                   for (const qreal y : {7.0, 12.0, 17.0})
                       p.drawLine(QPointF(5, y), QPointF(19, y));
               },
               QRectF(4, 7, 16, 16), menuInks);

    const Glyph rec = [](QPainter& p, const QColor& ink) {
        p.setPen(Qt::NoPen);
        p.setBrush(Tint(ink, kRecord));
        p.drawEllipse(QPointF(12, 12), 6.5, 6.5);
    };
    const Glyph pause = [](QPainter& p, const QColor& ink) {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawRoundedRect(QRectF(7, 5.5, 3.5, 13), 1, 1);
        p.drawRoundedRect(QRectF(13.5, 5.5, 3.5, 13), 1, 1);
    };
    const Glyph stop = [](QPainter& p, const QColor& ink) {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawRoundedRect(QRectF(6.5, 6.5, 11, 11), 1.5, 1.5);
    };
    ToolStrip("button/client/client_mic_a.png", Microphone, 22, 22);
    ToolStrip("button/client/client_spk_a.png", Speaker, 22, 22);
    ToolStrip("button/client/client_mic_d.png", [](QPainter& p, const QColor& ink) {
        Microphone(p, ink);
        Slash(p, ink);
    }, 22, 22);
    ToolStrip("button/client/client_spk_d.png", [](QPainter& p, const QColor& ink) {
        Speaker(p, ink);
        Slash(p, ink);
    }, 22, 22);
    ToolStrip("button/client/client_rec.png", rec, 22, 22);
    ToolStrip("button/client/client_pause.png", pause, 22, 22);
    ToolStrip("button/client/client_stop.png", stop, 22, 22);

    // The view tabs, 86 x 28: off a light tab, on the white tab with an accent top.
    for (const bool on : {false, true}) {
        SaveStrip(QStringLiteral("button/client/client_tab_content_%1.png").arg(on ? "on" : "off"), 86, 28,
                  [on](QPainter& p, const QRectF& f, int state) {
                      static const QColor offFills[] = {kToolBand, kHoverFill, kPressedFill, kDisabledFill};
                      QPainterPath tab;
                      const QRectF r = f.adjusted(0.5, 0.5, -0.5, 4);
                      tab.addRoundedRect(r, 4, 4);
                      p.save();
                      p.setClipRect(f);
                      p.setPen(QPen(state == 3 ? kDisabledBorder : kFrameBorder, 1));
                      p.setBrush(on ? QColor(Qt::white) : offFills[state]);
                      p.drawPath(tab);
                      if (on)
                          p.fillRect(QRectF(f.left() + 3, f.top() + 0.5, f.width() - 6, 2.5),
                                     state == 3 ? kAccentDisabled : kAccent);
                      p.restore();
                  });
    }
    ToolStrip("button/client/tool_video_full.png", [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(ink));
        for (const QPointF c : {QPointF(5, 5), QPointF(19, 5), QPointF(5, 19), QPointF(19, 19)}) {
            const qreal sx = c.x() < 12 ? 1 : -1;
            const qreal sy = c.y() < 12 ? 1 : -1;
            p.drawLine(c, c + QPointF(4 * sx, 0));
            p.drawLine(c, c + QPointF(0, 4 * sy));
        }
    });
}

void SupportButtons()
{
    const struct {
        const char* name;
        Glyph glyph;
    } supports[] = {
        {"data", [](QPainter& p, const QColor& ink) { Folder(p, ink); }},
        {"user", [](QPainter& p, const QColor& ink) { Person(p, ink); }},
        {"chat", Bubble},
        {"share", ShareNodes},
        {"vi_pop", Camera},
    };
    for (const bool on : {true, false}) {
        for (const auto& s : supports) {
            SaveStrip(QStringLiteral("button/support/support_show_%1_%2.png").arg(QLatin1String(s.name),
                                                                                  on ? "on" : "off"),
                      20, 20, [&](QPainter& p, const QRectF& f, int state) {
                          ToolFace(p, f, state);
                          const QColor ink = state == 3 ? kGlyphDisabled : on ? kAccent : kGlyph;
                          DrawGlyph(p, f, s.glyph, ink);
                      });
        }
        SaveStrip(QStringLiteral("button/support/support_corpus_show_%1.png").arg(on ? "on" : "off"), 20, 20,
                  [&](QPainter& p, const QRectF& f, int state) {
                      ToolFace(p, f, state);
                      const QColor ink = state == 3 ? kGlyphDisabled : on ? kAccent : kGlyph;
                      DrawGlyph(p, f, [](QPainter& pp, const QColor& c) {
                          pp.setPen(Ink(c, 1.6));
                          pp.setBrush(Qt::NoBrush);
                          pp.drawPath(Polygon({QPointF(12, 6), QPointF(4, 4), QPointF(4, 19), QPointF(12, 21)}));
                          pp.drawPath(Polygon({QPointF(12, 6), QPointF(20, 4), QPointF(20, 19), QPointF(12, 21)}));
                      }, ink);
                  });
    }
}

// ---------------------------------------------------------------------------------
// Tools

void ToolButtons()
{
    const auto tool = [](const char* name, const Glyph& glyph) {
        ToolStrip(QStringLiteral("button/tool/%1.png").arg(QLatin1String(name)), glyph);
    };

    tool("tool_data_up", [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(ink));
        Arrow(p, QPointF(12, 16), QPointF(12, 4));
        p.drawPolyline(QPolygonF({QPointF(4, 15), QPointF(4, 20), QPointF(20, 20), QPointF(20, 15)}));
    });
    tool("tool_data_down", [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(ink));
        Arrow(p, QPointF(12, 4), QPointF(12, 16));
        p.drawPolyline(QPolygonF({QPointF(4, 15), QPointF(4, 20), QPointF(20, 20), QPointF(20, 15)}));
    });
    tool("tool_data_del", [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(ink));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(5, 7), QPointF(19, 7));
        p.drawLine(QPointF(10, 4), QPointF(14, 4));
        p.drawPath(Polygon({QPointF(7, 7), QPointF(8, 20), QPointF(16, 20), QPointF(17, 7)}));
        p.drawLine(QPointF(10.5, 10), QPointF(10.5, 17));
        p.drawLine(QPointF(13.5, 10), QPointF(13.5, 17));
    });
    const Glyph pages = [](QPainter& p, const QColor& ink) {
        Page(p, ink, QRectF(3, 6, 10, 14));
        p.setPen(Ink(ink));
        Arrow(p, QPointF(13, 9), QPointF(21, 9), 3);
        Page(p, ink, QRectF(13, 11, 8, 10));
    };
    tool("tool_pg_share", pages);
    tool("tool_pg_share_off", [pages](QPainter& p, const QColor& ink) {
        pages(p, ink);
        Slash(p, ink);
    });
    const auto key = [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(ink));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(8, 12), 4, 4);
        p.drawLine(QPointF(12, 12), QPointF(20, 12));
        p.drawLine(QPointF(17, 12), QPointF(17, 15.5));
        p.drawLine(QPointF(20, 12), QPointF(20, 15.5));
    };
    tool("tool_right_set", key);
    tool("tool_right_get", [key](QPainter& p, const QColor& ink) {
        key(p, ink);
        p.setPen(Ink(Tint(ink, kSuccess), 1.6));
        Arrow(p, QPointF(16, 3), QPointF(16, 9), 2.5);
    });
    tool("tool_right_req", [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(ink, 1.6));
        p.setBrush(Qt::NoBrush);
        // A raised hand: palm and four fingers.
        p.drawRoundedRect(QRectF(7, 11, 11, 9), 3, 3);
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(8.5 + i * 2.7, 11), QPointF(8.5 + i * 2.7, 4.5 + (i == 0 || i == 3 ? 1.5 : 0)));
        p.drawLine(QPointF(7, 14), QPointF(4.5, 11.5));
    });
    tool("tool_right_res", [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(ink));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(12, 12), 8, 8);
        p.setPen(Ink(Tint(ink, kSuccess), 2));
        p.drawPolyline(QPolygonF({QPointF(8, 12.5), QPointF(11, 15.5), QPointF(16.5, 9)}));
    });
    tool("tool_share_view1", [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(ink, 1.4));
        p.setBrush(Qt::NoBrush);
        for (const QPointF at : {QPointF(4, 4), QPointF(13, 4), QPointF(4, 13), QPointF(13, 13)})
            p.drawRoundedRect(QRectF(at, QSizeF(7, 7)), 1, 1);
    });
    tool("tool_share_view2", [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(ink, 1.6));
        for (const qreal y : {6.0, 12.0, 18.0}) {
            p.drawLine(QPointF(4, y), QPointF(6, y));
            p.drawLine(QPointF(9, y), QPointF(20, y));
        }
    });
    tool("tool_share_review", [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(ink, 1.6));
        p.setBrush(Qt::NoBrush);
        QPainterPath eye;
        eye.moveTo(3, 12);
        eye.quadTo(12, 3, 21, 12);
        eye.quadTo(12, 21, 3, 12);
        p.drawPath(eye);
        p.setBrush(ink);
        p.drawEllipse(QPointF(12, 12), 2.8, 2.8);
    });
    const struct {
        const char* name;
        QColor colour;
    } swatches[] = {{"tool_color_black", QColor(0, 0, 0)},
                    {"tool_color_red", QColor(255, 0, 0)},
                    {"tool_color_blue", QColor(0, 0, 255)},
                    {"tool_color_yellow", QColor(255, 255, 0)}};
    for (const auto& swatch : swatches) {
        const QColor colour = swatch.colour;
        tool(swatch.name, [colour](QPainter& p, const QColor& ink) {
            p.setPen(QPen(ink == kGlyphDisabled ? ink : kFrameBorder, 1));
            p.setBrush(Tint(ink, colour));
            p.drawRoundedRect(QRectF(4.5, 4.5, 15, 15), 2, 2);
        });
    }
    tool("tool_line_1", [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(ink, 1.5));
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
    });
    tool("tool_line_2", [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(ink, 3.5));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
    });
    tool("tool_font", [](QPainter& p, const QColor& ink) {
        Text(p, QRectF(2, 2, 12, 20), QStringLiteral("A"), 15, ink);
        Text(p, QRectF(12, 6, 10, 16), QStringLiteral("a"), 11, ink);
    });
    const struct {
        const char* name;
        int cells;
    } layouts[] = {{"tool_conf_type_02", 2},  {"tool_conf_type_04", 4},  {"tool_conf_type_07", 7},
                   {"tool_conf_type_08", 8},  {"tool_conf_type_13", 13}, {"tool_conf_type_17", 17},
                   {"tool_conf_type_19", 19}, {"tool_conf_type_20", 20}, {"tool_conf_type_49", 49}};
    for (const auto& layout : layouts)
        tool(layout.name, Layout(layout.cells));

    // The drop-down button, 30 x 24: an item's image covers its left 24 pixels; a
    // small arrow on the right tells that it opens a list.
    SaveStrip("button/tool/tool_drop_btn.png", 30, 24, [](QPainter& p, const QRectF& f, int state) {
        ToolFace(p, f, state);
        p.setPen(Qt::NoPen);
        p.setBrush(ToolInk(state));
        p.drawPath(Triangle({f.left() + 27, f.top() + 15}, {f.left() + 24.5, f.top() + 11},
                            {f.left() + 29.5, f.top() + 11}));
    });
    // The local and server file buttons, the same size, with a folder and a server.
    SaveStrip("button/tool/tool_file_local.png", 30, 24, [](QPainter& p, const QRectF& f, int state) {
        ToolFace(p, f, state);
        DrawGlyph(p, QRectF(f.left(), f.top(), 24, 24), [](QPainter& pp, const QColor& ink) { Folder(pp, ink); },
                  ToolInk(state));
        p.setPen(Qt::NoPen);
        p.setBrush(ToolInk(state));
        p.drawPath(Triangle({f.left() + 27, f.top() + 15}, {f.left() + 24.5, f.top() + 11},
                            {f.left() + 29.5, f.top() + 11}));
    });
    tool("tool_file_server", [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(ink, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(5, 4, 14, 7), 1.5, 1.5);
        p.drawRoundedRect(QRectF(5, 13, 14, 7), 1.5, 1.5);
        p.setBrush(ink);
        p.drawEllipse(QPointF(15.5, 7.5), 1, 1);
        p.drawEllipse(QPointF(15.5, 16.5), 1, 1);
    });

    // The document toolbar.
    tool("tool_new", [](QPainter& p, const QColor& ink) {
        Page(p, ink);
        p.setPen(Ink(ink, 1.6));
        p.drawLine(QPointF(12, 9), QPointF(12, 16));
        p.drawLine(QPointF(8.5, 12.5), QPointF(15.5, 12.5));
    });
    const Glyph floppy = [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(ink, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(Polygon({QPointF(4, 4), QPointF(17, 4), QPointF(20, 7), QPointF(20, 20), QPointF(4, 20)}));
        p.drawRect(QRectF(8, 4, 8, 5));
        p.drawRect(QRectF(7, 13, 10, 7));
    };
    tool("tool_save", floppy);
    tool("tool_save_pdf", [](QPainter& p, const QColor& ink) {
        Page(p, ink);
        p.setPen(Qt::NoPen);
        p.setBrush(Tint(ink, kDanger));
        p.drawRoundedRect(QRectF(3, 12, 14, 7), 1.5, 1.5);
        Text(p, QRectF(3, 12, 14, 7.5), QStringLiteral("PDF"), 5, Qt::white);
    });
    const Glyph printer = [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(ink, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(7, 4, 10, 5));
        p.drawRoundedRect(QRectF(4, 9, 16, 8), 1.5, 1.5);
        p.drawRect(QRectF(7, 14, 10, 6));
    };
    tool("tool_print", printer);
    tool("tool_print_dot", [printer](QPainter& p, const QColor& ink) {
        printer(p, ink);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(9 + i * 3, 17), 0.8, 0.8);
    });
    const auto undoArrow = [](QPainter& p, const QColor& ink, bool mirrored) {
        p.save();
        if (mirrored) {
            p.translate(24, 0);
            p.scale(-1, 1);
        }
        p.setPen(Ink(ink));
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.moveTo(6, 10);
        path.lineTo(14, 10);
        path.cubicTo(21, 10, 21, 19, 14, 19);
        path.lineTo(9, 19);
        p.drawPath(path);
        p.drawLine(QPointF(6, 10), QPointF(9.5, 6.5));
        p.drawLine(QPointF(6, 10), QPointF(9.5, 13.5));
        p.restore();
    };
    tool("tool_undo", [undoArrow](QPainter& p, const QColor& ink) { undoArrow(p, ink, false); });
    tool("tool_redo", [undoArrow](QPainter& p, const QColor& ink) { undoArrow(p, ink, true); });
    tool("tool_obj_move", [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(ink, 1.6));
        Arrow(p, QPointF(12, 12), QPointF(12, 3), 3);
        Arrow(p, QPointF(12, 12), QPointF(12, 21), 3);
        Arrow(p, QPointF(12, 12), QPointF(3, 12), 3);
        Arrow(p, QPointF(12, 12), QPointF(21, 12), 3);
    });
    tool("tool_present", [](QPainter& p, const QColor& ink) {
        Monitor(p, ink);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPath(Triangle({15, 10.5}, {10, 13.5}, {10, 7.5}));
    });
    tool("tool_ggb", [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(ink, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(12, 12.5), 8, 6.5);
        p.setPen(Qt::NoPen);
        p.setBrush(Tint(ink, kAccent));
        for (const QPointF at : {QPointF(5, 9), QPointF(18, 8), QPointF(8, 18), QPointF(17, 17)})
            p.drawEllipse(at, 2, 2);
    });
    tool("tool_text", [](QPainter& p, const QColor& ink) { Text(p, QRectF(2, 2, 20, 20), QStringLiteral("T"), 18, ink); });
    // The colour button: a letter above the bar the button paints at (3, 13)-(14, 19),
    // a frame around that bar, and an arrow that tells it opens a palette.
    tool("tool_color", [](QPainter& p, const QColor& ink) {
        Text(p, QRectF(3, 1, 11, 12), QStringLiteral("A"), 11, ink);
        p.setPen(QPen(kFrameBorder, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(2.5, 12.5, 12, 7));
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPath(Triangle({19, 17}, {16.5, 13}, {21.5, 13}));
    });
    tool("tool_line_size", [](QPainter& p, const QColor& ink) {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawRect(QRectF(4, 5, 16, 1.2));
        p.drawRect(QRectF(4, 10, 16, 2.5));
        p.drawRect(QRectF(4, 16, 16, 4));
    });

    // The capture, pen, shape and eraser items of the drop-downs.
    tool("tool_cap_rect", [](QPainter& p, const QColor& ink) {
        QPen dashed = Ink(ink, 1.4);
        dashed.setDashPattern({2, 2});
        p.setPen(dashed);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(4, 5, 16, 13));
        p.setPen(Ink(ink, 1.6));
        p.drawLine(QPointF(17, 15), QPointF(17, 21));
        p.drawLine(QPointF(14, 18), QPointF(20, 18));
    });
    tool("tool_cap_screen", [](QPainter& p, const QColor& ink) {
        Monitor(p, ink);
        QPen dashed = Ink(ink, 1);
        dashed.setDashPattern({2, 2});
        p.setPen(dashed);
        p.drawRect(QRectF(6, 7, 12, 7));
    });
    tool("tool_pointer", [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(ink, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawPath(Polygon({QPointF(7, 3), QPointF(7, 19), QPointF(11, 15), QPointF(14, 21), QPointF(16.5, 20),
                            QPointF(13.5, 14), QPointF(19, 14)}));
    });
    tool("tool_pen", [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(ink, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(Polygon({QPointF(4, 20), QPointF(5, 15.5), QPointF(16, 4.5), QPointF(19.5, 8), QPointF(8.5, 19)}));
        p.drawLine(QPointF(14, 6.5), QPointF(17.5, 10));
    });
    tool("tool_high_pen", [](QPainter& p, const QColor& ink) {
        p.setPen(Qt::NoPen);
        QColor band = Tint(ink, kHighlight);
        band.setAlpha(ink == kGlyphDisabled ? 120 : 200);
        p.setBrush(band);
        p.drawRect(QRectF(3, 17, 18, 4));
        p.setPen(Ink(ink, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(Polygon({QPointF(7, 15), QPointF(8, 11), QPointF(15, 4), QPointF(19, 8), QPointF(12, 15)}));
    });
    tool("tool_marking", [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(Tint(ink, kDanger), 2.4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(12, 12), 7.5, 7.5);
    });
    tool("tool_checking", [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(Tint(ink, kDanger), 2.6));
        p.drawPolyline(QPolygonF({QPointF(4.5, 12), QPointF(9.5, 18), QPointF(19.5, 5.5)}));
    });
    tool("tool_line", [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(ink, 1.8));
        p.drawLine(QPointF(5, 19), QPointF(19, 5));
    });
    tool("tool_dotline", [](QPainter& p, const QColor& ink) {
        QPen dashed = Ink(ink, 1.8);
        dashed.setDashPattern({1.5, 2});
        p.setPen(dashed);
        p.drawLine(QPointF(5, 19), QPointF(19, 5));
    });
    const struct {
        const char* name;
        QPainterPath path;
    } shapes[] = {
        {"tool_rect", [] { QPainterPath r; r.addRect(QRectF(4.5, 6.5, 15, 11)); return r; }()},
        {"tool_circle", [] { QPainterPath r; r.addEllipse(QRectF(4.5, 4.5, 15, 15)); return r; }()},
        {"tool_triangle", Polygon({QPointF(12, 4.5), QPointF(20, 19), QPointF(4, 19)})},
        {"tool_r_triangle", Polygon({QPointF(5, 4.5), QPointF(19.5, 19), QPointF(5, 19)})},
        {"tool_penta", Regular(5, {12, 12.5}, 8.5)},
        {"tool_hexa", Regular(6, {12, 12}, 8.5)},
    };
    for (const auto& shape : shapes) {
        tool(shape.name, Shape(shape.path, false));
        tool(QStringLiteral("%1_fill").arg(QLatin1String(shape.name)).toLatin1().constData(), Shape(shape.path, true));
    }
    tool("tool_xy_graph", [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(ink, 1.3));
        Arrow(p, QPointF(3, 12), QPointF(21, 12), 2.5);
        Arrow(p, QPointF(12, 21), QPointF(12, 3), 2.5);
        p.setPen(Ink(Tint(ink, kAccent), 1.6));
        p.setBrush(Qt::NoBrush);
        QPainterPath curve;
        curve.moveTo(4, 20);
        curve.quadTo(12, 0, 20, 20);
        p.drawPath(curve);
    });
    tool("tool_eraser", Eraser);
    tool("tool_eraser_part", [](QPainter& p, const QColor& ink) {
        QPen dashed = Ink(ink, 1.2);
        dashed.setDashPattern({2, 2});
        p.setPen(dashed);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(3, 3, 12, 9));
        p.save();
        p.translate(5, 5);
        p.scale(0.8, 0.8);
        Eraser(p, ink);
        p.restore();
    });
    tool("tool_eraser_object", [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(ink, 1.3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(8, 8), 5, 5);
        p.save();
        p.translate(5, 5);
        p.scale(0.8, 0.8);
        Eraser(p, ink);
        p.restore();
    });
    tool("tool_eraser_all", [](QPainter& p, const QColor& ink) {
        Page(p, ink, QRectF(4, 3, 13, 18));
        p.setPen(Ink(Tint(ink, kDanger), 2));
        Cross(p, QRectF(13, 13, 7, 7));
    });

    // The web toolbar.
    const auto circled = [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(ink, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
    };
    tool("tool_web_back", [circled](QPainter& p, const QColor& ink) {
        circled(p, ink);
        Arrow(p, QPointF(16.5, 12), QPointF(7.5, 12), 3.5);
    });
    tool("tool_web_front", [circled](QPainter& p, const QColor& ink) {
        circled(p, ink);
        Arrow(p, QPointF(7.5, 12), QPointF(16.5, 12), 3.5);
    });
    tool("tool_web_stop", [circled](QPainter& p, const QColor& ink) {
        circled(p, ink);
        p.setPen(Ink(ink, 1.8));
        Cross(p, QRectF(9, 9, 6, 6));
    });
    tool("tool_web_refresh", [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(ink));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(4.5, 4.5, 15, 15), 70 * 16, 290 * 16);
        p.drawLine(QPointF(15, 5), QPointF(18.5, 2));
        p.drawLine(QPointF(15, 5), QPointF(19, 7.5));
    });
    tool("tool_web_goto", [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(ink, 2));
        Arrow(p, QPointF(4, 12), QPointF(17, 12), 4.5);
        p.drawLine(QPointF(20, 6), QPointF(20, 18));
    });
    const auto windows = [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(ink, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(3, 6, 13, 12));
        p.drawLine(QPointF(3, 9), QPointF(16, 9));
    };
    tool("tool_web_popup_off", [windows](QPainter& p, const QColor& ink) {
        windows(p, ink);
        p.setPen(Ink(ink, 1.4));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(10, 11, 11, 9));
        Slash(p, ink);
    });
    tool("tool_web_popup_on", [windows](QPainter& p, const QColor& ink) {
        windows(p, ink);
        p.setPen(Ink(Tint(ink, kAccent), 1.4));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(10, 11, 11, 9));
        p.drawLine(QPointF(10, 14), QPointF(21, 14));
    });
    tool("tool_web_share", ShareNodes);
}

void PresentButtons()
{
    static const QColor exitFills[] = {QColor(253, 236, 236), QColor(250, 218, 218), QColor(244, 196, 196),
                                       kDisabledFill};
    static const QColor exitBorders[] = {QColor(238, 170, 170), kDanger, kDangerPressed, kDisabledBorder};
    static const QColor exitInks[] = {kDanger, kDanger, kDangerPressed, kGlyphDisabled};
    FacedStrip("button/present/present_exit.png", 58, 58, exitFills, exitBorders,
               [](QPainter& p, const QColor& ink) {
                   p.setPen(Ink(ink, 2));
                   p.setBrush(Qt::NoBrush);
                   p.drawArc(QRectF(5, 5, 14, 14), 120 * 16, 300 * 16);
                   p.drawLine(QPointF(12, 3.5), QPointF(12, 11));
               },
               QRectF(11, 11, 36, 36), exitInks);
    const auto chevron = [](bool back) {
        return [back](QPainter& p, const QColor& ink) {
            p.setPen(Ink(ink, 2.4));
            p.drawPolyline(back ? QPolygonF({QPointF(15, 5), QPointF(8, 12), QPointF(15, 19)})
                                : QPolygonF({QPointF(9, 5), QPointF(16, 12), QPointF(9, 19)}));
        };
    };
    ToolStrip("button/present/present_page_back.png", chevron(true), 14, 20);
    ToolStrip("button/present/present_page_fore.png", chevron(false), 14, 20);
}

void CameraControlButtons()
{
    const auto direction = [](qreal angle) {
        return [angle](QPainter& p, const QColor& ink) {
            p.setPen(Ink(ink, 1.4));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(12, 12), 9, 9);
            p.save();
            p.translate(12, 12);
            p.rotate(angle);
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            p.drawPath(Triangle({0, -5.5}, {4.5, 2}, {-4.5, 2}));
            p.restore();
        };
    };
    ToolStrip("button/ptz/cctop.png", direction(0));
    ToolStrip("button/ptz/ccright.png", direction(90));
    ToolStrip("button/ptz/ccbottom.png", direction(180));
    ToolStrip("button/ptz/ccleft.png", direction(270));
    ToolStrip("button/ptz/ccorigin.png", [](QPainter& p, const QColor& ink) {
        p.setPen(Ink(ink, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.setBrush(ink);
        p.drawEllipse(QPointF(12, 12), 3, 3);
    });
    const auto magnifier = [](bool in) {
        return [in](QPainter& p, const QColor& ink) {
            p.setPen(Ink(ink, 1.7));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(10, 10), 6, 6);
            p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
            p.drawLine(QPointF(7, 10), QPointF(13, 10));
            if (in)
                p.drawLine(QPointF(10, 7), QPointF(10, 13));
        };
    };
    ToolStrip("button/ptz/cczoomin.png", magnifier(true));
    ToolStrip("button/ptz/cczoomout.png", magnifier(false));
}

}  // namespace

void DrawInkvaleSkins()
{
    Backgrounds();
    Icons();
    BasicButtons();
    ConfigButtons();
    RoomButtons();
    ClientButtons();
    SupportButtons();
    ToolButtons();
    PresentButtons();
    CameraControlButtons();
}

}  // namespace skingen
