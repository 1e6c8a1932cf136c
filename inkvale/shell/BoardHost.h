#pragma once
// The board host: the child window of the board view in which the whiteboard of the
// board library lives. Creating it builds the board back panel, starts the board
// inside that panel and gives the board its start-up settings from the switch line;
// it keeps the board sized to itself. In presentation mode it leaves the main dialog
// and becomes a frameless window over the monitor its centre lies on. The board's
// notices (UM_BOARD_NOTIFY_MESSAGE) come here and need nothing.
#include <QPointer>
#include <QWidget>

#include <memory>

#include "platform/Rect.h"
#include "platform/ui/Window.h"

class CNoteBoardBackDlg;
class CPresentDlg;
class ShellContext;

class CMainContentWnd : public QWidget, public platform::MessageWindow {
public:
    // Creates the back panel and starts the board (a failed start is not reported: the
    // board library then ignores the settings given to it).
    CMainContentWnd(ShellContext& context, QWidget* parent, const QRect& geometry);
    ~CMainContentWnd() override;

    // The back panel over the whole client area and the board inside it.
    void ResizeBoard();
    CNoteBoardBackDlg* BackPanel() const { return m_backPanel.get(); }
    // The board's rectangle in the back panel for the current back picture.
    RECT BoardRect() const;

    // The host as a frameless window over the monitor of its centre, with the
    // presentation toolbar in that monitor's bottom-right corner (again: the toolbar
    // is only restored).
    void StartPresentation();
    // The toolbar goes; the host goes back into `parent` as a child.
    void EndPresentation(QWidget* parent);
    bool IsPresenting() const { return m_presenting; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void InitBoard();
    void GiveBoardStartupSettings();
    void OpenPresentToolbar(const RECT& monitor);

    ShellContext& m_context;
    std::unique_ptr<CNoteBoardBackDlg> m_backPanel;
    std::unique_ptr<CPresentDlg> m_presentDlg;
    bool m_presenting = false;
    bool m_boardStarted = false;
};
