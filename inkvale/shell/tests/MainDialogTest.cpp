// The main program in this process against the classroom test server: start-up with
// the server clock, the title bar, the close question and the end of the run, size
// changes, the drag band and the recording time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QTest>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "inkvale/record/KeptHandIns.h"
#include "inkvale/record/Tapewright.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/shell/SwitchLine.h"
#include "inkvale/shell/tests/InkvaleRun.h"
#include "media/eyeglen/Eyeglen.h"
#include "media/stowkeep/Stowkeep.h"
#include "platform/NamedMutex.h"
#include "platform/TextCodec.h"
#include "platform/Clock.h"
#include "platform/ui/ModalService.h"
#include "testing/LoopbackPeer.h"
#include "testing/MediaProbe.h"
#include "testing/RecordingRig.h"
#include "testing/ReviewPictures.h"
#include "testing/ShortSessionPauses.h"
#include "uikit/Language.h"

namespace fs = std::filesystem;

namespace {

ClassroomServer& Server() { return ClassroomServer::Shared(); }

// A recorder the test drives: whether it records or pauses, and how often it was stopped.
class ScriptedRecorder final : public IRecorderControl {
public:
    bool IsRecording() const override { return recording; }
    bool IsPaused() const override { return paused; }
    bool StopRecording() override
    {
        ++stops;
        recording = paused = false;
        return !fails;
    }
    bool Failed() const override { return fails && recording; }
    std::wstring LastStopLoss() const override { return loss; }
    bool recording = false;
    std::wstring loss;  // what the stop lost, as the recorder words it
    bool paused = false;
    bool fails = false;  // the recording fails part-way: its stop answers false
    int stops = 0;
};

ScriptedRecorder& UseScriptedRecorder(ShellContext& context)
{
    auto recorder = std::make_unique<ScriptedRecorder>();
    ScriptedRecorder& kept = *recorder;
    context.SetRecorder(std::move(recorder));
    return kept;
}

QString ToolTipOf(CGdipButtonStyle* button) { return button->GetToolTip()->TextAt(QPoint(1, 1)); }

class MainDialogTest : public ::testing::Test {
protected:
    void SetUp() override { Server().Clear(); }
};

TEST_F(MainDialogTest, StartsWithItsTitleBarAndTheServerClock)
{
    Server().Reply("177", 2, "2031\x01" "4\x01" "5\x01" "6\x01" "7\x01" "8\x01\x02");
    InkvaleRun run(TutorSwitches(Server().Port()));
    ASSERT_TRUE(run.Started());
    CInkvaleDlg* dlg = run.Dialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Inkvale"));
    EXPECT_TRUE(dlg->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dlg->geometry(), QGuiApplication::primaryScreen()->geometry());
    EXPECT_EQ(Server().Count("177"), 1);

    // The clock shows the server's time once its timer has run.
    ASSERT_TRUE(inktest::WaitFor([&] { return !dlg->ServerClockText().GetWindowText().isEmpty(); }));
    EXPECT_TRUE(dlg->ServerClockText().GetWindowText().startsWith(QStringLiteral("2031-04-05 AM 06:07:")))
        << dlg->ServerClockText().GetWindowText().toStdString();
    EXPECT_EQ(dlg->RecordTimeText().GetWindowText(), QStringLiteral("00:00:00"));

    // 16 of the 18 buttons have windows; the support buttons are hidden.
    struct Expected {
        int id;
        bool window, visible, enabled;
    };
    const Expected buttons[] = {
        {4295, true, true, true},    {4296, true, true, true},    {4297, true, true, true},
        {4298, true, true, true},    {4299, true, true, false},   {4300, true, true, false},
        {4301, true, true, true},    {4302, true, true, false},   {4303, true, true, false},
        {4304, true, true, false},   {4305, true, true, true},    {4306, true, true, true},
        {4307, true, false, true},   {4308, false, false, false}, {4309, true, false, true},
        {4310, true, false, true},   {4311, true, false, true},   {4312, false, false, false},
    };
    for (const Expected& e : buttons) {
        CGdipButtonStyle* button = dlg->GetTitleButton(e.id);
        ASSERT_NE(button, nullptr) << e.id;
        EXPECT_EQ(button->IsWindowCreated(), e.window) << e.id;
        if (!e.window)
            continue;
        EXPECT_EQ(button->isVisibleTo(dlg), e.visible) << e.id;
        EXPECT_EQ(button->isEnabled(), e.enabled) << e.id;
        EXPECT_EQ(platform::GetDlgItem(dlg, e.id), button) << e.id;
    }
    EXPECT_EQ(dlg->GetTitleButton(4313), nullptr);
    EXPECT_EQ(dlg->GetTitleButton(4298)->pos(), QPoint(dlg->width() - 25, 9));
    EXPECT_EQ(ToolTipOf(dlg->GetTitleButton(4297)), LangQString(291));
    EXPECT_EQ(dlg->GetTitleButton(4295)->text(), LangQString(289));

    // The updater sees the running program by its lock.
    EXPECT_TRUE(platform::NamedMutexExists(kInkvaleInstanceLock));

    EXPECT_TRUE(SaveForReview(dlg->grab(), "inkvale-main-window.png"));
}

TEST_F(MainDialogTest, AFailedServerTimeQueryShowsTheLocalTime)
{
    Server().FailNth("177", 1);
    const std::time_t before = std::time(nullptr);
    InkvaleRun run(TutorSwitches(Server().Port()));
    const std::time_t after = std::time(nullptr);
    ASSERT_NE(run.Dialog(), nullptr);
    EXPECT_EQ(Server().Count("177"), 1);
    const std::time_t shown = run.Dialog()->ServerClock().Now();
    EXPECT_GE(shown, before);
    EXPECT_LE(shown, after + 1);
}

// The task named by the switches shows in the title.
TEST_F(MainDialogTest, TheTitleNamesTheTask)
{
    SelectUILanguage(1033, UILanguageId());
    struct Case {
        std::vector<std::wstring> switches;
        QString title;
    };
    const Case cases[] = {
        {{}, QStringLiteral("Class")},
        {{L"/EAD:7", L"/EID:3"}, QStringLiteral("Class(Exam)")},
        {{L"/MQN:5"}, QStringLiteral("Class(Question)")},
        {{L"/XSK:site", L"/MQN:5"}, QStringLiteral("Class(Question)")},
        {{L"/XSK:site", L"/EAD:7", L"/ECD:2"}, QStringLiteral("Class(Lecture)")},
        {{L"/EAD:7"}, QStringLiteral("Class")},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> args{L"Inkvale", L"/CAP:Class"};
        args.insert(args.end(), c.switches.begin(), c.switches.end());
        CClientConfig config;
        ParseCommandLine(config, args);
        EXPECT_EQ(QString::fromStdWString(MainDialogTitle(config)), c.title) << c.title.toStdString();
    }
}

// Closing answered with OK saves, stops the recording through the stop button's own
// path (a tutor's recording goes to its hand-in, as after the stop button: the scripted
// recorder leaves no file, so the person is told so without a question) and ends the
// run: the dialog logs its five shutdown steps in order and removes the shared temporary
// folder.
TEST_F(MainDialogTest, CloseAnsweredOkEndsTheRunInOrder)
{
    InkvaleRun run(TutorSwitches(Server().Port()));
    ASSERT_NE(run.Dialog(), nullptr);
    ScriptedRecorder& recorder = UseScriptedRecorder(run.Context());
    recorder.recording = true;
    const fs::path shared = run.Folders().Local() / "VARSK_ZEPHA";
    fs::create_directories(shared / "board");
    TestFolder::Write(shared / "board" / "page.jpg", "jpeg");

    std::vector<platform::ModalRequest> asked;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        asked.push_back(request);
        return asked.size() == 1 ? IDOK : IDNO;
    });
    StderrCapture console;
    QTest::mouseClick(run.Dialog()->GetTitleButton(4298), Qt::LeftButton);
    ASSERT_TRUE(inktest::WaitFor([&] { return !run.Running(); }));
    const std::string log = console.Stop();

    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].kind, platform::ModalRequest::Kind::MessageBox);
    EXPECT_EQ(asked[0].text, LangText(467));
    EXPECT_EQ(asked[0].caption, L"Inkvale");
    EXPECT_EQ(asked[0].style, MB_OKCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(asked[1].text, LangText(1588));  // the hand-in the stop button starts
    EXPECT_EQ(asked[1].style, MB_ICONINFORMATION | MB_TOPMOST);
    EXPECT_EQ(recorder.stops, 1);
    EXPECT_EQ(run.Dialog(), nullptr);
    EXPECT_EQ(run.Context().mainDlg, nullptr);
    EXPECT_FALSE(fs::exists(shared));
    std::size_t at = 0;
    for (int step = 1; step <= 5; ++step) {
        const std::string line = "CInkvaleDlg::OnDestroy => " + std::to_string(step) + "\n";
        const std::size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << log;
        at = found + line.size();
    }
}

// A run that was killed left a copy on its way to the server and a question's picture
// in the person's own temporary folder: the next start removes them before anything
// else, and the common data folder, which every account reads, is left as it was.
TEST_F(MainDialogTest, AStartClearsTheCopiesAKilledRunLeft)
{
    fs::path left;
    fs::path common;
    InkvaleRun run(TutorSwitches(Server().Port()), [&](const PrivateFolders& folders) {
        left = folders.Local() / "VARSK_ZEPHA";
        common = folders.Common() / "VARSK_ZEPHA";
        for (const fs::path& file : {left / "TempUpload" / "Kim(stu01)-13.mp4", left / "Images" / "temp_1234.jpg",
                                     common / "TempUpload" / "another account's.mp4"}) {
            fs::create_directories(file.parent_path());
            TestFolder::Write(file, "left");
        }
    });
    ASSERT_NE(run.Dialog(), nullptr);
    EXPECT_FALSE(fs::exists(left / "TempUpload" / "Kim(stu01)-13.mp4"));
    EXPECT_FALSE(fs::exists(left / "Images" / "temp_1234.jpg"));
    EXPECT_TRUE(fs::exists(common / "TempUpload" / "another account's.mp4"));
}

// A stop whose recording lacks something (its sound stopped for a while, the disk
// dropped a stretch) tells the person what, in the recorder's words, and the recording
// goes on to its hand-in as any other; one that failed says what failed instead of the
// general words.
TEST_F(MainDialogTest, AStopTellsWhatTheRecordingLacks)
{
    const std::wstring lost = L"The recording has no sound from 00:00:10 for 5 s.";
    const struct {
        bool fails;
        std::vector<std::wstring> told;
    } cases[] = {
        {false, {lost, LangText(1588)}},  // then the hand-in the stop button starts
        {true, {lost}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fails ? "failed" : "finished");
        InkvaleRun run(TutorSwitches(Server().Port()));
        CInkvaleDlg* dlg = run.Dialog();
        ASSERT_NE(dlg, nullptr);
        ScriptedRecorder& recorder = UseScriptedRecorder(run.Context());
        recorder.recording = true;
        recorder.fails = c.fails;
        recorder.loss = lost;
        std::vector<std::wstring> asked;
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
            asked.push_back(request.text);
            return IDNO;
        });
        dlg->OnTitleButton(ID_TITLE_STOP);
        EXPECT_EQ(recorder.stops, 1);
        EXPECT_EQ(asked, c.told);
        EXPECT_TRUE(dlg->GetTitleButton(ID_TITLE_RECORD)->isEnabled());
    }
}

TEST_F(MainDialogTest, CloseAnsweredCancelKeepsRunning)
{
    InkvaleRun run(TutorSwitches(Server().Port()));
    ASSERT_NE(run.Dialog(), nullptr);
    ScriptedRecorder& recorder = UseScriptedRecorder(run.Context());
    recorder.recording = true;
    int asked = 0;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest&) {
        ++asked;
        return IDCANCEL;
    });
    run.Dialog()->OnTitleButton(4298);
    ASSERT_TRUE(inktest::WaitFor([&] { return asked == 1; }));
    inktest::DeliverPosted();
    EXPECT_TRUE(run.Running());
    ASSERT_NE(run.Dialog(), nullptr);
    EXPECT_TRUE(run.Dialog()->isVisible());
    EXPECT_TRUE(recorder.recording);
    EXPECT_EQ(recorder.stops, 0);
}

// After a size change the close button stays 25 px from the right edge and the clock
// in the bottom-right corner; maximising and restoring returns to the size.
TEST_F(MainDialogTest, ControlsFollowTheSizeAndMaximiseRestores)
{
    InkvaleRun run(TutorSwitches(Server().Port()));
    CInkvaleDlg* dlg = run.Dialog();
    ASSERT_NE(dlg, nullptr);
    dlg->resize(1300, 900);
    CGdipButtonStyle* close = dlg->GetTitleButton(4298);
    ASSERT_TRUE(inktest::WaitFor([&] { return close->pos() == QPoint(1300 - 25, 9); }));
    // The clock keeps its row's right and bottom edges; it is at least the row's width.
    const QRect clock = dlg->ServerClockText().geometry();
    EXPECT_EQ(clock.x() + clock.width(), 1300 - 9);
    EXPECT_EQ(clock.y(), 900 - 27);
    EXPECT_EQ(clock.height(), 19);
    EXPECT_GE(clock.width(), 191);
    EXPECT_EQ(dlg->RecordTimeText().geometry(), QRect(130, 45, 50, 13));
    EXPECT_EQ(dlg->GetTitleButton(4296)->pos(), QPoint(1300 - 59, 9));

    CGdipButtonStyle* maximise = dlg->GetTitleButton(4297);
    dlg->OnTitleButton(4297);
    ASSERT_TRUE(inktest::WaitFor([&] { return dlg->isMaximized() && ToolTipOf(maximise) == LangQString(292); }));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(inktest::WaitFor([&] { return dlg->size() == available.size(); }));
    EXPECT_EQ(close->pos(), QPoint(available.width() - 25, 9));
    dlg->OnTitleButton(4297);
    ASSERT_TRUE(inktest::WaitFor([&] { return !dlg->isMaximized() && dlg->size() == QSize(1300, 900); }));
    EXPECT_EQ(ToolTipOf(maximise), LangQString(291));
    EXPECT_EQ(close->pos(), QPoint(1300 - 25, 9));

    dlg->OnTitleButton(4296);
    EXPECT_TRUE(inktest::WaitFor([&] { return dlg->isMinimized(); }));
}

// On a screen 1024 or 1600 px wide the server clock shows its text whole on every day of
// the week, in the morning and in the afternoon.
TEST_F(MainDialogTest, TheServerClockShowsItsWholeTextOnEveryDay)
{
    InkvaleRun run(TutorSwitches(Server().Port()));
    CInkvaleDlg* dlg = run.Dialog();
    ASSERT_NE(dlg, nullptr);
    for (const auto& screen : {QSize(1024, 768), QSize(1600, 1000)}) {
        const int width = screen.width();
        dlg->resize(screen);
        CStaticColorEx& clock = dlg->ServerClockText();
        ASSERT_TRUE(inktest::WaitFor([&] { return clock.geometry().x() + clock.width() == width - 9; })) << width;
        EXPECT_GT(clock.geometry().x(), 230) << "right of the status strip's start";
        const QFontMetrics metrics(clock.font());
        for (WORD day = 0; day < 7; ++day) {
            for (const WORD hour : {4, 16}) {
                // 13 December 2026 is a Sunday.
                dlg->ServerClock().Start(SYSTEMTIME{2026, 12, day, static_cast<WORD>(13 + day), hour, 43, 18, 0});
                dlg->OnTitleBarTimer(kServerClockTimer);
                const QString text = clock.GetWindowText();
                EXPECT_TRUE(text.startsWith(QStringLiteral("2026-12-%1").arg(13 + day))) << text.toStdString();
                EXPECT_LE(metrics.horizontalAdvance(text), clock.width()) << width << ": " << text.toStdString();
            }
        }
    }
}

// A press in the top band drags the window, one pixel lower it does not, and nothing
// drags it while a recording runs or is paused.
TEST_F(MainDialogTest, TheTopBandDragsTheWindowUnlessARecordingRuns)
{
    InkvaleRun run(TutorSwitches(Server().Port()));
    CInkvaleDlg* dlg = run.Dialog();
    ASSERT_NE(dlg, nullptr);
    ScriptedRecorder& recorder = UseScriptedRecorder(run.Context());
    struct Case {
        int y;
        bool recording, paused, drags;
    };
    const Case cases[] = {
        {32, false, false, true}, {33, false, false, false}, {10, false, false, true},
        {32, true, false, false}, {32, true, true, false},
    };
    const QPoint delta(40, 30);
    for (const Case& c : cases) {
        recorder.recording = c.recording;
        recorder.paused = c.paused;
        const QPoint start = dlg->pos();
        const QPoint at(dlg->width() / 2 + 50, c.y);
        const QPoint global = dlg->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(global), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(dlg, &press);
        inktest::DeliverPosted();
        QMouseEvent move(QEvent::MouseMove, QPointF(at + delta), QPointF(global + delta), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dlg, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at + delta), QPointF(global + delta),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(dlg, &release);
        inktest::DeliverPosted();
        EXPECT_EQ(dlg->pos(), c.drags ? start + delta : start) << "y " << c.y << " recording " << c.recording;
    }
}

// The recording time counts a second per tick only while a recording runs unpaused.
TEST_F(MainDialogTest, TheRecordingTimeCountsOnlyWhileRecording)
{
    InkvaleRun run(TutorSwitches(Server().Port()));
    CInkvaleDlg* dlg = run.Dialog();
    ASSERT_NE(dlg, nullptr);
    ScriptedRecorder& recorder = UseScriptedRecorder(run.Context());
    struct Step {
        bool recording, paused;
        const char* shown;
    };
    const Step steps[] = {
        {false, false, "00:00:00"}, {true, false, "00:00:01"}, {true, false, "00:00:02"},
        {true, true, "00:00:02"},   {true, false, "00:00:03"}, {false, false, "00:00:03"},
    };
    for (const Step& s : steps) {
        recorder.recording = s.recording;
        recorder.paused = s.paused;
        dlg->OnTitleBarTimer(kRecordTimeTimer);
        EXPECT_EQ(dlg->RecordTimeText().GetWindowText().toStdString(), s.shown);
    }
}

// A recording that fails part-way is stopped at the next tick of the recording time:
// the user is told, the record button is free again, and nothing is offered for upload.
TEST_F(MainDialogTest, ARecordingThatFailsIsStoppedAndReportedAtTheNextTick)
{
    InkvaleRun run(TutorSwitches(Server().Port()));
    CInkvaleDlg* dlg = run.Dialog();
    ASSERT_NE(dlg, nullptr);
    ScriptedRecorder& recorder = UseScriptedRecorder(run.Context());
    std::vector<platform::ModalRequest> asked;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        asked.push_back(request);
        return IDOK;
    });
    recorder.recording = true;
    platform::SendMessage(dlg->GetSafeHwnd(), WM_TIMER, kRecordTimeTimer, 0);
    EXPECT_EQ(recorder.stops, 0);
    EXPECT_TRUE(asked.empty());

    recorder.fails = true;
    platform::SendMessage(dlg->GetSafeHwnd(), WM_TIMER, kRecordTimeTimer, 0);
    EXPECT_EQ(recorder.stops, 1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, platform::ModalRequest::Kind::MessageBox);
    // Text 1800 of the language shown ("/LID:1033"), under the program's caption ("/CAP:").
    EXPECT_EQ(asked[0].text, L"The recording could not be saved (check the disk space or the device).\n"
                             L"The file holds only what was recorded before the recording stopped.");
    EXPECT_EQ(asked[0].caption, L"Inkvale");
    EXPECT_TRUE(dlg->GetTitleButton(ID_TITLE_RECORD)->isEnabled());
    EXPECT_TRUE(run.Running());
}

// SIGTERM (a logout) 3 s into a real recording: the program finishes the recording as
// the stop button does (the file plays and is listed), asks nothing, keeps it for its
// hand-in and ends; the next start offers the hand-in that the stop button would have.
TEST_F(MainDialogTest, SigtermFinishesTheRecordingKeepsItsHandInAndEndsTheRun)
{
    RecordingRig rig(1920, 1080);
    ASSERT_TRUE(rig.Ready()) << rig.Error();
    Eyeglen_Refresh();

    auto run = std::make_unique<InkvaleRun>(TutorSwitches(Server().Port()));
    CInkvaleDlg* dlg = run->Dialog();
    ASSERT_NE(dlg, nullptr);
    TestFolder folder;
    const fs::path file = folder / "lecture.mp4";
    std::vector<platform::ModalRequest> asked;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        asked.push_back(request);
        if (request.kind != platform::ModalRequest::Kind::SaveFile)
            return IDNO;
        request.fileName = platform::FromUtf8(file.string());
        return IDOK;
    });
    const int listed = Stowkeep_GetCount();
    dlg->OnTitleButton(ID_TITLE_RECORD);
    ASSERT_TRUE(CTapewright::IsRecording()) << "the recording did not start";
    ASSERT_EQ(asked.size(), 1u) << "the file's name";
    QTest::qWait(3000);
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    ASSERT_TRUE(inktest::WaitFor([&] { return !run->Running(); }));

    EXPECT_FALSE(CTapewright::IsRecording());
    EXPECT_EQ(Stowkeep_GetCount(), listed + 1);
    EXPECT_EQ(asked.size(), 1u) << "asked while ending: " << platform::ToUtf8(asked.back().text);
    const MediaInfo info = ProbeMedia(file);
    ASSERT_TRUE(info.readable) << file;
    EXPECT_GE(info.duration, 2.5);
    const fs::path keptList = run->Folders().Local() / "Inkvale" / "handins.ini";
    EXPECT_NE(TestFolder::Read(keptList).find(file.string()), std::string::npos);

    // The next start of the tutor asks whether to upload it; the answer No drops it.
    const auto folders = run->SharedFolders();
    run.reset();
    InkvaleRun next(TutorSwitches(Server().Port()), folders);
    ASSERT_TRUE(next.Started());
    EXPECT_TRUE(inktest::WaitFor([&] { return asked.size() == 2; }));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].text, LangText(1587));
    // The entry leaves the list once the question is answered, after the answerer returns.
    EXPECT_TRUE(inktest::WaitFor([&] { return TestFolder::Read(keptList).find(file.string()) == std::string::npos; }))
        << TestFolder::Read(keptList);
    EXPECT_TRUE(next.Running());
}

// SIGTERM (a logout) while the writing board's start looks over the hand-in folder on a
// file server that takes the connection and never answers: the look runs beside the
// start, so the run ends at once and the look with it, without a crash, however long that
// server would have held it (both clocks are set back here once it waits, so that it
// cannot end by itself).
TEST_F(MainDialogTest, SigtermWhileTheWritingBoardLooksOverTheHandInFolderEndsTheRun)
{
    LoopbackPeer silent;
    std::vector<std::wstring> switches = TutorSwitches(Server().Port());
    switches.push_back(L"/FSP:" + std::to_wstring(silent.Port()));
    switches.push_back(L"/MID:t01");
    platform::ScopedModalAnswerer answer([](platform::ModalRequest& request) { return platform::CancelAnswer(request); });
    auto run = std::make_unique<InkvaleRun>(switches);
    CInkvaleDlg* dlg = run->Dialog();
    ASSERT_NE(dlg, nullptr);
    dlg->OnTitleButton(ID_TITLE_TAB_WRITING);
    ASSERT_TRUE(inktest::WaitFor([&] { return silent.Accept(std::chrono::milliseconds(0)); }, 20000))
        << "the look never reached its server";
    // The look's hidden window, by the name the board gives it while it runs.
    const auto looking = [] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
            return window->objectName() == QLatin1String("handInLookOver");
        });
    };
    EXPECT_TRUE(looking()) << "the start waited for the look";
    platform::SetClockOffset(-std::chrono::hours(1));
    platform::SetSteadyOffset(-std::chrono::hours(1));
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    const bool ended = inktest::WaitFor([&] { return !run->Running(); }, 20000);
    platform::SetClockOffset(std::chrono::milliseconds(0));
    platform::SetSteadyOffset(std::chrono::milliseconds(0));
    EXPECT_TRUE(ended) << "the run's end waited for the look";
    EXPECT_TRUE(inktest::WaitFor([&] { return !looking(); })) << "the look outlived the run";
}

// A kept recording whose file was deleted before the next start is dropped from the list
// without a question, and the log names it; one still there is offered as before.
TEST_F(MainDialogTest, AKeptRecordingDeletedBeforeTheNextStartIsNotOffered)
{
    TestFolder folder;
    const fs::path deleted = folder / "deleted.mp4";
    const fs::path kept = folder / "kept.mp4";
    ASSERT_TRUE(MakeTestRecording(kept));
    std::vector<std::wstring> asked;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        asked.push_back(request.text);
        return IDNO;
    });
    StderrCapture log;
    // Kept by an earlier run of the tutor, the deleted one first (the offer goes oldest first).
    InkvaleRun run(TutorSwitches(Server().Port()), [&](const PrivateFolders&) {
        TestFolder::Write(deleted, "recorded");
        for (const fs::path& file : {deleted, kept})
            EXPECT_TRUE(KeepHandIn({platform::FromUtf8(file.string()), L"HANBIT-T01", L"assignment", L""}));
        fs::remove(deleted);
    });
    ASSERT_TRUE(run.Started());
    const fs::path list = run.Folders().Local() / "Inkvale" / "handins.ini";
    // The kept one is asked about; once it is answered the offer is over.
    EXPECT_TRUE(inktest::WaitFor([&] { return TestFolder::Read(list).find(kept.string()) == std::string::npos; }))
        << TestFolder::Read(list);
    const std::string said = log.Stop();
    EXPECT_EQ(asked, std::vector<std::wstring>{LangText(1587)}) << "asked about the deleted recording";
    EXPECT_EQ(TestFolder::Read(list).find(deleted.string()), std::string::npos) << "still listed";
    EXPECT_NE(said.find("dropped, the file is gone : " + deleted.string()), std::string::npos) << said;
    EXPECT_TRUE(run.Running());
}

// Without a user id on the switch line the run cannot log in and ends at once.
TEST_F(MainDialogTest, WithoutAUserIdTheRunEnds)
{
    InkvaleRun run({L"Inkvale", L"/SIP:127.0.0.1", L"/MSP:" + std::to_wstring(Server().Port()), L"/LID:1033"});
    EXPECT_TRUE(run.Started());
    EXPECT_TRUE(inktest::WaitFor([&] { return !run.Running(); }));
    EXPECT_EQ(Server().Count("177"), 0);
}

}  // namespace
