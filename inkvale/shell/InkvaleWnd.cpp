#include "inkvale/shell/InkvaleWnd.h"

#include <QCoreApplication>

#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/InkvaleDlg.h"
#include "inkvale/shell/ShellContext.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ModalService.h"

CInkvaleWnd::CInkvaleWnd(ShellContext& context) : MessageWindow(this), m_context(context)
{
    setWindowTitle(QStringLiteral("CInkvale"));
}

CInkvaleWnd::~CInkvaleWnd() { DestroyWindow(); }

BOOL CInkvaleWnd::Create()
{
    if (m_created)
        return FALSE;
    m_created = true;
    m_context.mainWindow = GetSafeHwnd();
    setWindowTitle(QString::fromStdWString(m_context.Config().m_szCaption.str()));
    m_dlg = std::make_unique<CInkvaleDlg>(m_context);
    m_dlg->Create();
    return TRUE;
}

BOOL CInkvaleWnd::DestroyWindow()
{
    if (!m_created)
        return FALSE;
    m_created = false;
    if (m_dlg) {
        m_dlg->DestroyWindow();
        m_dlg.reset();
    }
    m_context.mainWindow = HWND();
    QCoreApplication::exit(0);
    return TRUE;
}

LRESULT CInkvaleWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        // The main dialog goes with this window: never under a wait that runs the event
        // loop with its windows on the stack; the close comes again once it returned.
        if (platform::NestedWaitRuns()) {
            const HWND self = GetSafeHwnd();
            platform::AfterModals([self] { platform::PostMessage(self, WM_CLOSE, 0, 0); });
            return 0;
        }
        DestroyWindow();
        return 0;
    }
    return MessageWindow::WindowProc(message, wParam, lParam);
}
