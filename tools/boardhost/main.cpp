// The board host: a window that embeds the board library through its exports, as the
// main program does. Without arguments it initialises the board and shows it with the
// pen chosen; with --script FILE it runs the file's lines (export calls and simulated
// input, one per line, "#" starts a comment) and, with --screenshot FILE, saves the
// window as a PNG at the end. The process ends after a script unless --stay is given.
// F9 shows the geometry board, or hides it (script line "ggb 1"); the script line
// "file-server HOST PORT TOPROOM ROOM USER NAME" gives the board its file server.
//
//   boardhost
//   boardhost --script demo.txt --screenshot board.png
#include <QApplication>

#include <cstdio>
#include <string>

#include "tools/boardhost/BoardHostWindow.h"
#include "tools/hostscript/HostScript.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::string script;
    std::string screenshot;
    bool stay = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--script" && i + 1 < argc) {
            script = argv[++i];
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

    if (script.empty()) {
        std::string error;
        window.RunLine("init", error);
        window.RunLine("authority 3", error);
        window.RunLine("view 1", error);
        // The pen, so that the board takes drawing at once.
        window.RunLine("command 13", error);
    }
    const int failures = RunHostScript(
        window, [&](const std::string& line, std::string& error) { return window.RunLine(line, error); }, script,
        screenshot, "boardhost");
    if (failures < 0)
        return 1;
    if (!script.empty() && !stay)
        return failures ? 1 : 0;
    window.StartLinesDone();
    return app.exec();
}
