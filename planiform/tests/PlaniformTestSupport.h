#pragma once
// What the geometry board's tests of part 2 share: a private local data folder behind
// the module state, an answerer for the library's dialogs and boxes, a host window that
// records the library's messages, and a real file server set as the module's.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QImage>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "planiform/GetTitleDlg.h"
#include "planiform/GGBLoadCheckDlg.h"
#include "planiform/Planiform.h"
#include "planiform/PlaniformModule.h"
#include "planiform/PlaniformSkin.h"
#include "planiform/tests/PageTestSupport.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"
#include "testing/FileServerAccount.h"
#include "testing/FtpServer.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"
#include "uikit/Language.h"

namespace ggbtest {

using namespace std::chrono_literals;

inline std::wstring W(const std::filesystem::path& path) { return platform::FromUtf8(path.string()); }
inline std::filesystem::path P(const std::wstring& path) { return std::filesystem::path(platform::ToUtf8(path)); }

// Presses the dialog's button IDOK (the picture editor's OK), as a person would.
inline void PressOk(QDialog& dialog)
{
    if (auto* button = qobject_cast<QAbstractButton*>(platform::GetDlgItem(&dialog, IDOK)))
        button->click();
}

// The opaque pixels of a picture darker than the page's light greys (lines, points,
// text); a part the browser has not drawn yet is transparent.
inline int DarkPixels(const QImage& picture)
{
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            dark += qAlpha(picture.pixel(x, y)) == 255 && qGray(picture.pixel(x, y)) < 96;
    return dark;
}

// Saves the window's picture among the test artifacts.
inline void SaveShot(QWidget& window, const char* name)
{
    window.grab().save(pagetest::ArtifactFolder() + QLatin1Char('/') + QLatin1String(name));
}

// The module state of one test over a private local data folder: reset before and
// after, the manager window released afterwards.
class ModuleScope {
public:
    ModuleScope()
    {
        setenv("VARSK_LOCAL_APPDATA", (m_folder / "local").c_str(), 1);
        setenv("VARSK_COMMON_APPDATA", (m_folder / "common").c_str(), 1);
        ResetPlaniformState();
        InitSkinTables(PlaniformSkinTables());
        ChangeSkinLanguage(1042);
        InitSkinResources();
    }
    ~ModuleScope()
    {
        Planiform_Release();
        ResetPlaniformState();
        unsetenv("VARSK_LOCAL_APPDATA");
        unsetenv("VARSK_COMMON_APPDATA");
    }
    ModuleScope(const ModuleScope&) = delete;
    ModuleScope& operator=(const ModuleScope&) = delete;

    const TestFolder& Folder() const { return m_folder; }
    std::filesystem::path BoardFiles() const { return m_folder / "local" / "VarskGGBBoard" / "BoardFiles"; }

private:
    TestFolder m_folder;
};

// Answers every request: message boxes are recorded and answered (`yesNo` for yes/no
// boxes, OK otherwise); file prompts take `files`; the title dialog gets the next of
// `titles` (when none is left it is treated as any other dialog, but cancelled without
// a script); the wait dialog is left to end by itself; any other dialog runs the next
// of `scripts` and is then left to end by itself, or, without a script, is answered
// with `otherAnswer` (the picture editor).
class Answers {
public:
    Answers() : m_answerer([this](platform::ModalRequest& request) { return Answer(request); }) {}

    std::vector<std::wstring> boxes;
    std::vector<std::wstring> titles;
    std::vector<std::wstring> files;
    std::vector<std::function<void(QDialog&)>> scripts;
    // Runs instead of waiting when the wait dialog comes (which is then left to end).
    std::function<void(QDialog&)> onWait;
    int yesNo = IDYES;
    int otherAnswer = IDCANCEL;
    int titlePrompts = 0;
    int waits = 0;
    int others = 0;  // dialogs other than the title prompt and the wait

private:
    static constexpr std::chrono::seconds kDialogLimit{60};

    int Answer(platform::ModalRequest& request)
    {
        using Kind = platform::ModalRequest::Kind;
        if (request.kind == Kind::MessageBox) {
            boxes.push_back(request.text);
            return (request.style & 0xF) == MB_YESNO ? yesNo : IDOK;
        }
        if (request.kind == Kind::OpenFile || request.kind == Kind::SaveFile) {
            request.fileNames = files;
            request.fileName = files.empty() ? std::wstring() : files.front();
            return files.empty() ? IDCANCEL : IDOK;
        }
        if (!request.dialog)
            return IDCANCEL;
        if (dynamic_cast<CGGBLoadCheckDlg*>(request.dialog)) {
            ++waits;
            if (onWait)
                onWait(*request.dialog);
            WaitToEnd(*request.dialog);
            return IDCANCEL;
        }
        if (auto* prompt = dynamic_cast<CGetTitleDlg*>(request.dialog)) {
            ++titlePrompts;
            if (!titles.empty()) {
                prompt->Edit()->setText(QString::fromStdWString(titles.front()));
                titles.erase(titles.begin());
                prompt->OkButton().click();
                return IDCANCEL;
            }
            if (scripts.empty())
                return IDCANCEL;
        } else {
            ++others;
        }
        if (scripts.empty())
            return otherAnswer;
        const auto script = std::move(scripts.front());
        scripts.erase(scripts.begin());
        bool ended = false;
        // Disconnected on return: a dialog that ends later must not reach this frame.
        const QMetaObject::Connection watch =
            QObject::connect(request.dialog, &QDialog::finished, request.dialog, [&ended] { ended = true; });
        script(*request.dialog);
        PumpUntil([&] { return ended; }, kDialogLimit);
        QObject::disconnect(watch);
        return IDCANCEL;
    }

    static void WaitToEnd(QDialog& dialog)
    {
        PumpUntil([&] { return !dialog.isVisible(); }, kDialogLimit);
    }

    platform::ScopedModalAnswerer m_answerer;
};

// A host window that records the messages the library posts to it, in order.
class HostWindow : public QWidget, public platform::MessageWindow {
public:
    HostWindow() : MessageWindow(this)
    {
        resize(900, 640);
        show();
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == UM_GGB_CAPTURE_READY || message == UM_GGB_VISIBILITY)
            messages.emplace_back(message, lParam);
        return MessageWindow::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<UINT, LPARAM>> messages;
};

// A real FTP server behind the file-sharing kit's account, set as the module's file
// server, with the own user's root folder made.
class FileServerScope {
public:
    explicit FileServerScope(const std::string& userId, FtpServer::Options options = {})
        : m_server(std::move(options)), m_account(m_server)
    {
        Planiform().fileServerAddress = m_server.HostW();
        Planiform().fileServerPort = m_server.Port();
        Planiform().ownUserId = platform::FromUtf8(userId);
        std::filesystem::create_directories(Root());
    }
    bool Running() const { return m_server.Running(); }
    // The own user's root folder on the server.
    std::filesystem::path Root() const
    {
        return m_server.Root() / "DocFiles" / "Contents" / platform::ToUtf8(Planiform().ownUserId);
    }

private:
    FtpServer m_server;
    FileServerAccount m_account;
};

}  // namespace ggbtest
