#pragma once
// A hand-made estimate in a state of its own, the library's skin and Korean texts,
// and a host window that records what the answer sheet posts to it: for tests of
// the answer window and its rows without a server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "markscan/MarkscanApp.h"
#include "markscan/MarkscanState.h"
#include "markscan/tests/LocalFolders.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Locale.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"
#include "uikit/Language.h"

namespace sheet {

struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class HostWindow : public QWidget, public platform::MessageWindow {
public:
    HostWindow() : MessageWindow(this) { resize(340, 640); }
    std::vector<Posted> posted;
    // Runs for each message as the host receives it (posted or sent), as a host reacts.
    std::function<void(UINT message)> onMessage;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        posted.push_back({message, wParam, lParam});
        if (onMessage)
            onMessage(message);
        return 0;
    }
};

inline void Pump()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The language text `id` formatted like the sheet formats it.
template <typename... Args>
std::wstring Text(UINT id, Args... args)
{
    return platform::FormatW(LangText(id).c_str(), args...);
}

inline stESTIMATE_DETAILtag Question(int sort, int kind, std::wstring answer, float score)
{
    stESTIMATE_DETAILtag q;
    q.id = 3100 + sort;
    q.estimateId = 31;
    q.sort = sort;
    q.kind = kind;
    q.answer = std::move(answer);
    q.score = score;
    return q;
}

inline stESTIMATE_RESULTtag Result(int sort, std::wstring answer, int wrong, std::wstring grade = L"", int task = 1)
{
    stESTIMATE_RESULTtag r;
    r.sort = sort;
    r.answerText = std::move(answer);
    r.wrong = wrong;
    r.grade = std::move(grade);
    r.task = task;
    return r;
}

// Records every message box and dialog request and answers message boxes with
// `boxAnswer` (dialogs get their cancel answer unless `onDialog` handles them).
class Answers {
public:
    explicit Answers(int boxAnswer = IDYES)
        : m_boxAnswer(boxAnswer),
          m_scope([this](platform::ModalRequest& r) {
              requests.push_back(r);
              if (r.kind == platform::ModalRequest::Kind::MessageBox)
                  return (r.style & MB_TYPEMASK) == MB_YESNO ? m_boxAnswer : IDOK;
              return onDialog ? onDialog(r) : IDCANCEL;
          })
    {
    }
    std::vector<std::wstring> BoxTexts() const
    {
        std::vector<std::wstring> texts;
        for (const auto& r : requests)
            if (r.kind == platform::ModalRequest::Kind::MessageBox)
                texts.push_back(r.text);
        return texts;
    }
    std::vector<platform::ModalRequest> requests;
    std::function<int(platform::ModalRequest&)> onDialog;

private:
    int m_boxAnswer;
    platform::ScopedModalAnswerer m_scope;
};

class SheetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        platform::SetThreadUILanguage(1042);
        platform::SetThreadLocale(1042);
        TheMarkscanApp().InitInstance();
    }

    void SetUp() override
    {
        // Site estimate 31 as the demo server holds it: choice 1-2, short 3, essay 4.
        state.m_brand = FALSE;
        state.m_siteCode = L"demo-academy";
        state.m_info.title = L"1학기 중간 평가 (수학)";
        state.m_info.limitTime = 2;
        state.m_task = 1;
        state.m_questions = {Question(1, ESTIMATE_KIND_CHOICE, L"3", 2), Question(2, ESTIMATE_KIND_CHOICE, L"1", 2),
                             Question(3, ESTIMATE_KIND_SHORT, L"12", 3), Question(4, ESTIMATE_KIND_ESSAY, L"", 10)};
        state.m_notifyWindow = host.GetSafeHwnd();
        host.show();
    }

    void TearDown() override
    {
        platform::SetClockOffset(std::chrono::milliseconds(0));
        platform::SetSteadyOffset(std::chrono::milliseconds(0));
    }

    // Sets the process clock, and the clock that measures how long things ran, to read
    // `seconds` after their epochs, plus 100 ms, now: the time passes on both.
    static void SetClockAt(std::int64_t seconds)
    {
        SetWallClockAt(seconds);
        const auto steady = std::chrono::steady_clock::time_point(std::chrono::seconds(seconds)) +
                            std::chrono::milliseconds(100);
        platform::SetSteadyOffset(
            std::chrono::duration_cast<std::chrono::milliseconds>(steady - std::chrono::steady_clock::now()));
    }
    // Sets the wall clock alone (a clock set by hand): no time passes.
    static void SetWallClockAt(std::int64_t seconds)
    {
        const auto target = std::chrono::system_clock::time_point(std::chrono::seconds(seconds)) +
                            std::chrono::milliseconds(100);
        platform::SetClockOffset(
            std::chrono::duration_cast<std::chrono::milliseconds>(target - std::chrono::system_clock::now()));
    }

    LocalFolders folders;  // where a sheet is kept
    CMarkscanState state;
    HostWindow host;
};

}  // namespace sheet
