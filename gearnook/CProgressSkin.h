#pragma once
// The microphone level meter: a progress bar painted from a three-slice skin image
// (left edge, repeated middle, right edge) with a solid bar over it, which glides to a
// new position instead of jumping. Other threads reach it only by posting
// PSM_MOVETO (the device test engine posts the measured level with a 10 ms step).
#include <QImage>
#include <QString>
#include <QWidget>

#include "platform/Rect.h"
#include "platform/ui/Window.h"

// Progress messages: position and range.
constexpr UINT PBM_SETRANGE = WM_USER + 1;  // lParam: lower in the low word, upper in the high word
constexpr UINT PBM_SETPOS = WM_USER + 2;    // wParam: position
constexpr UINT PBM_GETPOS = WM_USER + 8;
// Glide to wParam, one step every lParam milliseconds.
constexpr UINT PSM_MOVETO = WM_USER + 256;

class CProgressSkin : public QWidget, public platform::MessageWindow {
public:
    explicit CProgressSkin(QWidget* parent = nullptr);

    // The skin image (kept as given; its width is cut into three slices).
    QImage m_hBkBitmap;
    // Insets of the bar inside the widget.
    RECT m_rcMargin;
    COLORREF m_clrBar = RGB(0x68, 0x9C, 0xF4);
    // Text drawn centred over the bar; none by default.
    QString m_text;

    void SetRange(int lower, int upper);
    void SetPos(int position);
    int GetPos() const { return m_pos; }
    int GetTarget() const { return m_nTarget; }
    bool IsGliding() const { return m_gliding; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void MoveTo(int target, int intervalMs);
    void Step();

    int m_lower = 0;
    int m_upper = 100;
    int m_pos = 0;
    int m_nTarget = 0;
    bool m_gliding = false;
};
