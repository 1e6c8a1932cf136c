#pragma once
// The two views of the main dialog's work area, at the same place below the title bar
// and above the status strip (layout row 4125): the board view and the writing view.
// The main dialog shows one and hides the other.
#include <QRect>
#include <QWidget>

#include <memory>

class CZephaContentWnd;
class CWritingContentWnd;
class ShellContext;

class CZephaContentControl {
public:
    explicit CZephaContentControl(ShellContext& context);
    ~CZephaContentControl();
    CZephaContentControl(const CZephaContentControl&) = delete;
    CZephaContentControl& operator=(const CZephaContentControl&) = delete;

    // Both views, visible, in row 4125's place in `parent`.
    void CreateContentWindows(QWidget* parent);
    // Both views to that place after a size change of `parent`.
    void ResizeContentWindows(QWidget* parent);
    void DestroyContentWindows();

    CZephaContentWnd* BoardView() const { return m_boardView.get(); }
    CWritingContentWnd* WritingView() const { return m_writingView.get(); }

private:
    ShellContext& m_shellContext;
    std::unique_ptr<CZephaContentWnd> m_boardView;
    std::unique_ptr<CWritingContentWnd> m_writingView;
};

// Row 4125's place in a parent of this size: 1 px in from the sides, 66 px down from
// the top, 35 px up from the bottom.
QRect ContentWindowsRect(int parentWidth, int parentHeight);
