// The answer window with hand-made estimates: countdown, confirmation, titles,
// control states, the rows of the three question kinds and grading.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QKeyEvent>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include "markscan/AnswerBackDlg.h"
#include "markscan/AttemptFiles.h"
#include "markscan/GetGradeDlg.h"
#include "markscan/KeptSheets.h"
#include "markscan/OwedRollbacks.h"
#include "markscan/SheetSeal.h"
#include "markscan/tests/SheetFixture.h"
#include "platform/TextCodec.h"

namespace {

using sheet::Answers;
using sheet::Result;
using sheet::Text;

class AnswerSheet : public sheet::SheetTest {
protected:
    // The sheet of the state's attempt; a first start of the attempt unless `again`
    // (the sheet kept before is dropped).
    CAnswerBackDlg& Open(bool again = false)
    {
        dialog.reset();
        if (!again)
            EXPECT_TRUE(markscan::DropKeptSheet(markscan::AttemptOf(state, state.m_task)));
        dialog = std::make_unique<CAnswerBackDlg>(state, &host);
        dialog->Create();
        dialog->setGeometry(0, 0, 340, 640);
        dialog->show();
        sheet::Pump();
        return *dialog;
    }
    std::wstring Caption() { return dialog->SubmitButton().text().toStdWString(); }
    std::wstring Title() { return dialog->TitleLabel().GetWindowText().toStdWString(); }
    CQuestionWnd& Row(std::size_t i) { return *dialog->GetView()->Rows().at(i); }
    std::vector<sheet::Posted> Submits()
    {
        sheet::Pump();
        std::vector<sheet::Posted> submits;
        for (const auto& p : host.posted)
            if (p.message == UM_OMR_SUBMIT)
                submits.push_back(p);
        return submits;
    }

    static void ClickCircle(CQuestionWnd& row, int choice)
    {
        QTest::mouseClick(row.Circles().at(static_cast<std::size_t>(choice - 1)).get(), Qt::LeftButton, {},
                          QPoint(9, 9));
    }
    // The answers kept on this computer for the state's attempt; none when none are.
    markscan::SheetAnswers KeptAnswers() const
    {
        markscan::KeptSheetRecord kept;
        const markscan::KeptSheet read = markscan::ReadKeptSheet(markscan::AttemptOf(state, state.m_task), kept);
        EXPECT_NE(read, markscan::KeptSheet::Unreadable);
        return kept.answers;
    }
    bool RowsOpen()
    {
        for (CQuestionWnd* row : dialog->GetView()->Rows())
            if (row->isEnabled())
                return true;
        return false;
    }

    std::unique_ptr<CAnswerBackDlg> dialog;
};

TEST_F(AnswerSheet, CountsTheTimeDownOnTheSubmitButton)
{
    Answers answers;
    CAnswerBackDlg& sheet = Open();
    EXPECT_EQ(Caption(), L"답안지 제출");
    SetClockAt(1'000'000);
    sheet.CreateQuestions();
    EXPECT_TRUE(sheet.IsCountingDown());
    EXPECT_EQ(Title(), Text(1621, L"1학기 중간 평가 (수학)", 1));

    SetClockAt(1'000'030);  // 90 s of 120 left
    sheet.OnCountdownTick();
    EXPECT_EQ(Caption(), Text(1611, 1, 30));
    EXPECT_EQ(Caption(), L"답안지 제출 (1분 30초 남음)");
    SetClockAt(1'000'061);  // 59 s left
    sheet.OnCountdownTick();
    EXPECT_EQ(Caption(), Text(1612, 59));
    SetClockAt(1'000'120);  // the last second still counts
    platform::SendMessage(sheet.GetSafeHwnd(), WM_TIMER, kCountdownTimer, 0);
    EXPECT_EQ(Caption(), Text(1612, 0));
    EXPECT_TRUE(answers.requests.empty());
    EXPECT_TRUE(Submits().empty());
}

// The submit button's caption shows whole at the widths the sheet gets: the main
// program's side panel (200), the sheet over its window (320) and the host's (340), in
// English and Korean, from the longest countdown caption on; and on a screen of 144 dots
// per inch, where the skin's 9-point font is 18 pixels tall and the countdown no longer
// fits one line of the side panel. The button lies inside the sheet, below the rows, and
// its caption's laid-out text lies inside it.
TEST_F(AnswerSheet, TheSubmitCaptionShowsWholeAtTheSheetsWidths)
{
    Answers answers;
    const struct {
        LANGID language;
        const wchar_t* countdown;  // the caption at 39 min 59 s left
    } languages[] = {{1033, L"Submit answers (39 min 59 s left)"}, {1042, L"답안지 제출 (39분 59초 남음)"}};
    for (const auto& l : languages) {
        platform::SetThreadUILanguage(l.language);
        for (const auto& [width, pixels] : {std::pair{200, 0}, std::pair{320, 0}, std::pair{340, 0}, std::pair{200, 18}}) {
            SCOPED_TRACE(std::to_string(l.language) + " at " + std::to_string(width) + ", font " +
                         std::to_string(pixels));
            state.m_info.limitTime = 40;
            CAnswerBackDlg& sheet = Open();
            if (pixels) {
                QFont font = sheet.SubmitButton().font();
                font.setPixelSize(pixels);
                sheet.SubmitButton().setFont(font);
            }
            dialog->setGeometry(0, 0, width, 640);
            sheet::Pump();
            SetClockAt(3'000'000);
            sheet.CreateQuestions();
            const auto whole = [&](const std::wstring& caption) {
                SCOPED_TRACE(platform::ToUtf8(caption));
                sheet::Pump();
                CGdipButtonStyle& button = sheet.SubmitButton();
                EXPECT_EQ(Caption(), caption);
                EXPECT_TRUE(sheet.rect().contains(button.geometry())) << "the button leaves the sheet";
                EXPECT_LE(sheet.GetView()->mapTo(&sheet, QPoint(0, sheet.GetView()->height())).y(), button.y())
                    << "the rows cover the button";
                const QRect text = QFontMetrics(button.font())
                                       .boundingRect(button.rect(), Qt::AlignCenter | Qt::TextWordWrap,
                                                     QString::fromStdWString(caption));
                EXPECT_TRUE(button.rect().contains(text))
                    << "the caption needs " << text.width() << " x " << text.height() << " of the button's "
                    << button.width() << " x " << button.height();
            };
            whole(Text(1608));
            SetClockAt(3'000'001);
            sheet.OnCountdownTick();
            whole(l.countdown);
            SetClockAt(3'000'000 + 40 * 60 - 59);
            sheet.OnCountdownTick();
            whole(Text(1612, 59));
            dialog.reset();
        }
    }
    platform::SetThreadUILanguage(1042);
}

// The time runs out: the rows close, the member is told and asked; the button stays.
TEST_F(AnswerSheet, EndOfTimeAsksAndPostsUnlessRefused)
{
    for (const int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer);
        ASSERT_TRUE(markscan::DropKeptSheet(markscan::AttemptOf(state, state.m_task)));
        host.posted.clear();
        state.m_info.limitTime = 0;
        state.m_timeOver = 0;
        Answers answers(answer);
        CAnswerBackDlg& sheet = Open();
        SetClockAt(2'000'000);
        sheet.CreateQuestions();
        // An answer on the sheet: on No it is said not to be submitted, and it stays kept.
        ClickCircle(Row(1), 3);
        SetClockAt(2'000'001);  // the first tick
        sheet.OnCountdownTick();
        const std::vector<std::wstring> asked{Text(1610), Text(1613)};
        std::vector<std::wstring> told = asked;
        if (answer == IDNO)
            told.push_back(Text(1920));
        EXPECT_EQ(answers.BoxTexts(), told);
        EXPECT_EQ(KeptAnswers(), (markscan::SheetAnswers{{1, L""}, {2, L"3"}, {3, L""}, {4, L""}}));
        EXPECT_EQ(answers.requests.at(0).style, MB_ICONINFORMATION | MB_TOPMOST);
        EXPECT_EQ(answers.requests.at(1).style, MB_YESNO | MB_ICONQUESTION | MB_TOPMOST);
        EXPECT_FALSE(sheet.IsCountingDown());
        EXPECT_EQ(state.m_timeOver, 1);
        EXPECT_EQ(Caption(), L"답안지 제출");
        EXPECT_TRUE(sheet.SubmitButton().isEnabled());
        for (CQuestionWnd* row : sheet.GetView()->Rows())
            EXPECT_FALSE(row->isEnabled());
        const auto submits = Submits();
        if (answer == IDYES) {
            ASSERT_EQ(submits.size(), 1u);
            EXPECT_EQ(submits[0].wParam, 0u);
            EXPECT_EQ(submits[0].lParam, 0);
        } else {
            EXPECT_TRUE(submits.empty());
        }
        // A new build of the questions gives no time back: the rows stay closed and
        // nothing is asked again.
        SetClockAt(2'000'100);
        state.m_info.limitTime = 2;
        answers.requests.clear();
        sheet.CreateQuestions();
        EXPECT_EQ(state.m_timeOver, 1);
        EXPECT_FALSE(sheet.IsCountingDown());
        EXPECT_FALSE(RowsOpen());
        EXPECT_TRUE(answers.requests.empty());
    }
}

// The time limit is the attempt's: what it ran is kept with the sheet, a start again
// counts down from what is left, the time counted is measured by a clock no setting
// moves, and a sheet whose time ran out comes back closed, offered for submission only.
TEST_F(AnswerSheet, TheTimeLeftSurvivesRestartsAndClockSettings)
{
    bool again = false;
    const auto start = [&] {
        CAnswerBackDlg& sheet = Open(std::exchange(again, true));
        sheet.CreateQuestions();
        return &sheet;
    };
    const auto tick = [&](CAnswerBackDlg* sheet) {
        sheet->OnCountdownTick();
        return Caption();
    };
    // The host is told the time is over (it closes the exam paper too).
    const auto toldOver = [&] {
        sheet::Pump();
        const auto told = std::count_if(host.posted.begin(), host.posted.end(),
                                        [](const sheet::Posted& p) { return p.message == UM_OMR_TIME_OVER; });
        host.posted.clear();
        return told;
    };
    constexpr std::int64_t kBegan = 3'000'000;
    {
        Answers answers;
        SetClockAt(kBegan);
        CAnswerBackDlg* sheet = start();
        ClickCircle(Row(0), 2);
        SetClockAt(kBegan + 47);
        EXPECT_EQ(tick(sheet), Text(1611, 1, 13));
        dialog.reset();  // killed: the sheet is as it was last kept
    }
    {
        // The wall clock set back an hour while the program was down: the time counted
        // is the floor. Moved an hour either way while it runs: the time left is the same.
        Answers answers;
        SetClockAt(kBegan + 47);
        SetWallClockAt(kBegan + 47 - 3600);
        CAnswerBackDlg* sheet = start();
        EXPECT_EQ(answers.BoxTexts(), std::vector<std::wstring>{Text(1921)});
        EXPECT_EQ(tick(sheet), Text(1611, 1, 13));
        for (const std::int64_t shift : {3600, -3600, 7200}) {
            SetWallClockAt(kBegan + 47 + shift);
            EXPECT_EQ(tick(sheet), Text(1611, 1, 13)) << shift;
        }
        dialog.reset();
    }
    {
        // Set an hour ahead while the program was down (as the network puts a clock
        // right after a crash): it takes no time either.
        Answers answers;
        SetClockAt(kBegan + 47);
        SetWallClockAt(kBegan + 47 + 3600);
        CAnswerBackDlg* sheet = start();
        EXPECT_EQ(state.m_timeOver, 0);
        EXPECT_EQ(tick(sheet), Text(1611, 1, 13));
        dialog.reset();
    }
    {
        // Ten seconds down with the clock right: they count.
        Answers answers(IDNO);
        SetClockAt(kBegan + 57);
        CAnswerBackDlg* sheet = start();
        EXPECT_EQ(tick(sheet), Text(1611, 1, 3));
        EXPECT_EQ(toldOver(), 0);
        SetClockAt(kBegan + 121);
        tick(sheet);
        EXPECT_EQ(answers.BoxTexts(), (std::vector<std::wstring>{Text(1921), Text(1610), Text(1613), Text(1920)}));
        EXPECT_EQ(toldOver(), 1);
        dialog.reset();  // a signal after No
    }
    for (const std::int64_t down : {1, 3600}) {
        // Started again after the end, the clock set back or not: read-only, and the
        // first tick offers the submission again.
        SCOPED_TRACE(down);
        Answers answers(IDNO);
        SetClockAt(kBegan + 121 + down);
        SetWallClockAt(kBegan);
        toldOver();  // what the start before was told
        CAnswerBackDlg* sheet = start();
        EXPECT_EQ(state.m_timeOver, 1);
        EXPECT_FALSE(RowsOpen());
        EXPECT_EQ(toldOver(), 1);
        ClickCircle(Row(1), 4);
        EXPECT_EQ(sheet->GetView()->AnswersOnSheet(), (markscan::SheetAnswers{{1, L"2"}, {2, L""}, {3, L""}, {4, L""}}));
        tick(sheet);
        EXPECT_EQ(answers.BoxTexts(), (std::vector<std::wstring>{Text(1921), Text(1610), Text(1613), Text(1920)}));
        EXPECT_TRUE(sheet->SubmitButton().isEnabled());
        EXPECT_EQ(KeptAnswers(), (markscan::SheetAnswers{{1, L"2"}, {2, L""}, {3, L""}, {4, L""}}));
        dialog.reset();
    }
}

// A kept answer is read back no longer than the sheet writes one: a longer one is no
// sheet of ours, said with its file's name and left there, and never laid out.
TEST_F(AnswerSheet, AKeptAnswerLongerThanTheSheetWritesIsRefused)
{
    const markscan::AttemptKey attempt = markscan::AttemptOf(state, state.m_task);
    const std::string path = markscan::KeptSheetPath(attempt);
    for (const std::size_t length : {markscan::kMaxAnswerChars, markscan::kMaxAnswerChars + 1, std::size_t{7} << 20}) {
        SCOPED_TRACE(length);
        const std::wstring answer(length, L'7');
        // As the program keeps it; longer than it keeps, by another hand.
        if (length <= markscan::kMaxAnswerChars) {
            markscan::KeptSheetRecord kept;
            kept.answers = {{3, answer}};
            kept.time = {std::chrono::duration_cast<std::chrono::seconds>(platform::Now().time_since_epoch()).count(), 0,
                             false, markscan::ReadClocks(std::nullopt)};
            ASSERT_TRUE(markscan::KeepSheet(attempt, kept));
        } else {
            ASSERT_TRUE(markscan::AttemptFiles("Sheets").Write(attempt, {L"3", answer}));
        }
        const std::string written = TestFolder::Read(path);
        Answers answers;
        CAnswerBackDlg& sheet = Open(true);
        sheet.CreateQuestions();
        if (length <= markscan::kMaxAnswerChars) {
            EXPECT_EQ(answers.BoxTexts(), std::vector<std::wstring>{Text(1921)});
            EXPECT_EQ(Row(2).AnswerBox()->toPlainText().size(), static_cast<qsizetype>(length));
        } else {
            EXPECT_EQ(answers.BoxTexts(), std::vector<std::wstring>{Text(1930, platform::FromUtf8(path).c_str())});
            EXPECT_TRUE(Row(2).AnswerBox()->toPlainText().isEmpty());
            EXPECT_EQ(TestFolder::Read(path), written) << "the file is left for a person";
        }
        dialog.reset();
    }
}

TEST_F(AnswerSheet, SubmitButtonConfirmsThenPostsTheView)
{
    struct Case {
        int mode;
        int answer;
        UINT question;
        bool posted;
    };
    for (const Case c : {Case{0, IDYES, 1613, true}, Case{0, IDNO, 1613, false}, Case{1, IDYES, 1614, true},
                         Case{1, IDNO, 1614, false}}) {
        SCOPED_TRACE(c.mode * 10 + c.answer);
        host.posted.clear();
        state.m_estimateMode = c.mode;
        state.m_taskResults = {Result(1, L"3", 0), Result(4, L"essay", 1, L"7")};
        Answers answers(c.answer);
        CAnswerBackDlg& sheet = Open();
        sheet.CreateQuestions();
        QTest::mouseClick(&sheet.SubmitButton(), Qt::LeftButton);
        EXPECT_EQ(answers.BoxTexts(), std::vector<std::wstring>{Text(c.question)});
        const auto submits = Submits();
        ASSERT_EQ(submits.size(), c.posted ? 1u : 0u);
        if (c.posted) {
            EXPECT_EQ(submits[0].wParam, 0u);
            EXPECT_EQ(submits[0].lParam, c.mode);
        }
    }
}

TEST_F(AnswerSheet, EnterEscapeAndTitleDragDoNothing)
{
    Answers answers;
    CAnswerBackDlg& sheet = Open();
    sheet.CreateQuestions();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&sheet, &press);
    }
    sheet::Pump();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(answers.requests.empty());
    EXPECT_TRUE(Submits().empty());
    // The sheet does not follow a drag on its title band.
    const QPoint before = sheet.pos();
    QTest::mousePress(&sheet, Qt::LeftButton, Qt::NoModifier, QPoint(100, 12));
    sheet::Pump();
    QTest::mouseMove(&sheet, QPoint(160, 60));
    QTest::mouseRelease(&sheet, Qt::LeftButton, Qt::NoModifier, QPoint(160, 60));
    sheet::Pump();
    EXPECT_EQ(sheet.pos(), before);
}

// A later or submitted task shows the score and starts no timer.
TEST_F(AnswerSheet, LaterOrSubmittedTasksShowTheScore)
{
    struct Case {
        int task;
        int submitted;
        int mode;
        BOOL brand;
    };
    // Task 1 wrong choice, task 1 right choice, short right, essay graded 7.
    state.m_taskResults = {Result(1, L"3", 0), Result(2, L"4", 1), Result(3, L"12", 0), Result(4, L"", 1, L"7")};
    for (const Case c : {Case{2, 0, 0, FALSE}, Case{1, 1, 0, FALSE}, Case{1, 0, 1, FALSE}, Case{2, 0, 0, TRUE}}) {
        SCOPED_TRACE(c.task * 100 + c.submitted * 10 + c.mode);
        state.m_task = c.task;
        state.m_submittedCurTask = c.submitted;
        state.m_estimateMode = c.mode;
        state.m_brand = c.brand;
        CAnswerBackDlg& sheet = Open();
        sheet.CreateQuestions();
        EXPECT_FALSE(sheet.IsCountingDown());
        const std::wstring expected = c.brand ? L"1학기 중간 평가 (수학)\n(12.0 / 17.0)"
                                              : Text(1679, L"1학기 중간 평가 (수학)", c.task, 12.0, 17.0);
        EXPECT_EQ(Title(), expected);
        EXPECT_EQ(sheet.SubmitButton().isEnabled(), !(c.mode == 0 && c.submitted));
    }
    // The brand schema shows the bare title before the first submission.
    state.m_task = 1;
    state.m_submittedCurTask = 0;
    state.m_estimateMode = 0;
    CAnswerBackDlg& sheet = Open();
    sheet.CreateQuestions();
    EXPECT_EQ(Title(), L"1학기 중간 평가 (수학)");
    EXPECT_TRUE(sheet.IsCountingDown());
}

TEST_F(AnswerSheet, RowsAreBuiltOnceWithTheHeightsOfTheirKinds)
{
    for (const int mode : {0, 1}) {
        state.m_estimateMode = mode;
        CAnswerBackDlg& sheet = Open();
        sheet.CreateQuestions();
        sheet.CreateQuestions();
        const auto& rows = sheet.GetView()->Rows();
        ASSERT_EQ(rows.size(), 4u);
        const int shortHeight = mode == 1 ? 160 : 120;
        const int heights[] = {40, 40, shortHeight, 40};
        int top = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i]->y(), top) << i;
            EXPECT_EQ(rows[i]->height(), heights[i]) << i;
            EXPECT_EQ(rows[i]->width(), sheet.GetView()->ScrollArea().viewport()->width()) << i;
            EXPECT_EQ(rows[i]->GetIndex(), static_cast<int>(i));
            top += heights[i];
        }
        EXPECT_EQ(sheet.GetView()->RowsHeight(), 120 + shortHeight);
        EXPECT_EQ(platform::GetDlgCtrlID(rows[0]), static_cast<int>(IDC_QUESTION_ROW));
        // The window closes with its rows.
        sheet.DestroyWindow();
        EXPECT_TRUE(sheet.GetView()->Rows().empty());
    }
}

TEST_F(AnswerSheet, ControlStatesFollowViewTaskAndFlags)
{
    // Task 2 of a student: question 1 was right in task 1, question 2 wrong.
    state.m_task = 2;
    state.m_taskResults = {Result(1, L"3", 0), Result(2, L"4", 1)};
    CAnswerBackDlg& sheet = Open();
    sheet.CreateQuestions();
    EXPECT_FALSE(Row(0).isEnabled());
    EXPECT_TRUE(Row(1).isEnabled());
    EXPECT_TRUE(Row(2).isEnabled());
    EXPECT_TRUE(sheet.SubmitButton().isEnabled());
    state.m_submittedCurTask = 1;
    sheet.UpdateControlStates();
    EXPECT_FALSE(Row(1).isEnabled());
    EXPECT_FALSE(sheet.SubmitButton().isEnabled());

    // The teacher grades essays only.
    state.m_submittedCurTask = 0;
    state.m_estimateMode = 1;
    CAnswerBackDlg& teacher = Open();
    teacher.CreateQuestions();
    EXPECT_FALSE(Row(0).isEnabled());
    EXPECT_FALSE(Row(2).isEnabled());
    EXPECT_TRUE(Row(3).isEnabled());
    EXPECT_FALSE(Row(3).AnswerBox()->isEnabled());
    ASSERT_NE(Row(3).GradeButton(), nullptr);
    EXPECT_TRUE(Row(3).GradeButton()->isEnabled());
    EXPECT_EQ(Row(3).GradeButton()->pos(), QPoint(125, 6));
    EXPECT_EQ(Row(3).GradeButton()->text().toStdWString(), L"채점");
    // The teacher caption comes with a task selection.
    EXPECT_EQ(Caption(), L"답안지 제출");
    teacher.SetTeacherCaption();
    EXPECT_EQ(Caption(), Text(1609));
}

struct CircleLook {
    bool selected;
    COLORREF fill;
    COLORREF text;
};

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr CircleLook kPlain{false, kWhite, kBlack};

TEST_F(AnswerSheet, ChoiceCirclesShowStoredAndCorrectAnswers)
{
    struct Case {
        const wchar_t* name;
        int mode;
        const wchar_t* stored;  // null: no working row
        int wrong;
        CircleLook look[5];
        const wchar_t* collected;
    };
    const CircleLook red{true, kRed, kWhite};
    const CircleLook black{true, kBlack, kWhite};
    const CircleLook blueCorrect{false, kBlue, kWhite};
    // Question 1's correct answer is 3.
    const Case cases[] = {
        {L"wrong 2,4", 0, L"2,4", 1, {kPlain, red, kPlain, red, kPlain}, L"2,4"},
        {L"right 2,4", 0, L"2,4", 0, {kPlain, black, kPlain, black, kPlain}, L"2,4"},
        {L"out of range", 0, L"0,6,x,-2,", 1, {kPlain, kPlain, kPlain, kPlain, kPlain}, L""},
        {L"no row", 0, nullptr, 1, {kPlain, kPlain, kPlain, kPlain, kPlain}, L""},
        {L"teacher, member wrong", 1, L"1", 1, {red, kPlain, blueCorrect, kPlain, kPlain}, L"1"},
        {L"teacher, member right", 1, L"3", 0, {kPlain, kPlain, {true, kBlack, kWhite}, kPlain, kPlain}, L"3"},
        {L"teacher, no answer", 1, nullptr, 1, {kPlain, kPlain, blueCorrect, kPlain, kPlain}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::ToUtf8(c.name));
        state.m_estimateMode = c.mode;
        state.m_taskResults.clear();
        if (c.stored)
            state.m_taskResults.push_back(Result(1, c.stored, c.wrong));
        Open().CreateQuestions();
        const auto& circles = Row(0).Circles();
        ASSERT_EQ(circles.size(), 5u);
        for (std::size_t p = 0; p < 5; ++p) {
            SCOPED_TRACE(p + 1);
            EXPECT_EQ(circles[p]->IsSelected(), c.look[p].selected);
            EXPECT_EQ(circles[p]->GetFillColor(), c.look[p].fill);
            EXPECT_EQ(circles[p]->GetTextColor(), c.look[p].text);
            EXPECT_EQ(circles[p]->geometry(), QRect(53 + 25 * static_cast<int>(p), 8, 18, 18));
        }
        EXPECT_EQ(Row(0).GetChoiceAnswer(), c.collected);
        // The number label is red for a wrong stored answer.
        EXPECT_EQ(Row(0).NumberLabel()->GetWindowText().toStdWString(), Text(1622, 1, 2.0));
    }
}

TEST_F(AnswerSheet, ClickingCirclesTogglesThemAndCollectsTheAnswers)
{
    state.m_taskResults = {Result(3, L"11", 1)};
    CAnswerBackDlg& sheet = Open();
    sheet.CreateQuestions();
    const auto& circles = Row(1).Circles();
    QTest::mouseClick(circles[4].get(), Qt::LeftButton);
    QTest::mouseClick(circles[1].get(), Qt::LeftButton);
    QTest::mouseClick(circles[3].get(), Qt::LeftButton);
    QTest::mouseClick(circles[3].get(), Qt::LeftButton);  // off again
    EXPECT_TRUE(circles[1]->IsSelected());
    EXPECT_EQ(circles[1]->GetFillColor(), kBlack);
    EXPECT_EQ(circles[3]->GetFillColor(), kWhite);
    EXPECT_EQ(Row(1).GetChoiceAnswer(), L"2,5");
    ASSERT_NE(Row(2).AnswerBox(), nullptr);
    EXPECT_EQ(Row(2).AnswerBox()->toPlainText(), QStringLiteral("11"));
    Row(2).AnswerBox()->setPlainText(QString(1500, QLatin1Char('7')));

    sheet.GetView()->CollectAnswers();
    EXPECT_EQ(state.m_questions[0].memberAnswer, L"");
    EXPECT_EQ(state.m_questions[1].memberAnswer, L"2,5");
    EXPECT_EQ(state.m_questions[2].memberAnswer, std::wstring(1023, L'7'));  // a member answer holds 1023
    EXPECT_EQ(state.m_questions[3].memberAnswer, L"");
}

TEST_F(AnswerSheet, ShortAnswerAndEssayRowsOfBothViews)
{
    state.m_taskResults = {Result(3, L"12", 0), Result(4, L"long essay", 1, L"7.5")};
    // Student: the essay shows the grade once there is one, otherwise the score.
    Open().CreateQuestions();
    ASSERT_NE(Row(3).ScoreLabel(), nullptr);
    EXPECT_EQ(Row(3).ScoreLabel()->GetWindowText().toStdWString(), L"7.5점");
    EXPECT_EQ(Row(2).CorrectLabel(), nullptr);
    EXPECT_EQ(Row(2).AnswerBox()->geometry(), QRect(55, 8, Row(2).width() - 20 - 55, 80));
    // Before it is graded it says where it is answered, whole within the row, also in the
    // main program's side panel (200 pixels), where the English hint wraps and the row
    // grows; the rows stay stacked without a gap or an overlap.
    state.m_taskResults = {Result(3, L"12", 0)};
    for (const auto& [language, width] : {std::pair{1042, 340}, std::pair{1042, 200}, std::pair{1033, 200}}) {
        SCOPED_TRACE(std::to_string(language) + " at " + std::to_string(width));
        platform::SetThreadUILanguage(language);
        Open();
        dialog->setGeometry(0, 0, width, 640);
        sheet::Pump();
        dialog->CreateQuestions();
        sheet::Pump();
        CStaticColorEx& label = *Row(3).ScoreLabel();
        EXPECT_EQ(label.GetWindowText().toStdWString(), Text(1623, 10.0) + L"\n" + Text(1929));
        const QRect needed =
            QFontMetrics(label.font()).boundingRect(label.rect(), Qt::TextWordWrap, label.GetWindowText());
        EXPECT_TRUE(label.rect().contains(needed)) << needed.width() << "x" << needed.height();
        EXPECT_TRUE(Row(3).rect().contains(label.geometry()));
        EXPECT_EQ(Row(3).y(), Row(2).geometry().bottom() + 1);
        EXPECT_EQ(dialog->GetView()->RowsHeight(), Row(3).geometry().bottom() + 1);
    }
    platform::SetThreadUILanguage(1042);

    // Teacher: the correct answer under the box, the grade in a box of its own.
    state.m_estimateMode = 1;
    state.m_taskResults = {Result(3, L"13", 1), Result(4, L"long essay", 1, L"7.5")};
    CAnswerBackDlg& sheet = Open();
    sheet.CreateQuestions();
    ASSERT_NE(Row(2).CorrectLabel(), nullptr);
    EXPECT_EQ(Row(2).CorrectLabel()->GetWindowText(), QStringLiteral("(12)"));
    EXPECT_EQ(Row(3).AnswerBox()->toPlainText(), QStringLiteral("7.5"));
    EXPECT_EQ(Row(3).ScoreLabel(), nullptr);
    sheet.GetView()->CollectAnswers();
    EXPECT_EQ(state.m_questions[3].memberAnswer, L"7.5");
}

TEST_F(AnswerSheet, GradingAnEssayUpdatesRowBoxAndTitle)
{
    state.m_estimateMode = 1;
    state.m_taskResults = {Result(1, L"3", 0), Result(4, L"essay", 1, L"")};
    CAnswerBackDlg& sheet = Open();
    sheet.CreateQuestions();
    EXPECT_EQ(Title(), Text(1679, L"1학기 중간 평가 (수학)", 1, 2.0, 12.0));

    // Cancel leaves everything as it was.
    {
        Answers answers;
        QTest::mouseClick(Row(3).GradeButton(), Qt::LeftButton);
        ASSERT_EQ(answers.requests.size(), 1u);
        EXPECT_EQ(answers.requests[0].kind, platform::ModalRequest::Kind::Dialog);
    }
    EXPECT_EQ(state.m_taskResults[1].grade, L"");

    // A refused grade keeps the dialog open; then an accepted one ends it.
    Answers answers;
    answers.onDialog = [](platform::ModalRequest& r) {
        auto* grade = dynamic_cast<CGetGradeDlg*>(r.dialog);
        if (!grade)
            return IDCANCEL;
        EXPECT_EQ(grade->Prompt().text().toStdWString(), Text(1682, 4));
        grade->GradeEdit().setText(QStringLiteral("10.5"));
        grade->OkButton().click();
        EXPECT_TRUE(grade->isVisible());
        grade->GradeEdit().setText(QStringLiteral(" 9.5 "));
        grade->OkButton().click();
        return IDCANCEL;  // not used: the dialog ended itself
    };
    QTest::mouseClick(Row(3).GradeButton(), Qt::LeftButton);
    EXPECT_EQ(answers.BoxTexts(), std::vector<std::wstring>{Text(1709, 10.0)});
    EXPECT_EQ(state.m_taskResults[1].grade, L"9.5");
    EXPECT_EQ(Row(3).AnswerBox()->toPlainText(), QStringLiteral("9.5"));
    EXPECT_EQ(Title(), Text(1679, L"1학기 중간 평가 (수학)", 1, 11.5, 12.0));
}

}  // namespace

// The sheet is kept on this computer as the member answers it, whole at every change:
// a start of the same attempt puts the answers back and says so; a start of another
// attempt (another task, member or test) does not. The teacher's view and a submitted
// task keep nothing, and a kept file that is no sheet is said, not taken.
TEST_F(AnswerSheet, TheSheetIsKeptAsAnsweredAndTheNextStartPutsItBack)
{
    state.m_memberId = L"HANBIT-S02";
    {
        Answers answers;
        CAnswerBackDlg& sheet = Open();
        sheet.CreateQuestions();
        EXPECT_FALSE(markscan::HasAnswer(KeptAnswers())) << "an answer kept before any was given";
        ClickCircle(Row(0), 2);
        ClickCircle(Row(0), 4);
        EXPECT_EQ(KeptAnswers(), (markscan::SheetAnswers{{1, L"2,4"}, {2, L""}, {3, L""}, {4, L""}}));
        QTest::keyClicks(Row(2).AnswerBox(), QStringLiteral("12:3"));
        Row(2).AnswerBox()->insertPlainText(QStringLiteral(" 가"));  // as an input method gives it
        ClickCircle(Row(1), 1);
        EXPECT_TRUE(answers.requests.empty());
        dialog.reset();  // the program ends (a kill leaves the file as it was last written)
    }
    const markscan::SheetAnswers given{{1, L"2,4"}, {2, L"1"}, {3, L"12:3 가"}, {4, L""}};
    EXPECT_EQ(KeptAnswers(), given);

    // The next start of the same attempt.
    {
        Answers answers;
        CAnswerBackDlg& sheet = Open(true);
        sheet.CreateQuestions();
        EXPECT_EQ(answers.BoxTexts(), std::vector<std::wstring>{Text(1921)});
        EXPECT_EQ(sheet.GetView()->AnswersOnSheet(), given);
        EXPECT_TRUE(Row(0).Circles().at(1)->IsSelected());
        EXPECT_EQ(Row(0).Circles().at(1)->GetFillColor(), RGB(0, 0, 0));
        EXPECT_FALSE(Row(0).Circles().at(0)->IsSelected());
        sheet.GetView()->CollectAnswers();
        EXPECT_EQ(state.m_questions.at(2).memberAnswer, L"12:3 가");
        dialog.reset();
    }

    // Other attempts, the teacher's view and a submitted task find nothing to offer.
    const struct {
        const char* name;
        std::function<void(CMarkscanState&)> change;
    } others[] = {
        {"task 2", [](CMarkscanState& s) { s.m_task = 2; }},
        {"another member", [](CMarkscanState& s) { s.m_memberId = L"HANBIT-S03"; }},
        {"another test", [](CMarkscanState& s) { s.m_estimateId = 32; }},
        {"teacher", [](CMarkscanState& s) { s.m_estimateMode = 1; }},
        {"submitted", [](CMarkscanState& s) { s.m_submittedCurTask = 1; }},
    };
    const CMarkscanState original = state;
    for (const auto& other : others) {
        SCOPED_TRACE(other.name);
        other.change(state);
        Answers answers;
        CAnswerBackDlg& sheet = Open(true);
        sheet.CreateQuestions();
        EXPECT_TRUE(answers.requests.empty());
        EXPECT_EQ(sheet.KeepAnswers(), 0);
        dialog.reset();
        state = original;
    }
    EXPECT_EQ(KeptAnswers(), given);

    // A kept file that is no sheet of this attempt's kind: the attempt began, so the
    // timed test comes back closed, said, with nothing taken; the file is left for a person.
    const std::string path = markscan::KeptSheetPath(markscan::AttemptOf(state, state.m_task));
    TestFolder::Write(path, "not a sheet");
    {
        Answers answers(IDNO);
        CAnswerBackDlg& sheet = Open(true);
        sheet.CreateQuestions();
        EXPECT_EQ(answers.BoxTexts(), std::vector<std::wstring>{Text(1930, platform::FromUtf8(path).c_str())});
        EXPECT_EQ(state.m_timeOver, 1);
        EXPECT_FALSE(RowsOpen());
        EXPECT_EQ(TestFolder::Read(path), "not a sheet");
        EXPECT_EQ(sheet.GetView()->AnswersOnSheet(),
                  (markscan::SheetAnswers{{1, L""}, {2, L""}, {3, L""}, {4, L""}}));
        dialog.reset();
    }
}

// What is drawn on the exam paper is an answer: kept with the sheet as it is drawn, so
// that the close asks the question of kept answers and the next start puts it back and
// says so; a page drawn clean again keeps nothing; what is on the paper when the time
// ends is kept, and after it nothing drawn changes what is kept.
TEST_F(AnswerSheet, TheInkOnThePaperIsKeptLikeTheAnswers)
{
    const std::string stroke("\x89PNG stroke", 11);
    {
        Answers answers;
        SetClockAt(3'999'990);  // 10 s before the next start
        CAnswerBackDlg& sheet = Open();
        sheet.CreateQuestions();
        EXPECT_EQ(sheet.KeepAnswers(), 0);
        EXPECT_EQ(sheet.KeepPaperInk(0, stroke), 1);
        EXPECT_EQ(sheet.KeepPaperInk(2, "page 3"), 1);
        EXPECT_EQ(sheet.KeepPaperInk(2, ""), 1);
        EXPECT_EQ(sheet.KeepAnswers(), 1) << "no kept answers for the close to tell of";
        EXPECT_TRUE(answers.requests.empty());
        dialog.reset();
    }
    {
        Answers answers(IDNO);
        SetClockAt(4'000'000);
        CAnswerBackDlg& sheet = Open(true);
        sheet.CreateQuestions();
        EXPECT_EQ(answers.BoxTexts(), std::vector<std::wstring>{Text(1921)});
        EXPECT_EQ(sheet.PaperInk(), (markscan::PaperInk{{0, stroke}}));
        // The host hears of the time's end before the sheet closes: the ink on the paper
        // then (a stroke whose keep had not come yet) is still taken.
        int lastTaken = -1;
        host.onMessage = [&](UINT message) {
            if (message == UM_OMR_TIME_OVER)
                lastTaken = sheet.KeepPaperInk(1, "last stroke");
        };
        SetClockAt(4'000'121);
        sheet.OnCountdownTick();
        host.onMessage = nullptr;
        EXPECT_EQ(lastTaken, 1);
        EXPECT_EQ(sheet.KeepPaperInk(0, "after the time"), 0);
        EXPECT_EQ(sheet.KeepPaperInk(1, "after the time"), 0);
        dialog.reset();
    }
    markscan::KeptSheetRecord kept;
    ASSERT_EQ(markscan::ReadKeptSheet(markscan::AttemptOf(state, state.m_task), kept), markscan::KeptSheet::Found);
    EXPECT_EQ(kept.ink, (markscan::PaperInk{{0, stroke}, {1, "last stroke"}}));
    EXPECT_TRUE(kept.time.over);
}

// A sheet kept at an earlier start is written over only once it was read back: a signal
// while the paper is still fetched asks a sheet without its rows' answers to keep itself.
TEST_F(AnswerSheet, AKeptSheetIsNotWrittenOverBeforeItWasReadBack)
{
    const std::string path = markscan::KeptSheetPath(markscan::AttemptOf(state, state.m_task));
    {
        Answers answers;
        SetClockAt(5'000'000);
        CAnswerBackDlg& sheet = Open();
        sheet.CreateQuestions();
        ClickCircle(Row(0), 2);
        ASSERT_EQ(KeptAnswers().size(), 4u);
        dialog.reset();
    }
    const std::string kept = TestFolder::Read(path);
    Answers answers;
    CAnswerBackDlg& sheet = Open(true);
    EXPECT_EQ(sheet.KeepAnswers(), 0);
    EXPECT_EQ(TestFolder::Read(path), kept);
    sheet.CreateQuestions();
    EXPECT_EQ(answers.BoxTexts(), std::vector<std::wstring>{Text(1921)});
    EXPECT_EQ(KeptAnswers(), (markscan::SheetAnswers{{1, L"2"}, {2, L""}, {3, L""}, {4, L""}}));
}

// A kept sheet is checked against what the program wrote: each answer, the time and each
// page's ink carry a seal made with a key kept apart from the sheets. A sheet of a timed
// attempt whose time ran out, edited by hand before the next start, comes back closed
// whatever was done to it, says so, and holds only the answers whose seal matches: an
// answer changed by hand is not on the sheet, so it is never submitted as the student's.
TEST_F(AnswerSheet, AKeptSheetEditedByHandComesBackClosedWithWhatItCanTrust)
{
    const markscan::AttemptKey attempt = markscan::AttemptOf(state, state.m_task);
    const std::string path = markscan::KeptSheetPath(attempt);
    const auto fieldsOf = [&] {
        std::vector<std::wstring> fields;
        EXPECT_EQ(markscan::AttemptFiles("Sheets").Fields(attempt, fields), markscan::AttemptFiles::Read::Found);
        return fields;
    };
    // The value after the field `name`, changed.
    const auto set = [](std::vector<std::wstring> fields, const std::wstring& name, const std::wstring& value) {
        const auto at = std::find(fields.begin(), fields.end(), name);
        EXPECT_NE(at, fields.end()) << platform::ToUtf8(name);
        if (at != fields.end())
            *(at + 1) = value;
        return fields;
    };
    {
        // Question 1 answered 2; the time ran out, not submitted (No), then killed.
        Answers answers(IDNO);
        SetClockAt(6'000'000);
        CAnswerBackDlg& sheet = Open();
        sheet.CreateQuestions();
        ClickCircle(Row(0), 2);
        EXPECT_EQ(sheet.KeepPaperInk(0, "\x89PNG stroke"), 1);
        SetClockAt(6'000'121);
        sheet.OnCountdownTick();
        dialog.reset();
    }
    const std::vector<std::wstring> fields = fieldsOf();
    const std::string bytes = TestFolder::Read(path);
    const std::wstring later = std::to_wstring(std::chrono::duration_cast<std::chrono::seconds>(
                                                   platform::Now().time_since_epoch()).count());
    const markscan::SheetAnswers kept{{1, L"2"}, {2, L""}, {3, L""}, {4, L""}};
    const markscan::SheetAnswers none{{1, L""}, {2, L""}, {3, L""}, {4, L""}};
    // The time's fields with the seal after them taken out.
    std::vector<std::wstring> untimed;
    for (std::size_t i = 0; i < fields.size(); i += 2) {
        if (fields[i] == L"began") {
            while (fields[i] != L"seal")
                i += 2;
            continue;
        }
        untimed.insert(untimed.end(), {fields[i], fields[i + 1]});
    }
    // Answer 1 with its seal taken out: each seal vouches for its own group only.
    std::vector<std::wstring> unanswered;
    for (std::size_t i = 0; i < fields.size(); i += 2) {
        if (fields[i] == L"1") {
            i += 2;  // and its seal
            continue;
        }
        unanswered.insert(unanswered.end(), {fields[i], fields[i + 1]});
    }
    // The same sheet (its answer, its time, its ink) kept for another test with this
    // account's key.
    markscan::AttemptKey otherTest = attempt;
    otherTest.estimateId += 1;
    markscan::KeptSheetRecord same;
    ASSERT_EQ(markscan::ReadKeptSheet(attempt, same), markscan::KeptSheet::Found);
    ASSERT_TRUE(same.whole);
    ASSERT_TRUE(markscan::KeepSheet(otherTest, same));
    std::vector<std::wstring> otherFields;
    ASSERT_EQ(markscan::AttemptFiles("Sheets").Fields(otherTest, otherFields), markscan::AttemptFiles::Read::Found);
    const std::string otherBytes = TestFolder::Read(markscan::KeptSheetPath(otherTest));
    const struct {
        const char* name;
        std::function<void()> edit;
        markscan::SheetAnswers onSheet;
        bool inkBack;  // the page's ink, whole as kept, back on the paper
    } cases[] = {
        {"the time's fields removed", [&] { markscan::AttemptFiles("Sheets").Write(attempt, untimed); }, kept, true},
        {"began set to now",
         [&] { markscan::AttemptFiles("Sheets").Write(attempt, set(set(fields, L"began", later), L"over", L"0")); },
         kept, true},
        {"began in the future",
         [&] { markscan::AttemptFiles("Sheets").Write(attempt, set(fields, L"began", later + L"0")); }, kept, true},
        {"ran set back", [&] { markscan::AttemptFiles("Sheets").Write(attempt, set(fields, L"ran", L"3")); }, kept,
         true},
        {"answer 1 changed to 3", [&] { markscan::AttemptFiles("Sheets").Write(attempt, set(fields, L"1", L"3")); },
         none, true},
        {"answer 1 taken out with its seal", [&] { markscan::AttemptFiles("Sheets").Write(attempt, unanswered); },
         none, true},
        {"the page's ink replaced",
         [&] { markscan::AttemptFiles("Sheets").Write(attempt, set(fields, L"ink:0", L"89504e47")); }, kept, false},
        // The seals cover the attempt: another test's groups under this attempt's name
        // are not this attempt's, even where every value is the same.
        {"another test's sheet named as this attempt's",
         [&] { markscan::AttemptFiles("Sheets").Write(attempt, otherFields); }, none, false},
        // A file at this attempt's name that names another attempt was put there.
        {"another test's sheet at this attempt's name", [&] { TestFolder::Write(path, otherBytes); }, none, false},
        {"cut short", [&] { TestFolder::Write(path, bytes.substr(0, bytes.size() / 2)); }, none, false},
        {"a byte appended", [&] { TestFolder::Write(path, bytes + "\n"); }, none, false},
        {"the key gone",
         [&] {
             TestFolder::Write(path, bytes);
             std::filesystem::remove(markscan::SheetSeal::KeyPath());
         },
         none, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.edit();
        Answers answers(IDNO);
        SetClockAt(6'000'200);
        CAnswerBackDlg& sheet = Open(true);
        sheet.CreateQuestions();
        ASSERT_FALSE(answers.BoxTexts().empty());
        EXPECT_EQ(answers.BoxTexts().front(), Text(1930, platform::FromUtf8(path).c_str()));
        EXPECT_EQ(state.m_timeOver, 1);
        EXPECT_FALSE(RowsOpen());
        EXPECT_EQ(sheet.GetView()->AnswersOnSheet(), c.onSheet);
        const markscan::PaperInk ink = c.inkBack ? markscan::PaperInk{{0, "\x89PNG stroke"}} : markscan::PaperInk{};
        EXPECT_EQ(sheet.PaperInk(), ink);
        dialog.reset();
    }
}

// The key is this account's own: one that a restore or a copy left open to others is
// still the key that sealed the sheets, so it is made private again and vouches for them
// (the answers come back, the time goes on, nothing is closed), between two starts and
// before the first alike. A key that cannot be used (another size, no plain file, a link)
// seals nothing: a sheet kept before is said as one that cannot be checked, naming it
// and the key, left as it is and not taken for an edit (the test stays open); an answer
// that cannot be kept names the key, not the sheet.
TEST_F(AnswerSheet, AKeyOpenToOthersIsMadePrivateAndAnUnusableOneIsNamedNotTakenForAnEdit)
{
    const std::string key = markscan::SheetSeal::KeyPath();
    const markscan::AttemptKey attempt = markscan::AttemptOf(state, state.m_task);
    const std::string path = markscan::KeptSheetPath(attempt);
    const auto mode = [](const std::string& file) {
        struct stat info{};
        EXPECT_EQ(::lstat(file.c_str(), &info), 0);
        return info.st_mode & 07777;
    };
    const markscan::SheetAnswers given{{1, L"2"}, {2, L""}, {3, L""}, {4, L""}};

    // Widened before the first start: the answers are kept with it.
    ASSERT_TRUE(markscan::SheetSeal::Load().has_value());
    ASSERT_EQ(::chmod(key.c_str(), 0644), 0);
    {
        Answers answers;
        SetClockAt(7'000'000);
        CAnswerBackDlg& sheet = Open();
        sheet.CreateQuestions();
        ClickCircle(Row(0), 2);
        EXPECT_TRUE(answers.BoxTexts().empty());
        EXPECT_EQ(KeptAnswers(), given);
        EXPECT_EQ(mode(key), 0600u);
        dialog.reset();
    }
    // Widened between two starts: the answers come back and the time goes on.
    ASSERT_EQ(::chmod(key.c_str(), 0644), 0);
    {
        Answers answers;
        SetClockAt(7'000'010);
        CAnswerBackDlg& sheet = Open(true);
        sheet.CreateQuestions();
        EXPECT_EQ(answers.BoxTexts(), std::vector<std::wstring>{Text(1921)});
        EXPECT_EQ(sheet.GetView()->AnswersOnSheet(), given);
        EXPECT_EQ(state.m_timeOver, 0);
        EXPECT_TRUE(RowsOpen());
        EXPECT_EQ(mode(key), 0600u);
        dialog.reset();
    }
    const std::string kept = TestFolder::Read(path);
    const std::string keyBytes = TestFolder::Read(key);
    const struct {
        const char* name;
        std::function<void()> spoil;
    } unusable[] = {
        {"a key of another size", [&] { TestFolder::Write(key, keyBytes + "x"); }},
        {"a FIFO at the key's name", [&] { ASSERT_EQ(::mkfifo(key.c_str(), 0600), 0); }},
        {"a link at the key's name",
         [&] {
             TestFolder::Write(key + ".real", keyBytes);
             ASSERT_EQ(::symlink((key + ".real").c_str(), key.c_str()), 0);
         }},
    };
    const std::wstring keyWide = platform::FromUtf8(key);
    for (const auto& c : unusable) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(key);
        c.spoil();
        Answers answers;
        SetClockAt(7'000'020);
        CAnswerBackDlg& sheet = Open(true);
        sheet.CreateQuestions();
        EXPECT_EQ(answers.BoxTexts(),
                  std::vector<std::wstring>{Text(1934, platform::FromUtf8(path).c_str(), keyWide.c_str())});
        EXPECT_EQ(state.m_timeOver, 0);
        EXPECT_TRUE(RowsOpen());
        EXPECT_EQ(TestFolder::Read(path), kept);
        ClickCircle(Row(1), 3);
        EXPECT_EQ(answers.BoxTexts(), (std::vector<std::wstring>{Text(1934, platform::FromUtf8(path).c_str(), keyWide.c_str()),
                                                                  Text(1935, keyWide.c_str())}));
        EXPECT_EQ(TestFolder::Read(path), kept);
        dialog.reset();
        std::filesystem::remove(key + ".real");
    }
    // The key back: the sheet kept before is whole again.
    std::filesystem::remove(key);
    TestFolder::Write(key, keyBytes);
    ASSERT_EQ(::chmod(key.c_str(), 0600), 0);
    EXPECT_EQ(KeptAnswers(), given);
}

// No file the exam reads at its start can hold it: a FIFO at the kept sheet's name or at
// the attempt's rollback mark is refused at once (the sheet said as not as it was kept,
// the mark taken as owed, which keeps the attempt's rows), never waited on.
TEST_F(AnswerSheet, AFifoAtAKeptFilesNameIsRefusedAtOnce)
{
    const markscan::AttemptKey attempt = markscan::AttemptOf(state, state.m_task);
    const std::string path = markscan::KeptSheetPath(attempt);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    {
        Answers answers(IDNO);
        SetClockAt(8'000'000);
        CAnswerBackDlg& sheet = Open(true);
        sheet.CreateQuestions();
        EXPECT_EQ(answers.BoxTexts(), std::vector<std::wstring>{Text(1930, platform::FromUtf8(path).c_str())});
        dialog.reset();
    }
    std::filesystem::remove(path);
    const std::string mark = markscan::AttemptFiles("Rollbacks").PathOf(attempt);
    std::filesystem::create_directories(std::filesystem::path(mark).parent_path());
    ASSERT_EQ(::mkfifo(mark.c_str(), 0600), 0);
    EXPECT_TRUE(markscan::IsRollbackOwed(attempt));
    std::filesystem::remove(mark);
    EXPECT_FALSE(markscan::IsRollbackOwed(attempt));
}
