#pragma once
// A trackbar drawn entirely from two skin pictures: a channel strip of three equal
// pieces (start, middle, end), repeated along the control, and a thumb. A press jumps
// straight to the position under the mouse, and a drag follows it. The parent is told
// with posted WM_HSCROLL (WM_VSCROLL for a vertical slider): the code in the low word
// of wParam and the position in the high word, the slider's handle in lParam;
// TB_THUMBTRACK for every change while the button is down, TB_ENDTRACK for a change
// at the release, then TB_THUMBPOSITION after a drag that moved the thumb. Every
// release of a press is also sent to the parent as WM_NOTIFY with NM_RELEASEDCAPTURE
// (the slider's control id in wParam), moved or not.
#include <QImage>
#include <QSlider>

#include <optional>
#include <vector>

#include "platform/Rect.h"
#include "uikit/SkinTables.h"

// Trackbar styles.
constexpr DWORD TBS_HORZ = 0x0;
constexpr DWORD TBS_VERT = 0x2;

// Scroll messages and the trackbar codes they carry.
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT TB_THUMBPOSITION = 4;
constexpr UINT TB_THUMBTRACK = 5;
constexpr UINT TB_ENDTRACK = 8;
// The notification of a released mouse (WM_NOTIFY's code).
constexpr UINT NM_RELEASEDCAPTURE = static_cast<UINT>(-16);

class CSliderCtrlEx : public QSlider {
public:
    CSliderCtrlEx();
    ~CSliderCtrlEx() override;

    // The pictures are copied; the caller keeps its own.
    BOOL Create(DWORD style, const RECT& rect, QWidget* parent, SkinBitmap channel, SkinBitmap thumb, UINT id);
    // The same with two bitmap resources of the program.
    BOOL Create(DWORD style, const RECT& rect, QWidget* parent, UINT channelId, UINT thumbId, UINT id);

    void SetRange(int minimum, int maximum);
    int GetRangeMin() const { return minimum(); }
    int GetRangeMax() const { return maximum(); }
    void SetPos(int position);
    int GetPos() const { return value(); }
    bool IsVertical() const { return orientation() == Qt::Vertical; }

    // Where the thumb's centre can go: along the slider, inset by half the thumb at
    // each end (client coordinates).
    RECT GetChannelRect() const;
    // The thumb at the current position.
    RECT GetThumbRect() const;
    // The position that a press at `point` gives.
    int PositionAt(POINT point) const;

    // Filled behind the channel; none (transparent) by default.
    void SetBackgroundBrush(std::optional<QColor> brush);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Attach(DWORD style, const RECT& rect, QWidget* parent, UINT id);
    void DrawChannel(QPainter& painter, const QRect& area) const;
    void DrawThumb(QPainter& painter) const;
    QSize ThumbSize() const;
    // Moves to the position under the mouse; true when it changed.
    bool TrackTo(const QPoint& point);
    void Notify(UINT code);
    void NotifyReleased();

    std::vector<QImage> m_pieces;  // start, middle, end
    QImage m_thumb;
    std::optional<QColor> m_brush;
    bool m_bDragging = false;
    bool m_bMoved = false;
};
