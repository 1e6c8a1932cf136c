#pragma once
// The writing view: the essay board of the writing library in its host window, beside
// a side panel with the writing tool pane at the contents panel's edge. The writing
// board starts on the first switch to this view (InitEssayBoard); its notices
// (UM_WRITING_EVENT) switch the main dialog's view.
#include <QWidget>

#include <memory>

#include "inkvale/shell/BoardLayout.h"
#include "inkvale/shell/SidePaneStack.h"

class ShellContext;

class CWritingToolWnd;

class CSideWirtingContentWnd : public CSidePaneStack {
public:
    CSideWirtingContentWnd(ShellContext& context, QWidget* parent);
    ~CSideWirtingContentWnd() override;
    // The tool window, made on the first call only.
    void CreateWritingPane();
    CWritingToolWnd* ToolWnd() const { return m_toolWnd; }

private:
    ShellContext& m_context;
    CWritingToolWnd* m_toolWnd = nullptr;  // owned by the stack as its pane
};

class CWritingMainContentWnd : public QWidget, public platform::MessageWindow {
public:
    CWritingMainContentWnd(ShellContext& context, QWidget* parent);

    // Starts the writing board in this window once, under the wait popup (text 136):
    // manuscript paper when "option.hwpctrl.use" is 0, else HWP mode; the file server,
    // the folders, the owner, this window for its notices, and the HWP toolbars the
    // options ask for.
    void InitEssayBoard();
    bool IsInitialised() const { return m_initialised; }

    // UM_WRITING_EVENT: 1001 switches to view lParam (0 board, 1 writing, 2 web; others
    // nothing), 1002 shows the submitted HWP document on the board, 1003 updates the
    // writing pane's document label. Returns 1.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void SwitchView(int viewMode);

    ShellContext& m_context;
    bool m_initialised = false;
};

class CWritingContentWnd : public QWidget {
public:
    // The hit code of the splitter band at the panel's right edge.
    static constexpr int kSplitterHit = 11;
    static constexpr int kSplitterBand = 4;

    CWritingContentWnd(ShellContext& context, QWidget* parent, const QRect& geometry);
    ~CWritingContentWnd() override;

    // Places the side panel and the board host, then lets the board follow.
    void LayoutWritingView();

    int PanelWidth() const { return m_panelWidth; }
    CSideWirtingContentWnd* SidePanel() const { return m_sidePanel.get(); }
    CWritingMainContentWnd* BoardHost() const { return m_boardHost.get(); }
    int SplitterHit() const { return m_hitCode; }
    bool SplitterDragging() const { return m_dragging; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The splitter band: the sizing cursor over it and a drag that keeps the width.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool InSplitterBand(QPoint viewPoint) const;

    ShellContext& m_context;
    bool m_splitterEnabled = true;
    bool m_dragging = false;
    int m_hitCode = 0;
    int m_minPanelWidth = 200;
    int m_maxPanelWidth = 320;
    int m_panelWidth = kWritingPanelWidth;
    std::unique_ptr<CSideWirtingContentWnd> m_sidePanel;
    std::unique_ptr<CWritingMainContentWnd> m_boardHost;
};
