// A board's conversion in a program of its own, for the tests that run several programs
// converting at once:
//
//     convert_board_program DOCUMENT WORKFOLDER [STARTFILE]
//
// runs DOCUMENT through the board's conversion dialog into WORKFOLDER (the board work
// folder), with the special folders and programs the environment names, answering every
// box as a person would with OK. It prints "ready" once it is set up and, when STARTFILE
// is given, starts converting when that file is there. Then it prints, one line each,
// "box TEXT" for each box, "result N" and "page PATH" for each page, and ends.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "slatehall/contents/convert/ConvObj.h"
#include "slatehall/contents/convert/DlgDocConv.h"
#include "uikit/Language.h"

namespace {

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

bool Exists(const char* path)
{
    struct stat st{};
    return ::stat(path, &st) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    // The copy-data channel's sockets are named after window handles, which every
    // program numbers alike: each program has a folder of its own for them, in the
    // test's temporary folder (which the test removes, also after a kill).
    std::string runtime = platform::SpecialFolder(platform::Folder::Temp) + "/convert-run-XXXXXX";
    if (!mkdtemp(runtime.data()))
        return 2;
    setenv("VARSK_RUNTIME_DIR", runtime.c_str(), 1);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    SetBoardWorkFolder(platform::FromUtf8(argv[2]));
    LANGID current = 0;
    SelectUILanguage(1033, current);
    Say("ready");
    if (argc > 3) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!Exists(argv[3]) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::vector<std::string> boxes;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& r) {
        if (r.kind == platform::ModalRequest::Kind::MessageBox) {
            boxes.push_back(platform::ToUtf8(r.text));
            return IDOK;
        }
        if (r.dialog && r.dialog->isVisible()) {
            QEventLoop loop;
            QObject::connect(r.dialog, &QDialog::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(std::chrono::minutes(5), &loop, &QEventLoop::quit);
            loop.exec();
        }
        return IDCANCEL;
    });
    DocConversion conversion;
    RunDocConversion(platform::FromUtf8(argv[1]), {}, conversion);
    for (const std::string& box : boxes)
        Say("box " + box);
    Say("result " + std::to_string(conversion.result));
    for (const std::wstring& page : conversion.pages)
        Say("page " + platform::ToUtf8(page));
    std::error_code ec;
    std::filesystem::remove_all(runtime, ec);
    return 0;
}
