// The board library's pictures (and the updater's): dialog skins, buttons, symbols,
// live-content badges, the text bar's buttons, stamps and list icons.
#include "uikit/skingen/SkinPainting.h"

namespace skingen {

namespace {

void SymbolIcons()
{
    QImage image;
    QPainter p;
    const QRectF disc(1, 1, 30, 30);

    Canvas(32, p, image);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawEllipse(disc);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 9.5), 2.3, 2.3);
    p.drawRoundedRect(QRectF(14.2, 13.5, 3.6, 11), 1.8, 1.8);
    p.end();
    Save(image, "icon/symbol_information.png");

    Canvas(32, p, image);
    p.setPen(Qt::NoPen);
    p.setBrush(kSuccess);
    p.drawEllipse(disc);
    CentredText(p, disc.translated(0, 0.5), QStringLiteral("?"), 21, Qt::white);
    p.end();
    Save(image, "icon/symbol_question.png");

    Canvas(32, p, image);
    p.setPen(Qt::NoPen);
    p.setBrush(kDanger);
    p.drawEllipse(disc);
    p.setPen(Stroke(Qt::white, 3.2));
    Cross(p, QRectF(11, 11, 10, 10));
    p.end();
    Save(image, "icon/symbol_stop.png");

    Canvas(32, p, image);
    p.setPen(Stroke(kWarning, 3));
    p.setBrush(kWarning);
    p.drawPath(Triangle({16, 3}, {30, 28}, {2, 28}));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(58, 42, 0));
    p.drawRoundedRect(QRectF(14.4, 10, 3.2, 10), 1.6, 1.6);
    p.drawEllipse(QPointF(16, 24), 1.9, 1.9);
    p.end();
    Save(image, "icon/symbol_warning.png");

    // The module icon.
    Canvas(32, p, image);
    BoardMark(p, QRectF(0, 0, 32, 32), kAccent, Qt::white);
    p.end();
    Save(image, "icon/symbol_img_data.png");
}

void Buttons()
{
    SaveStrip("button/basic/basic_button.png", 94, 27, NeutralButton);
    SaveStrip("button/basic/basic_button_small.png", 78, 23, NeutralButton);
    SaveStrip("button/basic/basic_button_smaller.png", 60, 22, NeutralButton);
    SaveStrip("button/basic/basic_button_large.png", 120, 32, NeutralButton);
    SaveStrip("button/basic/basic_blue_button.png", 94, 27, AccentButton);
    SaveStrip("button/basic/basic_button_submit.png", 320, 30, AccentButton);
    SaveStrip("button/tool/tool_page.png", 24, 20, [](QPainter& p, const QRectF& f, int state) {
        static const QColor fills[] = {Qt::white, kHoverFill, kAccent, kDisabledFill};
        static const QColor borders[] = {kBorder, kHoverBorder, kAccent, kDisabledBorder};
        Face(p, f, 3, fills[state], borders[state]);
    });
    SaveStrip("button/basic/basic_msg_help.png", 16, 16, [](QPainter& p, const QRectF& f, int state) {
        GhostBack(p, f, state);
        const QColor ink = GhostInk(state);
        p.setPen(QPen(ink, 1.3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(f.adjusted(2.5, 2.5, -2.5, -2.5));
        CentredText(p, f.adjusted(0, 0.5, 0, 0.5), QStringLiteral("?"), 9, ink);
    });
    SaveStrip("button/client/client_close.png", 16, 16, [](QPainter& p, const QRectF& f, int state) {
        GhostBack(p, f, state, true);
        p.setPen(Stroke(GhostInk(state, true), 1.6));
        Cross(p, QRectF(f.left() + 4.5, f.top() + 4.5, 7, 7));
    });
    SaveStrip("button/client/client_max.png", 16, 16, [](QPainter& p, const QRectF& f, int state) {
        GhostBack(p, f, state);
        p.setPen(Stroke(GhostInk(state), 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(f.left() + 4, f.top() + 4, 8, 8), 1, 1);
        p.drawLine(QPointF(f.left() + 4, f.top() + 5), QPointF(f.left() + 12, f.top() + 5));
    });
    SaveStrip("button/client/client_min.png", 16, 16, [](QPainter& p, const QRectF& f, int state) {
        GhostBack(p, f, state);
        p.setPen(Stroke(GhostInk(state), 1.6));
        p.drawLine(QPointF(f.left() + 4.5, f.top() + 8), QPointF(f.left() + 11.5, f.top() + 8));
    });
    SaveStrip("button/client/client_icon.png", 16, 16, [](QPainter& p, const QRectF& f, int state) {
        GhostBack(p, f, state);
        p.setPen(Stroke(GhostInk(state), 1.6));
        p.drawLine(QPointF(f.left() + 4.5, f.top() + 11.5), QPointF(f.left() + 11.5, f.top() + 11.5));
    });
}

void LiveContent()
{
    QImage image;
    QPainter p;

    // Live content badge: a broadcast sign.
    Canvas(64, p, image);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(32, 32), 5, 5);
    p.setPen(Stroke(Qt::white, 3.5));
    p.setBrush(Qt::NoBrush);
    for (const qreal r : {12.0, 20.0}) {
        const QRectF arc(32 - r, 32 - r, 2 * r, 2 * r);
        p.drawArc(arc, -40 * 16, 80 * 16);
        p.drawArc(arc, 140 * 16, 80 * 16);
    }
    p.end();
    Save(image, "livecontent/lc.png");

    // Multiple-choice numbers.
    for (const int number : {1, 2}) {
        Canvas(40, p, image);
        p.setPen(QPen(kAccent, 2.5));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(2.5, 2.5, 35, 35));
        CentredText(p, QRectF(0, 0, 40, 40), QString::number(number), 20, kAccent);
        p.end();
        Save(image, QStringLiteral("livecontent/mc_%1_1.png").arg(number));
    }
    // The answer sheet's choice marks: a numbered circle, plain and chosen.
    for (const int number : {1, 2}) {
        Canvas(18, p, image);
        p.setPen(QPen(kGlyphDark, 1));
        p.setBrush(number == 1 ? QColor(Qt::white) : kGlyphDark);
        p.drawEllipse(QRectF(0.5, 0.5, 17, 17));
        CentredText(p, QRectF(0, 0, 18, 18), QString::number(number), 8, number == 1 ? kGlyphDark : QColor(Qt::white));
        p.end();
        Save(image, QStringLiteral("estimate/mc_%1_1.png").arg(number));
    }

    // O and X answer buttons, chosen and not.
    const auto answer = [&](bool o, bool on, const QString& name) {
        Canvas(48, p, image);
        p.setPen(on ? Qt::NoPen : QPen(kOff, 2));
        p.setBrush(on ? (o ? kAccent : kDanger) : QColor(Qt::white));
        p.drawEllipse(QRectF(2, 2, 44, 44));
        const QColor ink = on ? QColor(Qt::white) : kOff;
        p.setBrush(Qt::NoBrush);
        if (o) {
            p.setPen(QPen(ink, 4.5));
            p.drawEllipse(QPointF(24, 24), 11, 11);
        } else {
            p.setPen(Stroke(ink, 4.5));
            Cross(p, QRectF(15, 15, 18, 18));
        }
        p.end();
        Save(image, name);
    };
    answer(true, true, "livecontent/ox_o_on.png");
    answer(true, false, "livecontent/ox_o_off.png");
    answer(false, true, "livecontent/ox_x_on.png");
    answer(false, false, "livecontent/ox_x_off.png");

    // Marking: right, partly right, wrong, in the red of a marking pen.
    const QColor marker(229, 72, 77);
    Canvas(160, p, image);
    p.setPen(QPen(marker, 12));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(14, 14, 132, 132));
    p.end();
    Save(image, "livecontent/right_big.png");

    Canvas(160, p, image);
    p.setPen(Stroke(marker, 12));
    p.setBrush(Qt::NoBrush);
    p.drawPath(Triangle({80, 18}, {146, 136}, {14, 136}));
    p.end();
    Save(image, "livecontent/tri.png");

    Canvas(160, p, image);
    p.setPen(Stroke(marker, 14));
    Cross(p, QRectF(30, 30, 100, 100));
    p.end();
    Save(image, "livecontent/wrong_big.png");
}

// The text formatting bar's buttons: 22 x 22 frames on magenta (the colour key the
// buttons cut their shape with). The face is drawn without smoothing, so its outline
// holds no magenta-tinted pixels; the glyphs inside are smooth.

void TextBarStrip(const QString& relative, bool on, const std::function<void(QPainter&, const QRectF&, const QColor&)>& glyph)
{
    constexpr int kSize = 22;
    QImage strip(kSize * 4, kSize, QImage::Format_ARGB32_Premultiplied);
    strip.fill(kMagenta);
    QPainter p(&strip);
    for (int state = 0; state < 4; ++state) {
        const QRectF frame(state * kSize, 0, kSize, kSize);
        static const QColor offFills[] = {Qt::white, kHoverFill, kPressedFill, kDisabledFill};
        static const QColor offBorders[] = {kBorder, kHoverBorder, kAccent, kDisabledBorder};
        static const QColor onFills[] = {kAccent, kAccentHover, kAccentPressed, kAccentDisabled};
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(on ? onFills[state] : offBorders[state], 1));
        p.setBrush(on ? onFills[state] : offFills[state]);
        p.drawRoundedRect(QRect(state * kSize, 0, kSize - 1, kSize - 1), 3, 3);
        p.setRenderHint(QPainter::Antialiasing, true);
        const QColor ink = on ? QColor(Qt::white) : state == 3 ? kGlyphDisabled : kGlyphDark;
        glyph(p, frame, ink);
    }
    p.end();
    Save(strip, relative);
}

void TextBar()
{
    const auto letter = [](const QString& text, bool italic, bool underline) {
        return [=](QPainter& p, const QRectF& f, const QColor& ink) {
            QFont font(QStringLiteral("DejaVu Serif"));
            font.setPixelSize(13);
            font.setBold(!italic && !underline);
            font.setItalic(italic);
            QPainterPath path;
            path.addText(0, 0, font, text);
            const QRectF box = path.boundingRect();
            path.translate(f.center() - box.center() - QPointF(0, underline ? 1.5 : 0));
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            p.drawPath(path);
            if (underline)
                p.fillRect(QRectF(f.left() + 6, f.top() + 16, 10, 1.4), ink);
        };
    };
    for (const bool on : {false, true}) {
        const QString suffix = on ? QStringLiteral("_on.png") : QStringLiteral("_off.png");
        TextBarStrip("button/textbar/bold" + suffix, on, letter(QStringLiteral("B"), false, false));
        TextBarStrip("button/textbar/italic" + suffix, on, letter(QStringLiteral("I"), true, false));
        TextBarStrip("button/textbar/underline" + suffix, on, letter(QStringLiteral("U"), false, true));
    }
    // The colour button: a letter over the swatch the button paints at (3, 13)-(14, 19),
    // and a small arrow that tells it opens a palette.
    TextBarStrip("button/textbar/color.png", false, [](QPainter& p, const QRectF& f, const QColor& ink) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(11);
        font.setBold(true);
        QPainterPath path;
        path.addText(0, 0, font, QStringLiteral("A"));
        const QRectF box = path.boundingRect();
        path.translate(QPointF(f.left() + 8.5, f.top() + 7) - box.center());
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPath(path);
        p.drawPath(Triangle({f.left() + 17.5, f.top() + 12}, {f.left() + 15, f.top() + 9},
                            {f.left() + 20, f.top() + 9}));
    });
}

// The board's two stamps, as bitmaps on magenta (the colour the board leaves out when
// it stamps them). Drawn without smoothing, so no edge pixel is tinted by the key.
void Stamps()
{
    const QColor ink(214, 40, 48);
    // The mark: a red ring, 40 x 40.
    QImage mark(40, 40, QImage::Format_RGB32);
    mark.fill(kMagenta);
    QPainter p(&mark);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(ink, 5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRect(4, 4, 31, 31));
    p.end();
    SaveBitmap(mark, "icon/Marking.bmp");
    // The check: a red tick, 28 x 28; the board draws it 9 left of and 18 above the click.
    QImage check(28, 28, QImage::Format_RGB32);
    check.fill(kMagenta);
    p.begin(&check);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(ink, 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPolyline(QPolygon({QPoint(4, 14), QPoint(10, 22), QPoint(24, 5)}));
    p.end();
    SaveBitmap(check, "icon/Checking.bmp");
}

// The font list's kind icons, 16 x 16 each on white (the mask colour): a printer for
// device fonts, a double T for TrueType fonts.
void FontTypeIcons()
{
    QImage strip(32, 16, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter p(&strip);
    p.setPen(Qt::NoPen);
    p.setBrush(kGlyph);
    p.drawRect(3, 6, 10, 6);   // printer body
    p.setBrush(kAccent);
    p.drawRect(5, 2, 6, 4);    // paper in
    p.drawRect(5, 12, 6, 2);   // paper out
    p.setBrush(kAccent);
    p.drawRect(16 + 1, 2, 8, 2);   // first T
    p.drawRect(16 + 4, 2, 2, 9);
    p.setBrush(kGlyphDark);
    p.drawRect(16 + 6, 6, 9, 2);   // second T
    p.drawRect(16 + 9, 6, 2, 9);
    p.end();
    Save(strip, "icon/font_types.png");
}

// The contents list's kind icons, 16 x 16 each on white (the mask colour), in kind
// order: hwp, xls, doc, mdb, ppt, pdf, txt, whiteboard, webpage, image, unknown,
// document, scrcap. A coloured sheet with a letter for the documents, pictures for
// the others.
void ContentKindIcons()
{
    struct Kind {
        QColor colour;
        const char* letter;
    };
    const Kind kinds[13] = {
        {QColor(32, 120, 200), "H"}, {QColor(33, 140, 70), "X"},  {QColor(40, 90, 180), "W"},
        {QColor(160, 40, 60), "A"},  {QColor(210, 90, 40), "P"},  {QColor(200, 30, 30), "F"},
        {QColor(110, 110, 110), "T"}, {kAccent, ""},             {QColor(30, 150, 170), ""},
        {kSuccess, ""},               {kGlyph, "?"},             {QColor(90, 70, 160), "D"},
        {kWarning, ""},
    };
    QImage strip(13 * 16, 16, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 13; ++i) {
        const QRectF cell(i * 16 + 1.5, 1.5, 13, 13);
        const Kind& kind = kinds[i];
        p.setPen(QPen(kind.colour, 1));
        if (i == 7) {  // whiteboard: a board on a stand
            p.setBrush(Qt::white);
            p.drawRect(QRectF(cell.left(), cell.top() + 1, 13, 9));
            p.drawLine(QPointF(cell.center().x(), cell.top() + 10), QPointF(cell.center().x(), cell.bottom()));
        } else if (i == 8) {  // web page: a globe
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(cell.adjusted(0.5, 0.5, -0.5, -0.5));
            p.drawLine(QPointF(cell.left(), cell.center().y()), QPointF(cell.right(), cell.center().y()));
            p.drawEllipse(cell.adjusted(4, 0.5, -4, -0.5));
        } else if (i == 9) {  // image: a landscape
            p.setBrush(Qt::white);
            p.drawRect(cell.adjusted(0, 2, 0, -2));
            p.setBrush(kind.colour);
            p.drawPath(Triangle({cell.left() + 5, cell.top() + 5}, {cell.left() + 10, cell.bottom() - 2},
                                   {cell.left(), cell.bottom() - 2}));
        } else if (i == 12) {  // screen capture: a frame with corners
            p.setBrush(Qt::NoBrush);
            p.drawRect(cell.adjusted(2, 2, -2, -2));
            p.setPen(QPen(kind.colour, 2));
            p.drawLine(QPointF(cell.left(), cell.top()), QPointF(cell.left() + 4, cell.top()));
            p.drawLine(QPointF(cell.left(), cell.top()), QPointF(cell.left(), cell.top() + 4));
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(kind.colour);
            p.drawRoundedRect(cell, 2, 2);
            p.setPen(Qt::white);
            QFont font("DejaVu Sans");
            font.setPixelSize(10);
            font.setBold(true);
            p.setFont(font);
            p.drawText(cell, Qt::AlignCenter, QString::fromLatin1(kind.letter));
        }
    }
    p.end();
    Save(strip, "icon/content_kinds.png");
}

// The whiteboard tile of the contents list's thumbnail view: a white board with a
// few strokes.
void WhiteboardPreview()
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kFrameBorder, 2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(3, 6, 58, 44), 3, 3);
    p.setPen(QPen(kAccent, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12, 20), QPointF(40, 20));
    p.setPen(QPen(kDanger, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12, 32), QPointF(30, 38));
    p.setPen(QPen(kGlyph, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(32, 50), QPointF(26, 60));
    p.drawLine(QPointF(32, 50), QPointF(38, 60));
    p.end();
    Save(image, "icon/whiteboard_preview.png");
}

// The updater's pictures: its dialog background (the same nine-grid cut as the other
// dialogs), its Cancel button strip (four 94 x 26 images) and its window icon.
void Updater()
{
    DialogBackground("freshet/dialog_bg_205.png", QColor(238, 243, 251), Qt::white, true);
    SaveStrip("freshet/cancel_button_204.png", 94, 26, AccentButton);

    QImage image;
    QPainter p;
    Canvas(32, p, image);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
    // A downward arrow into a tray.
    p.setPen(Stroke(Qt::white, 2.6));
    p.drawLine(QPointF(16, 7), QPointF(16, 19));
    p.drawLine(QPointF(11, 14.5), QPointF(16, 19.5));
    p.drawLine(QPointF(21, 14.5), QPointF(16, 19.5));
    p.drawLine(QPointF(8.5, 20), QPointF(8.5, 24.5));
    p.drawLine(QPointF(8.5, 24.5), QPointF(23.5, 24.5));
    p.drawLine(QPointF(23.5, 24.5), QPointF(23.5, 20));
    p.end();
    Save(image, "freshet/icon_206.png");
}

}  // namespace

void DrawBoardSkins()
{
    DialogBackground("background/common_box_bg.png", Qt::white, kBody, false);
    DialogBackground("background/common_popup_bg.png", QColor(238, 243, 251), Qt::white, true);
    Buttons();
    SymbolIcons();
    LiveContent();
    TextBar();
    Stamps();
    FontTypeIcons();
    ContentKindIcons();
    WhiteboardPreview();
    Updater();
}

}  // namespace skingen
