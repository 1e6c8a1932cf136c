// The board host: a window that embeds the board library through its exports, as the
// main program does. Without arguments it initialises the board and shows it with the
// pen chosen; with --script FILE it runs the file's lines (export calls and simulated
// input, one per line, "#" starts a comment; several --script run one after another in
// the order given) and, with --screenshot FILE, saves the window as a PNG at the end.
// The process ends after the scripts unless --stay is given. The numbers of
// "command N [VALUE]" are the board commands of slatehall/dispatch/DocTools.h.
// "receive FILE" hands the board the packet texts of a file as the classroom server
// sends them (BoardHostWindow::Receive), and "wait-notice CODE VALUE [MS]" waits for a
// notice the board posts, such as the pointer-mode notice (27) of a record sent last.
// "open FILE" opens a file as the board's open command does (a saved page among them),
// letting its conversion dialog run to its end and answering a box with its first
// button, as a person who wants the file on the board does.
// F9 shows the geometry board, or hides it (script line "ggb 1"); the script line
// "file-server HOST PORT TOPROOM ROOM USER NAME" gives the board its file server;
// "exam-pages USER EXAM TASK" writes the board's pages for grading, as an exam's hand-in does.
//
//   boardhost
//   boardhost --script demo.txt --screenshot board.png
#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/ui/StartRefusal.h"
#include "tools/boardhost/BoardHostWindow.h"
#include "tools/hostscript/HostScript.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // It keeps a person's files and locks in their own folders: without folders of this
    // account's own it makes nothing, says why and ends with exit code 1.
    if (platform::RefuseStartWithoutOwnFolders(L"The board host"))
        return 1;
    std::vector<std::string> scripts;
    std::string screenshot;
    bool stay = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--script" && i + 1 < argc) {
            scripts.push_back(argv[++i]);
        } else if (arg == "--screenshot" && i + 1 < argc) {
            screenshot = argv[++i];
        } else if (arg == "--stay") {
            stay = true;
        } else {
            std::fprintf(stderr, "usage: boardhost [--script FILE] [--screenshot FILE] [--stay]\n");
            return 2;
        }
    }
    BoardHostWindow window;
    window.show();
    QApplication::processEvents();

    if (scripts.empty()) {
        std::string error;
        window.RunLine("init", error);
        window.RunLine("authority 3", error);
        window.RunLine("view 1", error);
        // The pen, so that the board takes drawing at once.
        window.RunLine("command 13", error);
    }
    const auto runLine = [&](const std::string& line, std::string& error) { return window.RunLine(line, error); };
    int failures = 0;
    for (std::size_t i = 0; i < scripts.size() || (i == 0 && scripts.empty()); ++i) {
        const bool last = i + 1 >= scripts.size();
        const int failed = RunHostScript(window, runLine, scripts.empty() ? std::string() : scripts[i],
                                         last ? screenshot : std::string(), "boardhost");
        if (failed < 0)
            return 1;
        failures += failed;
    }
    if (!scripts.empty() && !stay)
        return failures ? 1 : 0;
    window.StartLinesDone();
    return app.exec();
}
