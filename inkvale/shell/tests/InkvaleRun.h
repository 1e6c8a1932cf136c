#pragma once
// Runs the main program inside a widget test: the application object with a switch
// line, in private folders, against the test program's classroom test server.
#include <fcntl.h>
#include <unistd.h>

#include <QGuiApplication>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "inkvale/shell/InkvaleApp.h"
#include "inkvale/shell/InkvaleDlg.h"
#include "inkvale/shell/tests/PrivateFolders.h"
#include "inkvale/shell/tests/TutorSwitchLine.h"
#include "inkvale/ui/tests/InkvaleTestSupport.h"
#include "platform/TextCodec.h"
#include "testing/ClassroomServer.h"
#include "testing/TestFolder.h"

// The demo tutor's switch line (TutorSwitchLine.h) as the program in this process takes
// it, its name first.
inline std::vector<std::wstring> TutorSwitches(unsigned port)
{
    std::vector<std::wstring> switches{L"Inkvale"};
    for (const std::string& s : TutorSwitchLine(port))
        switches.push_back(platform::FromUtf8(s));
    return switches;
}

// What the process writes to its standard error (the log console) while it lives.
class StderrCapture {
public:
    StderrCapture()
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int fd = ::open((m_folder / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~StderrCapture() { Stop(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Ends the capture; what was written.
    std::string Stop()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
        }
        return TestFolder::Read(m_folder / "stderr");
    }

private:
    TestFolder m_folder;
    int m_saved = -1;
};

// One run of the program in this process, in its own private folders.
class InkvaleRun {
public:
    explicit InkvaleRun(std::vector<std::wstring> switches)
        : InkvaleRun(std::move(switches), std::function<void(const PrivateFolders&)>())
    {
    }
    // `prepare` sees the private folders before the program starts (to lay files there);
    // `beforeStart` runs once the application object exists and before it starts (the
    // start-task timer may fire while the constructor delivers the first events).
    InkvaleRun(std::vector<std::wstring> switches, const std::function<void(const PrivateFolders&)>& prepare,
               const std::function<void(CInkvaleApp&)>& beforeStart = {})
        : InkvaleRun(std::move(switches), nullptr, prepare, beforeStart)
    {
    }
    // The next start of the program in the folders of an earlier run (whose object has
    // gone: one program runs at a time); without them, in new private folders.
    InkvaleRun(std::vector<std::wstring> switches, std::shared_ptr<PrivateFolders> folders,
               const std::function<void(const PrivateFolders&)>& prepare = {},
               const std::function<void(CInkvaleApp&)>& beforeStart = {})
        : m_folders(folders ? std::move(folders) : std::make_shared<PrivateFolders>())
    {
        if (prepare)
            prepare(*m_folders);
        m_app = std::make_unique<CInkvaleApp>(std::move(switches));
        if (beforeStart)
            beforeStart(*m_app);
        m_started = m_app->InitInstance() != FALSE;
        inktest::DeliverPosted();
    }
    ~InkvaleRun()
    {
        if (m_app)
            m_app->ExitInstance();
    }
    InkvaleRun(const InkvaleRun&) = delete;
    InkvaleRun& operator=(const InkvaleRun&) = delete;

    bool Started() const { return m_started; }
    CInkvaleApp& App() { return *m_app; }
    ShellContext& Context() { return m_app->Context(); }
    // The main dialog; null once the program has ended.
    CInkvaleDlg* Dialog() { return m_app->MainWindow().MainDialog(); }
    bool Running() { return m_app->MainWindow().IsWindowCreated(); }
    const PrivateFolders& Folders() const { return *m_folders; }
    // The folders, to keep them for a next start after this object has gone.
    std::shared_ptr<PrivateFolders> SharedFolders() const { return m_folders; }

private:
    std::shared_ptr<PrivateFolders> m_folders;
    std::unique_ptr<CInkvaleApp> m_app;
    bool m_started = false;
};
