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
    SayStartRefusal(why);
    return true;
}

void SayStartRefusal(const std::wstring& why, const std::wstring& title)
{
    // Said where it is read whether the log is loaded or not: a program started from a
    // terminal or by another program reads standard error.
    std::fprintf(stderr, "%s\n", ToUtf8(why).c_str());
    LogWriteln(FALSE, L"SayStartRefusal => %s", why.c_str());
    MessageBox(nullptr, why, title, MB_ICONSTOP);
}

}  // namespace platform
