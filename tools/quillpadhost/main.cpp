// The writing board host: a window that embeds the writing board through its exports,
// as the main program's writing view does, with a button for each writing command
// ("새 한글 문서", a new HWP document, greyed and refused unless the board runs in HWP mode).
// With --script FILE it runs the file's lines (see QuillpadHostWindow::RunLine; "#"
// starts a comment) and, with --screenshot FILE, saves the window at the end. The
// process ends after a script unless --stay is given.
//
//   quillpadhost [--hwp] [--server HOST PORT] [--user ID NAME] [--owner ID] [--storage DIR]
//                [--script FILE] [--screenshot FILE] [--stay] [--deadline MS] [--hand-in-deadline MS]
//
// --deadline MS bounds the whole of a Save's store in its box (SessionTimings::draftStoreDeadlineMs);
// --hand-in-deadline MS the whole of a hand-in in its box (SessionTimings::handInDeadlineMs).
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/SessionTimings.h"
#include "platform/ui/StartRefusal.h"
#include "tools/hostscript/HostScript.h"
#include "tools/quillpadhost/QuillpadHostWindow.h"

namespace {

std::wstring Wide(const char* text) { return QString::fromLocal8Bit(text).toStdWString(); }

int Usage()
{
    std::fprintf(stderr,
                 "usage: quillpadhost [--hwp] [--server HOST PORT] [--user ID NAME] [--owner ID] [--storage DIR]\n"
                 "                    [--script FILE] [--screenshot FILE] [--stay] [--deadline MS]\n"
                 "                    [--hand-in-deadline MS]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // It keeps a person's files and locks in their own folders: without folders of this
    // account's own it makes nothing, says why and ends with exit code 1.
    if (platform::RefuseStartWithoutOwnFolders(L"The writing board host"))
        return 1;
    QuillpadHostOptions options;
    std::string script;
    std::string screenshot;
    bool stay = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const int left = argc - i - 1;
        if (arg == "--hwp") {
            options.boardType = 0;
        } else if (arg == "--server" && left >= 2) {
            options.serverAddress = Wide(argv[++i]);
            options.serverPort = std::atoi(argv[++i]);
        } else if (arg == "--user" && left >= 2) {
            options.userId = Wide(argv[++i]);
            options.userName = Wide(argv[++i]);
        } else if (arg == "--owner" && left >= 1) {
            options.ownerId = Wide(argv[++i]);
        } else if (arg == "--storage" && left >= 1) {
            options.storagePath = Wide(argv[++i]) + L"/";
        } else if (arg == "--script" && left >= 1) {
            script = argv[++i];
        } else if (arg == "--screenshot" && left >= 1) {
            screenshot = argv[++i];
        } else if (arg == "--stay") {
            stay = true;
        } else if (arg == "--deadline" && left >= 1) {
            platform::SessionTimings timings = platform::GetSessionTimings();
            timings.draftStoreDeadlineMs = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 10));
            platform::SetSessionTimings(timings);
        } else if (arg == "--hand-in-deadline" && left >= 1) {
            platform::SessionTimings timings = platform::GetSessionTimings();
            timings.handInDeadlineMs = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 10));
            platform::SetSessionTimings(timings);
        } else {
            return Usage();
        }
    }
    QuillpadHostWindow window(options);
    if (!script.empty())
        window.AnswerDialogsFromScript();
    window.show();
    QApplication::processEvents();
    window.FitToScreen();  // with the frame the window got
    QApplication::processEvents();

    if (script.empty() && !window.Initialise()) {
        std::fprintf(stderr, "quillpadhost: the writing board did not start\n");
        return 1;
    }
    const int failures = RunHostScript(
        window, [&](const std::string& line, std::string& error) { return window.RunLine(line, error); }, script,
        screenshot, "quillpadhost");
    if (failures < 0)
        return 1;
    if (!script.empty() && !stay)
        return failures ? 1 : 0;
    return app.exec();
}
