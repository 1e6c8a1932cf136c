#include "platform/ui/StartRefusal.h"

#include <cstdio>

#include "platform/ModuleLog.h"
#include "platform/NamedMutex.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"

namespace platform {

bool RefuseStartWithoutOwnFolders(const std::wstring& who)
{
    const std::wstring why = OwnFoldersRefusal(who);
    if (why.empty())
        return false;
    // Said where it is read whether the log is loaded or not: a program started from a
    // terminal or by another program reads standard error.
    std::fprintf(stderr, "%s\n", ToUtf8(why).c_str());
    LogWriteln(FALSE, L"RefuseStartWithoutOwnFolders => %s", why.c_str());
    MessageBox(nullptr, why, L"", MB_ICONSTOP);
    return true;
}

}  // namespace platform
