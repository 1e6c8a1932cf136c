// The main dialog's login sequence: who works in this run.
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/InkvaleDlg.h"
#include "inkvale/shell/ShellContext.h"
#include "platform/ModuleLog.h"

// A user id given on the switch line ("/UID:") is the user of the run: the portal has
// logged the user in already. Without one this build has no login dialog yet, so the
// run cannot go on.
BOOL CInkvaleDlg::RunLoginSequence()
{
    if (m_context.Config().m_bUserIdGiven)
        return TRUE;
    platform::LogWriteln(FALSE, L"CInkvaleDlg::RunLoginSequence => no user id (/UID:) given");
    return FALSE;
}
