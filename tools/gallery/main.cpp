// The gallery. Without arguments it shows a sheet in a window; with "--render FILE"
// it renders the sheet to a PNG file and lists the place of each sample in
// FILE.samples (name, x, y, width, height; tab-separated). "--page board" (the
// default) shows the kit with the board library's skin, "--page inkvale" the main
// program's dialogs and controls on its skin; "--lang ID" picks the text language
// (1042 by default).
#include <QApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

#include <memory>

#include "inkvale/ui/InkvaleSkin.h"
#include "tools/gallery/GalleryWindow.h"
#include "tools/gallery/InkvaleGalleryPage.h"
#include "uikit/UiKit.h"

namespace {

// The kit's flat palette: white fields and buttons on a light grey, the accent blue.
QPalette KitPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(244, 245, 247));
    palette.setColor(QPalette::WindowText, QColor(51, 51, 51));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(247, 249, 252));
    palette.setColor(QPalette::Text, QColor(51, 51, 51));
    palette.setColor(QPalette::Button, Qt::white);
    palette.setColor(QPalette::ButtonText, QColor(51, 51, 51));
    palette.setColor(QPalette::Highlight, QColor(59, 115, 217));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Light, Qt::white);
    palette.setColor(QPalette::Midlight, QColor(238, 244, 255));
    palette.setColor(QPalette::Mid, QColor(200, 207, 219));
    palette.setColor(QPalette::Dark, QColor(160, 170, 185));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(160, 166, 176));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(160, 166, 176));
    return palette;
}

bool WriteSamples(const QString& path, const GallerySheet& window)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (const GallerySheet::Sample& sample : window.Samples()) {
        const QRect& r = sample.area;
        out << sample.name << '\t' << r.x() << '\t' << r.y() << '\t' << r.width() << '\t' << r.height() << '\n';
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QString renderTo;
    QString page = QStringLiteral("board");
    LANGID language = 1042;
    const QStringList args = QApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--render") && i + 1 < args.size()) {
            renderTo = args[++i];
        } else if (args[i] == QLatin1String("--page") && i + 1 < args.size()) {
            page = args[++i];
        } else if (args[i] == QLatin1String("--lang") && i + 1 < args.size()) {
            language = static_cast<LANGID>(args[++i].toUInt());
        } else {
            std::fprintf(stderr, "usage: gallery [--page board|inkvale] [--render FILE] [--lang ID]\n");
            return 2;
        }
    }
    const bool inkvale = page == QLatin1String("inkvale");
    if (!inkvale && page != QLatin1String("board")) {
        std::fprintf(stderr, "gallery: no page %s\n", qPrintable(page));
        return 2;
    }

    // One page per run: each page's controls hold the pictures of its own skin tables.
    if (inkvale)
        UseInkvaleSkin();
    else
        InitSkinTables(BoardSkinTables());
    ChangeSkinLanguage(language);
    InitSkinResources();
    app.setPalette(KitPalette());
    if (const auto& font = GetSkinFont(inkvale ? 1 : 0).font)
        app.setFont(*font);

    std::unique_ptr<GallerySheet> sheetWindow;
    if (inkvale)
        sheetWindow = std::make_unique<InkvaleGalleryPage>();
    else
        sheetWindow = std::make_unique<GalleryWindow>();
    GallerySheet& window = *sheetWindow;
    if (renderTo.isEmpty()) {
        window.show();
        return app.exec();
    }
    window.show();
    QApplication::processEvents();
    const QImage sheet = window.RenderSheet();
    if (!sheet.save(renderTo, "PNG") || !WriteSamples(renderTo + QStringLiteral(".samples"), window)) {
        std::fprintf(stderr, "gallery: cannot write %s\n", qPrintable(renderTo));
        return 1;
    }
    std::printf("gallery: %s (%dx%d, %zu samples)\n", qPrintable(renderTo), sheet.width(), sheet.height(),
                window.Samples().size());
    return 0;
}
