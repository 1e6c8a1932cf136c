#pragma once
// The board view: the board host in the middle, the contents panel (or its folded
// strip) at the edge chosen by "option.general.layout.content_list_pos" and, during an
// exam, the answer-sheet panel at the other edge (BoardLayout.h computes the places).
#include <QWidget>

#include <memory>

#include "inkvale/shell/BoardHost.h"
#include "inkvale/shell/BoardLayout.h"
#include "inkvale/shell/BoardSideWnds.h"

class ShellContext;

class CZephaContentWnd : public QWidget {
public:
    // The view at `geometry` in its parent, with its children.
    CZephaContentWnd(ShellContext& context, QWidget* parent, const QRect& geometry);
    ~CZephaContentWnd() override;

    // Places the four children by the current size, panel width and side.
    void LayoutBoardView();
    // Folds the open panel to its strip (width 30) or opens it again (200); nothing
    // unless the panel and the strip exist.
    void ToggleContentPanel();
    // The board content window takes the keys (command 32804) for the board inside it:
    // the page or web page that had them keeps them or gets them back, so the arrows
    // and Page Down go on reading it after a toolbar command; the window itself takes
    // them only when nothing in the board had them yet.
    void FocusBoard();

    int PanelWidth() const { return m_panelWidth; }
    CMainContentWnd* MainContent() const { return m_mainContent.get(); }
    CSideContentWnd* ContentPanel() const { return m_contentPanel.get(); }
    CSideContentOpenWnd* OpenStrip() const { return m_openStrip.get(); }
    CSideEstimateWnd* AnswerPanel() const { return m_answerPanel.get(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ShellContext& m_context;
    int m_panelWidth = kContentPanelOpenWidth;
    std::unique_ptr<CSideContentWnd> m_contentPanel;
    std::unique_ptr<CSideContentOpenWnd> m_openStrip;
    std::unique_ptr<CSideEstimateWnd> m_answerPanel;
    std::unique_ptr<CMainContentWnd> m_mainContent;
};
