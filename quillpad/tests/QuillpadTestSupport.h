#pragma once
// What the writing board's widget tests share: a private work folder behind the
// module settings, an answerer for the board's dialogs and boxes, a real file server,
// a host window that records the board's notices, HWP found by the settings store, and
// a fixture with all of them around the exports.
#include <gtest/gtest.h>

#include <QDialog>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hwp/sheetwell/SheetwellControl.h"
#include "hwp/sheetwell/tests/RecordingHwpControl.h"
#include "platform/Registry.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"
#include "quillpad/CreatePaperDlg.h"
#include "quillpad/DlgBoardContainer.h"
#include "quillpad/OpenDocuments.h"
#include "quillpad/Quillpad.h"
#include "quillpad/QuillpadModule.h"
#include "testing/FileServerAccount.h"
#include "testing/FtpServer.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"

inline std::wstring W(const std::filesystem::path& path) { return QString::fromStdString(path.string()).toStdWString(); }

// Runs `step` on this thread; when it has not ended within `limit`, the test program
// ends as failed with `what` in its message. A step on the interface thread that never
// ends (an essay whose layout does not finish) cannot be taken back, so the program
// ends rather than wait for ctest's time-out.
inline void EndProgramUnlessWithin(std::chrono::seconds limit, const std::string& what,
                                   const std::function<void()>& step)
{
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread watch([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!ended.wait_for(lock, limit, [&] { return done; })) {
            std::fprintf(stderr, "\n[  FAILED  ] %s did not end within %lld s: the test program ends\n", what.c_str(),
                         static_cast<long long>(limit.count()));
            std::fflush(stderr);
            std::_Exit(1);
        }
    });
    step();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    ended.notify_all();
    watch.join();
}

// The module settings of one test over a private storage folder; reset afterwards.
class QuillpadSettingsScope {
public:
    QuillpadSettingsScope()
    {
        Quillpad() = QuillpadSettings{};
        Quillpad().storagePath = W(m_folder.Path()) + L"/";
        Quillpad().userId = L"kim";
        Quillpad().userName = L"Kim";
        Quillpad().ownerId = L"t01";
    }
    ~QuillpadSettingsScope()
    {
        Quillpad() = QuillpadSettings{};
        OpenDocuments().Clear();
    }
    QuillpadSettingsScope(const QuillpadSettingsScope&) = delete;
    QuillpadSettingsScope& operator=(const QuillpadSettingsScope&) = delete;

    const TestFolder& Folder() const { return m_folder; }
    std::filesystem::path WorkFolder() const { return m_folder / "Quillpad" / "100"; }

private:
    TestFolder m_folder;
};

// Answers every request: message boxes are recorded and answered (IDYES or the
// test's `yesNo` for yes/no boxes); the new-essay dialog is filled with the next title
// and paper type and confirmed with its OK button; file prompts take `promptFile`;
// any other dialog runs the test's `script` once and is then left to end by itself
// (within a bounded time).
class BoardAnswers {
public:
    struct NewEssay {
        std::wstring title;
        int paperType = 0;
    };

    BoardAnswers() : m_answerer([this](platform::ModalRequest& request) { return Answer(request); }) {}

    std::vector<NewEssay> essays;
    std::vector<std::wstring> boxes;
    std::vector<std::wstring> dialogTitles;
    int yesNo = IDYES;
    std::wstring promptFile;
    std::function<void(QDialog&)> script;

private:
    int Answer(platform::ModalRequest& request)
    {
        using Kind = platform::ModalRequest::Kind;
        if (request.kind == Kind::MessageBox) {
            boxes.push_back(request.text);
            return (request.style & MB_TYPEMASK) == MB_YESNO ? yesNo : IDOK;
        }
        if (request.kind == Kind::OpenFile || request.kind == Kind::SaveFile) {
            request.fileName = promptFile;
            return promptFile.empty() ? IDCANCEL : IDOK;
        }
        if (!request.dialog)
            return IDCANCEL;
        dialogTitles.push_back(request.dialog->windowTitle().toStdWString());
        if (auto* dialog = dynamic_cast<CCreatePaperDlg*>(request.dialog)) {
            if (essays.empty())
                return IDCANCEL;
            const NewEssay essay = essays.front();
            essays.erase(essays.begin());
            dialog->TitleEdit()->setText(QString::fromStdWString(essay.title));
            dialog->PaperButton(essay.paperType)->setChecked(true);
            dialog->OkButton()->click();
            return IDCANCEL;
        }
        bool ended = false;
        QObject::connect(request.dialog, &QDialog::finished, request.dialog, [&ended] { ended = true; });
        if (script) {
            auto run = std::move(script);
            script = nullptr;
            run(*request.dialog);
        }
        PumpUntil([&] { return ended; }, std::chrono::seconds(60));
        return IDCANCEL;
    }

    platform::ScopedModalAnswerer m_answerer;
};

// A real FTP server behind the file-sharing kit's account, set as the board's file
// server.
class FileServerScope {
public:
    FileServerScope() : m_account(m_server)
    {
        Quillpad().fileServerAddress = m_server.HostW();
        Quillpad().fileServerPort = m_server.Port();
    }
    const FtpServer& Server() const { return m_server; }
    bool Running() const { return m_server.Running(); }
    FileServerAccount& Account() { return m_account; }
    std::filesystem::path Root(const std::string& relative = {}) const { return m_server.Root() / relative; }

private:
    FtpServer m_server;
    FileServerAccount m_account;
};

// A host window that records the codes of UM_WRITING_EVENT.
class NoticeWindow : public QWidget, public platform::MessageWindow {
public:
    NoticeWindow() : MessageWindow(this) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == UM_WRITING_EVENT)
            codes.push_back(static_cast<int>(wParam));
        return MessageWindow::WindowProc(message, wParam, lParam);
    }
    std::vector<int> codes;
};

// A host window with a board area and a list area, the board initialised on it.
class BoardHost {
public:
    BoardHost()
    {
        window.resize(1000, 700);
        board = new QWidget(&window);
        board->setGeometry(200, 0, 800, 700);
        list = new QWidget(&window);
        list->setGeometry(0, 0, 200, 700);
        window.show();
    }
    int Initialize()
    {
        RECT boardRect{0, 0, 800, 700};
        RECT listRect{0, 0, 200, 700};
        const int ok = QUILLPAD_Initialize(platform::HandleOf(board), &boardRect, platform::HandleOf(list), &listRect,
                                           HWND(), nullptr);
        QUILLPAD_SetMessageHandle(window.GetSafeHwnd());
        return ok;
    }
    NoticeWindow window;
    QWidget* board;
    QWidget* list;
};

// HWP found by the settings store, as the Sheetwell tests install it. The store lies
// in the all-users data folder, as the file-sharing kit's account does, which is
// written there too.
class InstalledHwp {
public:
    explicit InstalledHwp(const FtpServer& server)
    {
        if (const char* old = std::getenv("VARSK_COMMON_APPDATA"))
            m_previous = old;
        setenv("VARSK_COMMON_APPDATA", (m_folder / "common").c_str(), 1);
        std::filesystem::create_directories(m_folder / "common" / "FileClient");
        TestFolder::Write(m_folder / "common" / "FileClient" / "fileclient.ini",
                          "[Account]\nUser=" + server.User() + "\nPassword=" + server.Password() + "\n");
        const std::filesystem::path program = m_folder / "programs" / "HOffice9" / "Bin" / "hwp.exe";
        std::filesystem::create_directories(program.parent_path());
        TestFolder::Write(program, "MZ");
        platform::RegistryKey::WriteString(platform::RegistryHive::LocalMachine, L"SOFTWARE\\HNC\\Shared",
                                           L"Hnc Path90", W(m_folder / "programs") + L"/");
    }
    ~InstalledHwp()
    {
        if (m_previous)
            setenv("VARSK_COMMON_APPDATA", m_previous->c_str(), 1);
        else
            unsetenv("VARSK_COMMON_APPDATA");
    }

private:
    TestFolder m_folder;
    std::optional<std::string> m_previous;
};

// A board on a host window over the exports, with a recording HWP control, a private
// work folder and a real file server.
class BoardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fileServer.Running());
        sheetwell::SetControlFactory([this] { return std::make_unique<RecordingHwpControl>(script); });
    }
    void TearDown() override
    {
        QUILLPAD_Finalize();
        sheetwell::SetControlFactory({});
    }

    // The new-essay command with a title and a paper type.
    void NewEssay(const std::wstring& title, int paperType)
    {
        answers.essays.push_back({title, paperType});
        EXPECT_EQ(QUILLPAD_DocControlCommand(WRITING_TOOL_NEW_ESSAY, nullptr), 1);
    }
    CPaperBack* Paper() const { return TheBoardContainer() ? TheBoardContainer()->Paper() : nullptr; }
    std::filesystem::path EssayFile(const std::string& name) const
    {
        return settings.WorkFolder() / "WritingTemp" / "kim" / name;
    }
    bool WaitForOpened(std::size_t count)
    {
        return PumpUntil([&] {
            return std::count(host.window.codes.begin(), host.window.codes.end(), WRITING_EVENT_OPENED) >=
                   static_cast<long>(count);
        });
    }

    ControlScript script;
    QuillpadSettingsScope settings;
    FileServerScope fileServer;
    BoardAnswers answers;
    BoardHost host;
};
