// The device wizard's pictures (skins/device): the dialog background, the step cards
// with their speaker, microphone and camera signs, the buttons, the passed and failed
// pictures, the slider and level-bar skins and the small signs of the voice page.
// Strip sizes are those of the wizard's layout table: a button strip is four equal
// frames side by side (normal, hover, pressed, disabled).
#include "uikit/skingen/SkinPainting.h"

#include <algorithm>
#include <functional>

namespace skingen {

namespace {

const QColor kCardOnFill(235, 241, 255);  // the highlight of the current step's texts
const QColor kFailRed(214, 69, 65);

// A loudspeaker with two sound waves, filling `box`.
void SpeakerGlyph(QPainter& p, const QRectF& box, const QColor& ink)
{
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 32.0, box.height() / 32.0);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    QPainterPath cone;
    cone.moveTo(4, 12);
    cone.lineTo(10, 12);
    cone.lineTo(17, 5);
    cone.lineTo(17, 27);
    cone.lineTo(10, 20);
    cone.lineTo(4, 20);
    cone.closeSubpath();
    p.drawPath(cone);
    p.setPen(Stroke(ink, 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(14, 10, 10, 12), -60 * 16, 120 * 16);
    p.drawArc(QRectF(13, 5, 16, 22), -60 * 16, 120 * 16);
    p.restore();
}

// A microphone on its stand, filling `box`.
void MicGlyph(QPainter& p, const QRectF& box, const QColor& ink)
{
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 32.0, box.height() / 32.0);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(11.5, 3, 9, 17), 4.5, 4.5);
    p.setPen(Stroke(ink, 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(7.5, 8, 17, 16), 180 * 16, 180 * 16);
    p.drawLine(QPointF(16, 24), QPointF(16, 28.5));
    p.drawLine(QPointF(11, 28.5), QPointF(21, 28.5));
    p.restore();
}

// A camera with its lens, filling `box`.
void CameraGlyph(QPainter& p, const QRectF& box, const QColor& ink, const QColor& lens)
{
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 32.0, box.height() / 32.0);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(3, 9, 20, 15), 3, 3);
    p.drawPath(Triangle({23, 16.5}, {29, 23}, {29, 10}));
    p.setBrush(lens);
    p.drawEllipse(QPointF(13, 16.5), 4, 4);
    p.restore();
}

// A check mark within `box`.
void Check(QPainter& p, const QRectF& box)
{
    QPainterPath mark;
    mark.moveTo(box.left(), box.top() + box.height() * 0.55);
    mark.lineTo(box.left() + box.width() * 0.38, box.bottom());
    mark.lineTo(box.right(), box.top());
    p.setBrush(Qt::NoBrush);
    p.drawPath(mark);
}

// A picture of `size` that `paint` draws on a transparent canvas, saved as `relative`.
void SavePicture(const QString& relative, QSize size, const std::function<void(QPainter&)>& paint)
{
    QImage image = Blank(size.width(), size.height());
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    p.end();
    Save(image, relative);
}

void Background()
{
    constexpr int kWidth = 624;
    QImage image = FramedBackgroundImage(QSize(kWidth, 573), 40, Qt::white, kBody, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The content: the step title on top, the step cards on the left, the pages on the right.
    p.setPen(QPen(kSeparator, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(10.5, 46.5, kWidth - 21, 477), 4, 4);
    p.drawLine(QPointF(20, 78.5), QPointF(kWidth - 20, 78.5));
    p.drawLine(QPointF(309.5, 90), QPointF(309.5, 512));
    p.end();
    Save(image, "device/dc_bg.png");
}

// A step card strip: four equal 284 x 145 frames of the card with its sign; `on` is
// the card of the current step.
void StepCard(const QString& relative, bool on, void (*sign)(QPainter&, const QRectF&, const QColor&))
{
    constexpr int kCardWidth = 284;
    constexpr int kCardHeight = 145;
    SaveStrip(relative, kCardWidth, kCardHeight, [&](QPainter& p, const QRectF& f, int) {
        Face(p, f.adjusted(0, 2, 0, -2), 6, on ? kCardOnFill : Qt::white, on ? kAccent : kBorder);
        p.setPen(Qt::NoPen);
        p.setBrush(on ? kAccent : kSeparator);
        const QPointF centre(f.left() + 50, f.top() + 62);
        p.drawEllipse(centre, 27, 27);
        sign(p, QRectF(centre.x() - 17, centre.y() - 17, 34, 34), on ? Qt::white : kGlyph);
    });
}

void CameraSign(QPainter& p, const QRectF& box, const QColor& ink)
{
    CameraGlyph(p, box, ink, ink == Qt::white ? kAccent : kSeparator);
}

void Cards()
{
    StepCard("device/step_speaker_off.png", false, SpeakerGlyph);
    StepCard("device/step_speaker_on.png", true, SpeakerGlyph);
    StepCard("device/step_mic_off.png", false, MicGlyph);
    StepCard("device/step_mic_on.png", true, MicGlyph);
    StepCard("device/step_video_off.png", false, CameraSign);
    StepCard("device/step_video_on.png", true, CameraSign);
}

void DeviceButtons()
{
    SaveStrip("device/step_exit1.png", 14, 14, [](QPainter& p, const QRectF& f, int state) {
        GhostBack(p, f, state, true);
        p.setPen(Stroke(GhostInk(state, true), 1.6));
        Cross(p, QRectF(f.left() + 4, f.top() + 4, 6, 6));
    });
    // The finish button: a light accent face, as its caption is drawn in the text colour.
    SaveStrip("device/step_exit2.png", 94, 27, [](QPainter& p, const QRectF& f, int state) {
        static const QColor fills[] = {kHoverFill, kPressedFill, kPressedFill, kDisabledFill};
        static const QColor borders[] = {kAccent, kAccentHover, kAccentPressed, kDisabledBorder};
        Face(p, f, 4, fills[state], borders[state]);
    });
    SaveStrip("device/step_test.png", 104, 23, NeutralButton);
    SaveStrip("device/step_next.png", 132, 27, NeutralButton);
    SaveStrip("device/btn_yesno.png", 72, 27, NeutralButton);
    SaveStrip("device/spk_play.png", 54, 54, [](QPainter& p, const QRectF& f, int state) {
        static const QColor fills[] = {kAccent, kAccentHover, kAccentPressed, kAccentDisabled};
        p.setPen(Qt::NoPen);
        p.setBrush(fills[state]);
        p.drawEllipse(f.adjusted(2, 2, -2, -2));
        p.setBrush(Qt::white);
        const QPointF c = f.center();
        p.drawPath(Triangle({c.x() - 7, c.y() - 11}, {c.x() + 12, c.y()}, {c.x() - 7, c.y() + 11}));
    });
}

// A disc of `colour` in `disc` with a white glyph of `stroke` width drawn by `glyph`.
void Badge(const QString& relative, QSize size, const QRectF& disc, const QColor& colour, qreal stroke,
           const std::function<void(QPainter&)>& glyph)
{
    SavePicture(relative, size, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(disc);
        p.setPen(Stroke(Qt::white, stroke));
        glyph(p);
    });
}

void Results()
{
    Badge("device/step_success.png", {70, 70}, {3, 3, 64, 64}, kSuccess, 6,
          [](QPainter& p) { Check(p, QRectF(21, 23, 28, 22)); });
    Badge("device/step_fail.png", {70, 70}, {3, 3, 64, 64}, kFailRed, 6,
          [](QPainter& p) { Cross(p, QRectF(24, 24, 22, 22)); });
    Badge("device/device_check.png", {20, 19}, {0.5, 0, 19, 19}, kSuccess, 2.2,
          [](QPainter& p) { Check(p, QRectF(5.5, 6, 9, 7)); });
}

// Three equal slices side by side (start, repeated middle, end) of a rounded box.
QImage Slices(int slice, int height, qreal boxTop, qreal boxHeight, const QColor& fill, const QColor& border)
{
    QImage image = Blank(slice * 3, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = std::min<qreal>(boxHeight / 2, slice - 1);
    // The middle slice must be uniform along x: the box runs through it edge to edge.
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0.5, boxTop + 0.5, slice * 3 - 1, boxHeight - 1), radius, radius);
    p.end();
    QImage strip = Blank(slice * 3, height);
    QPainter s(&strip);
    s.drawImage(QPoint(0, 0), image.copy(0, 0, slice, height));
    for (int x = slice; x < 2 * slice; ++x)
        s.drawImage(QPoint(x, 0), image.copy(slice + slice / 2, 0, 1, height));
    s.drawImage(QPoint(2 * slice, 0), image.copy(2 * slice, 0, slice, height));
    s.end();
    return strip;
}

void SliderAndLevels()
{
    Save(Slices(8, 16, 6, 4, kSeparator, kBorder), "device/spk_volume_bg.png");
    SavePicture("device/spk_volume_bar.png", {13, 16}, [](QPainter& p) {
        Face(p, QRectF(0, 1, 13, 14), 3, Qt::white, kAccent);
        p.setPen(QPen(kAccent, 1));
        p.drawLine(QPointF(6.5, 5), QPointF(6.5, 11));
    });
    Save(Slices(10, 21, 0, 21, Qt::white, kBorder), "device/record_level1.png");
    Save(Slices(10, 21, 0, 21, kBody, kFrameBorder), "device/record_level2.png");
}

void Signs()
{
    SavePicture("device/step_mic_ico.png", {52, 60}, [](QPainter& p) { MicGlyph(p, QRectF(0, 4, 52, 52), kAccent); });
    SavePicture("device/mic_vol_on.png", {22, 22}, [](QPainter& p) { MicGlyph(p, QRectF(0, 0, 22, 22), kGlyph); });
    SavePicture("device/spk_vol_on.png", {24, 16},
                [](QPainter& p) { SpeakerGlyph(p, QRectF(4, 0, 16, 16), kGlyph); });
}

}  // namespace

void DrawDeviceSkins()
{
    Background();
    Cards();
    DeviceButtons();
    Results();
    SliderAndLevels();
    Signs();
}

}  // namespace skingen
