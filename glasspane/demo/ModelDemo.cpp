// glasspane-model-demo OUT.png: draws one of every kind of desktop-board object onto a
// whiteboard page and writes the drawn part of its working buffer to OUT.png. Every
// pixel that no object covers is the masking colour 0xFF00FE, which the board shows
// see-through. The stamp's picture comes from the program folder's skins.
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>

#include "glasspane/demo/ModelDemoPage.h"
#include "glasspane/model/DataContents.h"
#include "glasspane/model/DataContentsItem.h"
#include "glasspane/model/DataView.h"

int main(int argc, char** argv)
{
    // Text measuring needs the GUI application; the demo shows no window.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: glasspane-model-demo OUT.png\n");
        return 2;
    }
    using namespace glasspane;
    CDataView* view = FindOrCreateDataView(L"LUMORAPLUS4_COMMON_WB", L"LUMORAPLUS4_COMMON_WB", L"LUMORAPLUS4_COMMON_WB");
    CDataContents& pages = *view->Contents();
    const std::wstring name = pages.NextWhiteboardPageName();
    CDataContentsItem* page = pages.AddItem(kKindWhiteboard, name, L"Whiteboard_" + name);
    if (!page->EnsurePageBuffers()) {
        std::fprintf(stderr, "glasspane-model-demo: cannot allocate the page buffers\n");
        return 1;
    }
    DrawDemoPage(*page);
    const QImage drawn = page->WorkBuffer()->copy(DemoArea());
    if (!drawn.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "glasspane-model-demo: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("glasspane-model-demo: %dx%d page area written to %s\n", drawn.width(), drawn.height(), argv[1]);
    DeleteAllDataViews();
    return 0;
}
