// The desktop board host: a window with a tool bar over which the desktop board lies,
// drawn on with the mouse. With --script FILE it runs the file's lines instead of
// making the board itself ("#" starts a comment):
//
//   create L T R B      Glasspane_Create over the host area (client coordinates)
//   resize L T R B      Glasspane_Resize
//   start | delete      Glasspane_Start, Glasspane_Delete
//   tool N              Glasspane_SetDrawTool (eDesktopDrawTool)
//   color 0xBBGGRR      Glasspane_SetColor
//   width N             Glasspane_SetLineWidth
//   drag X1 Y1 X2 Y2    a left-button drag on the board, host-area coordinates
//   screenshot FILE     the window as a PNG
//   process             delivers what is queued
//
// The board is libGlasspane.so, loaded at start and used through its exports only.
//
// With --screenshot FILE it saves the window at the end; the process ends after a
// script unless --stay is given.
#include <QApplication>

#include <cstdio>
#include <string>

#include "platform/ui/StartRefusal.h"
#include "tools/glasshost/GlassHostWindow.h"
#include "tools/hostscript/HostScript.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: glasshost [--script FILE] [--screenshot FILE] [--stay]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // It keeps a person's files and locks in their own folders: without folders of this
    // account's own it makes nothing, says why and ends with exit code 1.
    if (platform::RefuseStartWithoutOwnFolders(L"The desktop board host"))
        return 1;
    std::string script;
    std::string screenshot;
    bool stay = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--script" && hasValue)
            script = argv[++i];
        else if (arg == "--screenshot" && hasValue)
            screenshot = argv[++i];
        else if (arg == "--stay")
            stay = true;
        else
            return Usage();
    }
    GlassHostWindow window;
    window.show();
    QApplication::processEvents();
    if (script.empty() && !window.StartBoard()) {
        std::fprintf(stderr, "glasshost: the board was not made\n");
        return 1;
    }
    const int failures = RunHostScript(
        window, [&](const std::string& line, std::string& error) { return window.RunLine(line, error); }, script,
        screenshot, "glasshost");
    if (failures < 0)
        return 1;
    if (!script.empty() && !stay)
        return failures ? 1 : 0;
    return app.exec();
}
