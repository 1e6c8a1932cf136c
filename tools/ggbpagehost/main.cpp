// ggbpagehost: the geometry board's page host in a window of its own, for a person to
// try the geometry page (draw, Get, Set on a new page, Capture) and for tests.
//
//   ggbpagehost [--web-host HOST] [--open FILE.ggb] [--save FILE.ggb] [--lang LANGID]
//               [--run STEPS]
//
// Without --web-host the page comes from the program folder. --open loads a .ggb file
// into the first page; --save writes every Get's document there as a .ggb file.
// --run takes steps separated by ';' (input:COMMAND, get, set, capture), runs them once
// the page is ready, prints one line per step and ends: with 0 when every step worked,
// else 3. A run answers the wait dialogs itself by waiting for them to end.
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <cstdio>
#include <optional>

#include "planiform/BoardDocs.h"
#include "planiform/GGBPageAddress.h"
#include "planiform/PlaniformSkin.h"
#include "platform/Locale.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/StartRefusal.h"
#include "testing/PumpEvents.h"
#include "tools/ggbpagehost/PageHostWindow.h"
#include "uikit/Language.h"

namespace {

struct Options {
    std::wstring webHost;
    std::wstring openFile;
    std::wstring saveFile;
    LANGID language = 1042;
    std::optional<QStringList> steps;
};

// A wait dialog ends by itself once the page is ready, 10 s after its start at the latest.
constexpr std::chrono::seconds kWaitDialogLimit{30};

std::optional<Options> ParseArguments(const QStringList& args)
{
    Options o;
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const QString& name = args[i];
        const QString& value = args[i + 1];
        bool ok = true;
        if (name == QLatin1String("--web-host"))
            o.webHost = value.toStdWString();
        else if (name == QLatin1String("--open"))
            o.openFile = value.toStdWString();
        else if (name == QLatin1String("--save"))
            o.saveFile = value.toStdWString();
        else if (name == QLatin1String("--lang"))
            o.language = static_cast<LANGID>(value.toUInt(&ok));
        else if (name == QLatin1String("--run"))
            o.steps = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        else
            return std::nullopt;
        if (!ok)
            return std::nullopt;
    }
    if (args.size() % 2 == 0)
        return std::nullopt;
    return o;
}

bool RunStep(PageHostWindow& window, const QString& step)
{
    if (step.startsWith(QLatin1String("input:")))
        return window.Input(step.mid(6).toStdWString());
    if (step == QLatin1String("get"))
        return window.Get();
    if (step == QLatin1String("set"))
        return window.Set();
    if (step == QLatin1String("capture"))
        return window.Capture();
    std::printf("unknown step: %s\n", step.toUtf8().constData());
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // It keeps a person's files and locks in their own folders: without folders of this
    // account's own it makes nothing, says why and ends with exit code 1.
    if (platform::RefuseStartWithoutOwnFolders(L"The geometry page host"))
        return 1;
    const std::optional<Options> options = ParseArguments(app.arguments());
    if (!options) {
        std::fprintf(stderr, "usage: ggbpagehost [--web-host HOST] [--open FILE.ggb] [--save FILE.ggb] "
                             "[--lang LANGID] [--run STEPS]\n");
        return 2;
    }
    InitSkinTables(PlaniformSkinTables());
    ChangeSkinLanguage(options->language);
    InitSkinResources();

    std::optional<platform::ScopedModalAnswerer> selfAnswer;
    if (options->steps)
        selfAnswer.emplace([](platform::ModalRequest& request) {
            if (request.dialog)
                PumpUntil([&] { return !request.dialog->isVisible(); }, kWaitDialogLimit);
            return IDCANCEL;
        });

    PageHostWindow window(GetGGBPageAddress(options->webHost), options->saveFile);
    window.show();
    if (!window.OpenPage())
        return 3;
    if (!options->openFile.empty()) {
        std::wstring why;
        const std::wstring text = ReadFileAsBase64(options->openFile, &why);
        if (text.empty()) {
            std::fprintf(stderr, "cannot read %ls%s%ls\n", options->openFile.c_str(), why.empty() ? "" : ": ", why.c_str());
            return 3;
        }
        window.PageHost()->SetGGBPageValue(text);
    }
    if (!options->steps)
        return app.exec();
    bool all = true;
    for (const QString& step : *options->steps)
        all = RunStep(window, step) && all;
    FreeSkinResources();
    return all ? 0 : 3;
}
