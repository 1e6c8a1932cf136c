// The library's start-up: the console logger is opened once, when the library loads.
#include "platform/ModuleLog.h"

namespace {

class CFerrowireApp {
public:
    CFerrowireApp() { InitInstance(); }

    // Start-up succeeds whether or not Logger could be loaded.
    bool InitInstance()
    {
        using UseConsoleFn = void (*)(BOOL, short, short);
        if (const auto useConsole = reinterpret_cast<UseConsoleFn>(platform::LoggerExport("Logger_UseConsole"))) {
            useConsole(TRUE, 150, 4000);
            platform::LogWriteln(FALSE, L"CFerrowireApp::InitInstance()");
        }
        return true;
    }
};

CFerrowireApp theApp;

}  // namespace
