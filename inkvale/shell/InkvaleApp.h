#pragma once
// The application object of Inkvale: the process frame around the main dialog. One
// instance per process, made after the QApplication:
//
//   CInkvaleApp app(CommandLineArgs(argc, argv));
//   if (app.InitInstance())
//       app.Run();
//   return app.ExitInstance();
//
// InitInstance sets the process up in this order: the last-resort handlers, the log
// console, the single-instance lock (a second start shows its box and ends here,
// before anything else is read), the switch line, the UI language, the skin pictures,
// the user's folders and "client.yol", the file-sharing kit, and the hidden owner
// window with the main dialog. ExitInstance undoes what is left, in reverse.
#include <string>
#include <vector>

#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/InkvaleWnd.h"
#include "inkvale/shell/ShellContext.h"
#include "platform/NamedMutex.h"

// The lock that keeps a second Inkvale of the user from starting. The updater looks
// at it too, to leave a running program alone.
inline constexpr const char* kInkvaleInstanceLock = "_velquor_zepha_no_1";

class CInkvaleApp {
public:
    explicit CInkvaleApp(std::vector<std::wstring> args);
    ~CInkvaleApp();
    CInkvaleApp(const CInkvaleApp&) = delete;
    CInkvaleApp& operator=(const CInkvaleApp&) = delete;

    // FALSE ends the program at once (a second start, or no main window).
    BOOL InitInstance();
    // The message loop until the owner window goes.
    int Run();
    // The exit code of the program.
    int ExitInstance();

    CClientConfig& Config() { return m_config; }
    ShellContext& Context() { return m_context; }
    CInkvaleWnd& MainWindow() { return m_mainWnd; }

private:
    // Ends the run on a signal to end: the main dialog finishes what it must keep.
    void EndOnSignal();

    std::vector<std::wstring> m_args;
    platform::NamedMutex m_instanceLock;
    CClientConfig m_config;
    ShellContext m_context;
    CInkvaleWnd m_mainWnd;
    // While the main window is made, a signal to end is only noted (see InitInstance).
    bool m_starting = false;
    bool m_quitAsked = false;
    int m_exitCode = 0;
};
