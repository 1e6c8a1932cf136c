// The exam road of the main program in this process, against the classroom and FTP
// test servers with the real answer-sheet library and the demo test 31: every
// failure's text and end, the teacher's view of submitted pages, and the submission.
// The board host is not built yet: the board pages go through a recording host that
// passes every call on to the board library.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "inkvale/shell/BoardHostPages.h"
#include "inkvale/shell/ExamStart.h"
#include "inkvale/shell/RoadMessageBox.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/shell/tests/InkvaleRun.h"
#include "markscan/Markscan.h"
#include "markscan/tests/DemoEstimates.h"
#include "platform/Clock.h"
#include "platform/SessionTimings.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"
#include "testing/ControlHex.h"
#include "testing/FtpServer.h"
#include "testing/PdfFixture.h"
#include "testing/PollUntil.h"
#include "testing/ShortSessionPauses.h"

namespace fs = std::filesystem;

namespace {

// The board host's part the exam road uses: records the calls and passes them on.
class RecordingBoardPages final : public CSlatehallBoardPages {
public:
    void OpenFile(const std::wstring& path) override
    {
        openedFiles.push_back(path);
        CSlatehallBoardPages::OpenFile(path);
    }
    void OpenLocalFiles(const std::vector<std::wstring>& paths) override
    {
        openedPages = paths;
        CSlatehallBoardPages::OpenLocalFiles(paths);
    }
    void SetPageTitle(const std::wstring& title) override
    {
        pageTitle = title;
        CSlatehallBoardPages::SetPageTitle(title);
    }
    void ShowAnswerSheet() override
    {
        ++answerSheets;
        CSlatehallBoardPages::ShowAnswerSheet();
    }
    // With `pageInk` set, the current page holds that ink, as a page drawn on whose keep
    // has not come yet.
    BOOL GetPageInk(int& row, std::vector<unsigned char>& png) override
    {
        if (!pageInk)
            return CSlatehallBoardPages::GetPageInk(row, png);
        row = pageInk->first;
        png = pageInk->second;
        return TRUE;
    }
    // While `refusePut` is set the exam's page has not arrived: ink put back on it waits.
    // Every other put is recorded and passed on, and counts as put, or with `inkRefused`
    // as ink that cannot be put back on its page (-1 a damaged picture, -2 one of
    // another size).
    int PutPageInk(int row, const std::vector<unsigned char>& png) override
    {
        if (refusePut)
            return 0;
        puts.emplace_back(row, png);
        CSlatehallBoardPages::PutPageInk(row, png);
        return inkRefused != 0 ? inkRefused : 1;
    }
    // While `refuseSave` is set the save fails, as a board that cannot write its pages.
    // With `pageFolder` set, one exam page is saved there and registered with the
    // answer-sheet library, as the board does with a rendered paper (the demo paper is
    // no renderable document).
    BOOL SaveEstimatePages(const std::wstring& examUserId, int estimateId, int task) override
    {
        ++saves;
        if (refuseSave)
            return FALSE;
        if (pageFolder.empty())
            return CSlatehallBoardPages::SaveEstimatePages(examUserId, estimateId, task);
        const fs::path page = pageFolder / (platform::ToUtf8(examUserId) + "_31_1_000.jpg");
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::white);
        if (!image.save(QString::fromStdString(page.string()), "JPG"))
            return FALSE;
        Markscan_DeleteContentFilePath();
        Markscan_AddContentFilePath(page.wstring().c_str());
        return TRUE;
    }

    std::vector<std::wstring> openedFiles;
    std::vector<std::wstring> openedPages;
    std::wstring pageTitle;
    int answerSheets = 0;
    int saves = 0;
    bool refuseSave = false;
    bool refusePut = false;
    int inkRefused = 0;
    std::vector<std::pair<int, std::vector<unsigned char>>> puts;
    fs::path pageFolder;
    std::optional<std::pair<int, std::vector<unsigned char>>> pageInk;
};

struct ExamLine {
    std::wstring user;
    std::wstring examUser;
    int estimate = demo::kSiteEstimate;
    int task = 1;
    bool teacher = false;
};

class ExamRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_ftp = std::make_unique<FtpServer>(demo::FtpOptions()); }
    static void TearDownTestSuite() { s_ftp.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_ftp->Running()) << s_ftp->Error();
        server.Clear();
        fs::remove_all(s_ftp->Root() / "home");
        demo::PutFiles(s_ftp->Root());
        // The board shows the submitted pages it is given, and refuses what is no
        // picture: each page becomes a small picture followed by its own text, which
        // picture readers pass over and the checks below still find.
        for (const char* page : {"HANBIT-S01_31_1_000.jpg", "HANBIT-S01_31_1_002.png", "HANBIT-S01_31_2_000.jpg"}) {
            const fs::path file = s_ftp->Root() / demo::kSitePages / page;
            QImage picture(8, 8, QImage::Format_RGB32);
            picture.fill(Qt::white);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            ASSERT_TRUE(picture.save(&buffer, file.extension() == ".png" ? "PNG" : "JPG"));
            TestFolder::Write(file, bytes.toStdString() + TestFolder::Read(file));
        }
    }

    std::vector<std::wstring> Switches(const ExamLine& line) const
    {
        std::vector<std::wstring> switches = {
            L"Inkvale", L"/UID:" + line.user, L"/ALS:Kim", L"/SIP:127.0.0.1", L"/MSP:" + std::to_wstring(server.Port()),
            L"/PID:VELQUOR", L"/CAP:Inkvale", L"/LID:1033", L"/EUI:" + line.examUser, L"/EUN:Kim", L"/EAD:5",
            L"/EID:" + std::to_wstring(line.estimate), L"/ETN:" + std::to_wstring(line.task), L"/XSK:DORVAN",
            L"/XSI:127.0.0.1", L"/XSP:" + std::to_wstring(s_ftp->Port())};
        if (line.teacher)
            switches.push_back(L"/MID:" + line.user);
        return switches;
    }

    // Starts the program with the line; boxes are answered with `boxAnswer` (after
    // `onBox` ran) and recorded, the transfer popup runs until it ends by itself. With
    // `again`, in the folders of the run before (the next start on the same computer).
    // The answer-sheet library's relay is the test server, or `sitePort` where given.
    void Start(const ExamLine& line, int boxAnswer = IDOK, bool again = false, unsigned sitePort = 0)
    {
        std::shared_ptr<PrivateFolders> folders = again && run ? run->SharedFolders() : nullptr;
        run.reset();
        answerer.reset();  // the one before restores its own predecessor when it goes
        this->boxAnswer = boxAnswer;
        answerer = std::make_unique<platform::ScopedModalAnswerer>([this](platform::ModalRequest& r) {
            if (r.kind == platform::ModalRequest::Kind::MessageBox) {
                boxes.push_back(r.text);
                if (onBox)
                    onBox();
                return (r.style & MB_TYPEMASK) == MB_YESNO ? yesNoAnswer : this->boxAnswer;
            }
            EXPECT_TRUE(inktest::WaitFor([&] { return !r.dialog->isVisible(); }, inktest::kRoadWaitMs)) << "a popup did not end";
            return -1;
        });
        run = std::make_unique<InkvaleRun>(Switches(line), folders, nullptr, [&](CInkvaleApp& app) {
            // The site server (the answer-sheet library's relay) is the test server.
            std::ofstream(platform::ToUtf8(platform::SpecialFolderW(platform::Folder::CommonAppData)) + "/Inkvale.ini")
                << "[SERVER]\nSitePort=" << (sitePort ? sitePort : server.Port()) << "\n";
            auto recording = std::make_unique<RecordingBoardPages>();
            recording->refusePut = pageArrivesLate;
            recording->inkRefused = inkRefused;
            pages = recording.get();
            app.Context().SetBoardPages(std::move(recording));
        });
        ASSERT_TRUE(run->Started());
    }
    // Waits until the road has shown `boxCount` boxes and the program is (or is not) running.
    void WaitForEnd(std::size_t boxCount, bool running)
    {
        EXPECT_TRUE(inktest::WaitFor([&] { return boxes.size() >= boxCount && run->Running() == running; }, inktest::kRoadWaitMs))
            << "boxes " << boxes.size() << ", running " << run->Running();
        EXPECT_EQ(boxes.size(), boxCount);
    }

    static inline std::unique_ptr<FtpServer> s_ftp;
    ClassroomServer& server = ClassroomServer::Shared();
    std::unique_ptr<platform::ScopedModalAnswerer> answerer;
    std::unique_ptr<InkvaleRun> run;
    RecordingBoardPages* pages = nullptr;
    // The next start's board gets the exam's page only when the test says so.
    bool pageArrivesLate = false;
    // The next start's board cannot put the kept ink back on its page (PutPageInk's answer).
    int inkRefused = 0;
    std::vector<std::wstring> boxes;
    std::function<void()> onBox;
    int boxAnswer = IDOK;
    int yesNoAnswer = IDYES;  // the answer to a Yes/No question
};

std::wstring Text(UINT id) { return LangText(id); }

}  // namespace

TEST_F(ExamRoadTest, FailuresShowTheirTextAndEndTheProgram)
{
    // The texts in the program's language, known once it runs.
    const struct {
        const char* name;
        ExamLine line;
        std::function<std::wstring()> text;
        unsigned sitePort = 0;  // the answer-sheet library's relay; 0: the test server
    } cases[] = {
        {"unknown estimate", {L"HANBIT-S02", L"HANBIT-S02", 999, 1}, [] { return Text(1593); }},
        // Nothing listens on port 1: the relay does not answer.
        {"classroom server down", {L"HANBIT-S02", L"HANBIT-S02", demo::kSiteEstimate, 1}, [] { return Text(1924); }, 1},
        {"task 3, task 2 not submitted", {L"HANBIT-S02", L"HANBIT-S02", demo::kSiteEstimate, 3},
         [] { return FillText(Text(1598), {L"2", L"2", L"3"}); }},
        {"teacher, not submitted", {L"HANBIT-T01", L"HANBIT-S02", demo::kSiteEstimate, 1, true},
         [] { return FillText(Text(1594), {L"Kim", L"1학기 중간 평가 (수학)", L"1"}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        Start(c.line, IDOK, false, c.sitePort);
        WaitForEnd(1, false);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[0], c.text());
        EXPECT_FALSE(c.text().empty());
        EXPECT_TRUE(pages->openedFiles.empty());
        run.reset();
    }
    EXPECT_NE(Text(1598).find(L"%d"), std::wstring::npos);
}

TEST_F(ExamRoadTest, TaskOneWithoutPaperShows1597)
{
    fs::remove(s_ftp->Root() / demo::kSitePaper);
    Start({L"HANBIT-S02", L"HANBIT-S02", demo::kSiteEstimate, 1});
    WaitForEnd(1, false);
    EXPECT_EQ(boxes.at(0), Text(1597));
}

// The member answers OK to see the submitted task; the page query is lost on the way,
// which is a failure (1599), not a task without pages.
TEST_F(ExamRoadTest, LostPageQueryShows1599)
{
    const platform::SessionTimings saved = platform::GetSessionTimings();
    platform::SessionTimings timings = saved;
    timings.siteSqlReplyMs = 1000;
    platform::SetSessionTimings(timings);
    onBox = [&] {
        if (boxes.size() == 1)
            server.DropUnansweredNth("622", 1);
    };
    Start({L"HANBIT-S01", L"HANBIT-S01", demo::kSiteEstimate, 2});
    WaitForEnd(2, false);
    EXPECT_EQ(boxes.at(0), Text(1596));
    EXPECT_EQ(boxes.at(1), Text(1599));
    EXPECT_TRUE(pages->openedPages.empty());
    platform::SetSessionTimings(saved);
}

TEST_F(ExamRoadTest, TeacherSeesTheSubmittedPagesWithoutAPaperFetch)
{
    Start({L"HANBIT-T01", L"HANBIT-S01", demo::kSiteEstimate, 1, true});
    ASSERT_TRUE(inktest::WaitFor([&] { return pages->answerSheets == 1; }, inktest::kRoadWaitMs));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(run->Running());
    ASSERT_EQ(pages->openedPages.size(), 2u);
    EXPECT_TRUE(TestFolder::Read(platform::ToUtf8(pages->openedPages[1])).ends_with("task 1 page 2"));
    EXPECT_EQ(pages->pageTitle, L"1학기 중간 평가 (수학)");
    EXPECT_TRUE(pages->openedFiles.empty());  // no paper
    EXPECT_FALSE(fs::exists(run->Folders().Local() / "MARKSCAN/BoardFiles/paper.pdf"));
}

TEST_F(ExamRoadTest, StudentGetsThePaperAndSubmits)
{
    // The board opens the paper it is given: a PDF it can show.
    const fs::path paper = s_ftp->Root() / demo::kSitePaper;
    ASSERT_TRUE(WritePdfFixture(paper.string(), 1));
    const std::string paperBytes = TestFolder::Read(paper);
    Start({L"HANBIT-S02", L"HANBIT-S02", demo::kSiteEstimate, 1});
    ASSERT_TRUE(inktest::WaitFor([&] { return pages->answerSheets == 1; }, inktest::kRoadWaitMs));
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? std::string() : platform::ToUtf8(boxes[0]));
    ASSERT_EQ(pages->openedFiles.size(), 1u);
    EXPECT_EQ(TestFolder::Read(platform::ToUtf8(pages->openedFiles[0])), paperBytes);
    EXPECT_EQ(pages->pageTitle, L"1학기 중간 평가 (수학)");
    const HWND dialog = run->Dialog()->GetSafeHwnd();

    // A save that fails stops the submission, and the program keeps running.
    pages->refuseSave = true;
    platform::PostMessage(dialog, UM_OMR_SUBMIT, 0, 0);
    ASSERT_TRUE(inktest::WaitFor([&] { return pages->saves == 1; }, inktest::kRoadWaitMs));
    inktest::DeliverPosted();
    EXPECT_TRUE(run->Running());
    EXPECT_EQ(server.Count("623"), 0);

    // The saved page goes up with the answers, and the program ends.
    pages->refuseSave = false;
    pages->pageFolder = run->Folders().Local();
    platform::PostMessage(dialog, UM_OMR_SUBMIT, 0, 0);
    ASSERT_TRUE(inktest::WaitFor([&] { return !run->Running(); }, inktest::kRoadWaitMs));
    EXPECT_EQ(pages->saves, 2);
    EXPECT_TRUE(fs::exists(s_ftp->Root() / "home/q4915dmwt/tomcat/webapps/ROOT/upload/estimate/31/HANBIT-S02/estimateid_31/"
                                           "HANBIT-S02_31_1_000.jpg"));
    // Every statement of the submission, in order: the member's answer rows among them.
    std::string statements;
    for (const std::string& statement : server.Texts("623"))
        statements += statement + "\n";
    EXPECT_NE(statements.find("estimate_member_result"), std::string::npos) << statements;
    EXPECT_NE(statements.find("HANBIT-S02"), std::string::npos) << statements;
}

namespace {

// The rows of the answer sheet in the main window, in question order.
std::vector<QWidget*> SheetRows(QWidget& window)
{
    std::vector<QWidget*> rows;
    for (QWidget* child : window.findChildren<QWidget*>())
        if (platform::GetDlgCtrlID(child) == 4112 && child->isVisible())
            rows.push_back(child);
    std::sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) { return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y(); });
    return rows;
}

// A click on a choice circle of a row, and typing into a row's answer box, as a person does.
void Choose(QWidget* row, int choice)
{
    QWidget* circle = row->childAt(53 + 25 * (choice - 1) + 9, 17);
    ASSERT_NE(circle, nullptr);
    QTest::mouseClick(circle, Qt::LeftButton, {}, QPoint(9, 9));
}
void TypeInto(QWidget* row, const QString& text)
{
    auto* box = row->findChild<QPlainTextEdit*>();
    ASSERT_NE(box, nullptr);
    box->setFocus();
    QTest::keyClicks(box, text);
}
std::wstring ChoiceOf(QWidget* row)
{
    // The selected circles, filled black (left of the number): "3" for the third.
    std::wstring chosen;
    for (int choice = 1; choice <= 5; ++choice) {
        QWidget* circle = row->childAt(53 + 25 * (choice - 1) + 9, 17);
        if (circle && circle->grab().toImage().pixelColor(4, 9) == QColor(Qt::black))
            chosen += std::to_wstring(choice);
    }
    return chosen;
}
QString TextOf(QWidget* row)
{
    auto* box = row->findChild<QPlainTextEdit*>();
    return box ? box->toPlainText() : QString();
}

}  // namespace

// An exam's answers are never lost on the roads that end it without a submission: a
// logout's SIGTERM or a closed terminal's SIGHUP mid-exam, the same while the box of the
// time's end is up, No at the time's end, the window's close button. Each ends (or goes
// on) without sending a statement, keeps the sheet on this computer and says so (the log
// on a signal, the box otherwise); the next start of the same test puts the answers back
// and says so, and one submission then stores them once.
TEST_F(ExamRoadTest, AnExamsAnswersAreKeptOnEveryRoadThatEndsItUnsubmitted)
{
    const fs::path paper = s_ftp->Root() / demo::kSitePaper;
    ASSERT_TRUE(WritePdfFixture(paper.string(), 1));
    const ExamLine line{L"HANBIT-S03", L"HANBIT-S03", demo::kSiteEstimate, 1};
    // A start that shows the sheet; `boxes` then holds what it said.
    const auto startSheet = [&](bool again) {
        boxes.clear();
        Start(line, IDOK, again);
        EXPECT_TRUE(inktest::WaitFor([&] { return pages->answerSheets == 1; }, inktest::kRoadWaitMs));
        inktest::DeliverPosted();
    };
    const auto answer = [&] {
        const std::vector<QWidget*> rows = SheetRows(*run->Dialog());
        ASSERT_GE(rows.size(), 3u);
        Choose(rows[0], 3);
        TypeInto(rows[2], QStringLiteral("12"));
    };
    // The next start puts the answers back and says so.
    const auto expectTheAnswersBack = [&] {
        startSheet(true);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.front(), Text(1921));
        const std::vector<QWidget*> rows = SheetRows(*run->Dialog());
        ASSERT_GE(rows.size(), 3u);
        EXPECT_EQ(ChoiceOf(rows[0]), L"3");
        EXPECT_EQ(TextOf(rows[2]), QStringLiteral("12"));
    };
    const fs::path kept = [&] {
        startSheet(false);
        return run->Folders().Local() / "MARKSCAN" / "Sheets";
    }();
    const auto keptSheets = [&] {
        std::error_code error;
        return std::distance(fs::directory_iterator(kept, error), fs::directory_iterator());
    };
    EXPECT_EQ(keptSheets(), 1) << "the time is kept from the start";
    answer();
    EXPECT_EQ(keptSheets(), 1) << "kept as it is answered";

    // A signal mid-exam, then again at the next start: the run ends at once, sends
    // nothing, and the log says the sheet is kept.
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        server.Clear();
        StderrCapture log;
        ASSERT_EQ(::kill(::getpid(), signal), 0);
        EXPECT_TRUE(inktest::WaitFor([&] { return !run->Running(); }, inktest::kRoadWaitMs));
        const std::string said = log.Stop();
        EXPECT_NE(said.find("answers not submitted, kept for the next start"), std::string::npos) << said;
        EXPECT_EQ(server.Count("623"), 0);
        expectTheAnswersBack();
    }

    // The time runs out and the member answers No: nothing is sent, the program goes on,
    // and the box says the answers are not submitted; what is on the paper then is kept
    // with them (a stroke whose keep had not come yet). Then the window's close button:
    // its question says the answers stay kept, and Cancel goes back to the exam. The
    // time is measured by the clock that only moves forward.
    server.Clear();
    yesNoAnswer = IDNO;
    pages->pageInk.emplace(1, std::vector<unsigned char>{'l', 'a', 's', 't'});
    platform::SetSteadyOffset(std::chrono::minutes(41));
    EXPECT_TRUE(inktest::WaitFor([&] { return boxes.size() >= 4; }, inktest::kRoadWaitMs));
    EXPECT_EQ(boxes, (std::vector<std::wstring>{Text(1921), Text(1610), Text(1613), Text(1920)}));
    {
        std::error_code error;
        std::string sheets;
        for (const auto& entry : fs::directory_iterator(kept, error))
            sheets += TestFolder::Read(entry.path());
        EXPECT_NE(sheets.find("5:ink:18:6c617374"), std::string::npos) << "the paper's ink at the time's end is not kept";
    }
    pages->pageInk.reset();
    inktest::DeliverPosted();
    EXPECT_TRUE(run->Running());
    EXPECT_EQ(server.Count("623"), 0);
    boxes.clear();
    boxAnswer = IDCANCEL;
    platform::PostMessage(run->Dialog()->GetSafeHwnd(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(inktest::WaitFor([&] { return boxes.size() == 1; }, inktest::kRoadWaitMs));
    inktest::DeliverPosted();
    EXPECT_EQ(boxes, std::vector<std::wstring>{Text(1925)});
    EXPECT_TRUE(run->Running());
    boxAnswer = IDOK;
    platform::PostMessage(run->Dialog()->GetSafeHwnd(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(inktest::WaitFor([&] { return !run->Running(); }, inktest::kRoadWaitMs));
    EXPECT_EQ(server.Count("623"), 0);
    platform::SetSteadyOffset(std::chrono::milliseconds(0));

    // Started again, the time ran out: the answers come back on a closed sheet and the
    // time's end is said at once. The paper's page arrives only after that: the ink kept
    // of it goes back on it then, though nothing new is kept. SIGTERM while the time's
    // box is up: the box ends unanswered, no submission follows, and the sheet stays kept.
    server.Clear();
    yesNoAnswer = IDYES;
    pageArrivesLate = true;
    std::string said;
    {
        StderrCapture log;
        onBox = [&] {
            if (boxes.back() != Text(1610))
                return;
            pages->refusePut = false;
            CExamStart::BoardDrawingChanged(*ShellContext::Current());
            EXPECT_TRUE(inktest::WaitFor([&] { return !pages->puts.empty(); }, inktest::kRoadWaitMs))
                << "the kept ink is not put on the page that came after the time's end";
            if (!pages->puts.empty())
                EXPECT_EQ(pages->puts.front(), (std::pair{1, std::vector<unsigned char>{'l', 'a', 's', 't'}}));
            ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
            inktest::WaitFor([&] { return false; }, 300);  // the signal is taken meanwhile
        };
        startSheet(true);
        pageArrivesLate = false;
        EXPECT_TRUE(inktest::WaitFor([&] { return !run->Running(); }, inktest::kRoadWaitMs));
        onBox = nullptr;
        said = log.Stop();
    }
    EXPECT_NE(said.find("answers not submitted, kept for the next start"), std::string::npos) << said;
    EXPECT_EQ(server.Count("623"), 0);
    EXPECT_EQ(boxes, (std::vector<std::wstring>{Text(1921), Text(1610)}));

    // Started again: the answers are back on the closed sheet, no answer changes, and
    // Yes to the offered submission stores them once; the sheet is kept no more.
    server.Clear();
    onBox = [&] {
        if (boxes.back() == Text(1610))
            pages->pageFolder = run->Folders().Local();
    };
    expectTheAnswersBack();
    const std::vector<QWidget*> rows = SheetRows(*run->Dialog());
    ASSERT_GE(rows.size(), 2u);
    EXPECT_FALSE(rows[1]->isEnabled());
    ASSERT_TRUE(inktest::WaitFor([&] { return !run->Running(); }, inktest::kRoadWaitMs));
    onBox = nullptr;
    int answerRows = 0;
    for (const std::string& statement : server.Texts("623"))
        answerRows += statement.find("insert into estimate_member_result") != std::string::npos;
    EXPECT_EQ(answerRows, 5);
    EXPECT_EQ(keptSheets(), 0);
    boxes.clear();
    Start(line, IDCANCEL, true);
    WaitForEnd(1, false);
    EXPECT_EQ(boxes.at(0), Text(1596));  // already submitted
}

// The commit of a submission lands (start, 5 answers, the page, the commit: statement 8)
// and the classroom server goes before its reply (held, then it answers no one): the
// student is told the answers could not be saved and the program goes on. At the next
// start, the server back with its data, the attempt is settled by its rows: they are
// kept (no statement removes or stores any again) and the task shows as submitted.
TEST_F(ExamRoadTest, ALandedSubmissionWhoseReplyWasLostIsKeptAtTheNextStart)
{
    const fs::path paper = s_ftp->Root() / demo::kSitePaper;
    ASSERT_TRUE(WritePdfFixture(paper.string(), 1));
    const ExamLine line{L"HANBIT-S04", L"HANBIT-S04", demo::kSiteEstimate, 1};
    Start(line);
    ASSERT_TRUE(inktest::WaitFor([&] { return pages->answerSheets == 1; }, inktest::kRoadWaitMs));
    const std::vector<QWidget*> rows = SheetRows(*run->Dialog());
    ASSERT_GE(rows.size(), 3u);
    Choose(rows[0], 3);
    TypeInto(rows[2], QStringLiteral("12"));

    server.Clear();
    server.SetSessionId(0);  // a session the server does not take back
    server.HoldNth("623", 8);
    pages->pageFolder = run->Folders().Local();
    // The submission runs on this thread: the server goes from another one once the
    // commit is in.
    std::thread goes([&] {
        EXPECT_TRUE(PollUntil([&] { return server.Count("623") >= 8; }, std::chrono::seconds(60)));
        server.Refuse("RCOP");
        server.DropClients();
    });
    platform::PostMessage(run->Dialog()->GetSafeHwnd(), UM_OMR_SUBMIT, 0, 0);
    const bool told = inktest::WaitFor([&] { return !boxes.empty(); }, inktest::kRoadWaitMs);
    goes.join();
    ASSERT_TRUE(told);
    inktest::DeliverPosted();
    EXPECT_EQ(boxes, std::vector<std::wstring>{Text(1617)});
    EXPECT_TRUE(run->Running());
    int answerRows = 0;
    for (const std::string& statement : server.Texts("623"))
        answerRows += statement.find("insert into estimate_member_result") != std::string::npos;
    EXPECT_EQ(answerRows, 5);

    // The next start, the server back.
    server.Clear();
    boxes.clear();
    Start(line, IDCANCEL, true);
    WaitForEnd(1, false);
    EXPECT_EQ(boxes.at(0), Text(1596));  // already submitted
    EXPECT_EQ(server.Count("623"), 0) << "a statement removed or stored the rows again";
}

// Ink kept of a page that cannot be put back on it (a damaged picture, or one of another
// size than the page) waits for nothing: the start says that the drawing was refused,
// naming the page and why (after the box that says the answers are back), and the page
// keeps what is drawn on it from then on.
TEST_F(ExamRoadTest, KeptInkThatCannotBePutBackIsRefusedAndTheNextStrokeIsKept)
{
    ASSERT_TRUE(WritePdfFixture((s_ftp->Root() / demo::kSitePaper).string(), 1));
    const ExamLine line{L"HANBIT-S05", L"HANBIT-S05", demo::kSiteEstimate, 1};
    const auto keptHolds = [&](const std::string& text) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(run->Folders().Local() / "MARKSCAN" / "Sheets", error))
            if (TestFolder::Read(entry.path()).find(text) != std::string::npos)
                return true;
        return false;
    };
    const auto draw = [&](const std::string& ink) {
        pages->pageInk.emplace(1, std::vector<unsigned char>(ink.begin(), ink.end()));
        CExamStart::BoardDrawingChanged(*ShellContext::Current());
    };
    Start(line);
    ASSERT_TRUE(inktest::WaitFor([&] { return pages->answerSheets == 1; }, inktest::kRoadWaitMs));
    inktest::DeliverPosted();
    draw("first");
    ASSERT_TRUE(inktest::WaitFor([&] { return keptHolds("6669727374"); }, inktest::kRoadWaitMs)) << "no stroke kept";

    const struct {
        int put;  // the board's answer
        UINT why;
        const char* next;  // the next stroke, and as the sheet keeps it
        const char* nextKept;
    } refusals[] = {{-1, 1936, "second", "7365636f6e64"}, {-2, 1937, "third", "7468697264"}};
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.put);
        boxes.clear();
        inkRefused = refusal.put;
        Start(line, IDOK, true);
        inkRefused = 0;
        ASSERT_TRUE(inktest::WaitFor([&] { return pages->answerSheets == 1 && !pages->puts.empty(); },
                                     inktest::kRoadWaitMs));
        inktest::DeliverPosted();
        wchar_t path[MAX_PATH] = {};
        ASSERT_TRUE(Markscan_GetKeptSheetPath(path));
        EXPECT_EQ(boxes, (std::vector<std::wstring>{Text(1921),
                                                    FillText(Text(1933), {path, FillText(Text(refusal.why), {L"2"})})}));
        draw(refusal.next);
        EXPECT_TRUE(inktest::WaitFor([&] { return keptHolds(refusal.nextKept); }, inktest::kRoadWaitMs))
            << "the next stroke on the page is not kept";
    }
    run.reset();
}

