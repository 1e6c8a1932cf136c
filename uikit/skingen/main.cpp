// Draws the suite's skin pictures: one flat, light look with a blue accent for every
// picture the skin tables name. Run at build time: skingen PROGRAM_FOLDER writes
// PROGRAM_FOLDER/skins/... with the file names the tables use.
#include <QGuiApplication>

#include <cstdio>

#include "uikit/skingen/SkinPainting.h"

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: skingen PROGRAM_FOLDER\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    skingen::SetRoot(root);
    skingen::DrawBoardSkins();
    skingen::DrawInkvaleSkins();
    skingen::DrawDeviceSkins();
    std::printf("skingen: %d pictures in %s/skins\n", skingen::WrittenCount(), qPrintable(root));
    return skingen::Failed() ? 1 : 0;
}
