#pragma once
// A draggable splitter bar. Its owner (the parent) sets the range the bar may move
// in and, when the user has dragged it, gets WM_NOTIFY with code SPLITTER_MOVED
// (wParam the bar's control id, lParam a SPLITTER_NMHDR with the signed move along
// the bar's axis) through its MessageWindow handler, and moves its panes, for example
// with ChangeWidth.
#include <QPointer>
#include <QWidget>

#include "platform/Rect.h"
#include "platform/ui/Messages.h"

constexpr UINT SPLITTER_MOVED = 1025;
constexpr int kSplitterControlId = 1045;

// A vertical bar moves left and right, a horizontal one up and down.
constexpr int SPS_VERTICAL = 1;
constexpr int SPS_HORIZONTAL = 2;

struct SPLITTER_NMHDR {
    NMHDR hdr;
    int delta;  // the new position minus the position at the start of the drag
};

class CSplitterControl : public QWidget {
public:
    CSplitterControl();
    ~CSplitterControl() override;

    // A rectangle (in the parent) narrower than tall makes a vertical bar 5 pixels
    // wide at its left edge, any other a horizontal bar 5 pixels high at its top. The
    // bar is shown, has control id 1045, and may move only to its own centre line
    // until SetRange widens that.
    BOOL Create(const RECT& rect, QWidget* parent);
    // The positions the centre line may take, in the parent's coordinates.
    void SetRange(int minimum, int maximum);
    int Orientation() const { return m_orientation; }

    // For the owner: moves one edge of another child of the same parent; side 1 its
    // right edge by +delta, side 2 its left edge by -delta.
    static void ChangeWidth(QWidget* window, int delta, int side);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class DragLine;

    QPoint CentreLine() const;  // in screen coordinates
    void ShowLine();

    bool m_dragging = false;
    int m_orientation = SPS_VERTICAL;
    int m_x = 0;  // current position of the drag, screen coordinates
    int m_y = 0;
    int m_min = 0;
    int m_max = 0;
    int m_start = 0;
    QPointer<QWidget> m_line;  // a child of the parent while the bar exists
};
