// The main program as a process on a private X server in the exam of the demo test 31,
// the student answering on the answer sheet with real input (XTest): killed (SIGKILL)
// with answers on the sheet, then ended by a logout's SIGTERM and a closed terminal's
// SIGHUP at the next starts. Each end sends no statement and loses no answer: the sheet
// is kept on this computer as it is answered, the log says so on a signal, and each next
// start puts the answers back on the sheet with a box that says so.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QImage>

#include "inkvale/shell/tests/PrivateFolders.h"
#include "markscan/tests/DemoEstimates.h"
#include "testing/ClassroomServer.h"
#include "testing/FtpServer.h"
#include "testing/PdfFixture.h"
#include "testing/PollUntil.h"
#include "testing/ProgramChild.h"
#include "testing/TestFolder.h"
#include "testing/RecordingRig.h"
#include "testing/RunCommand.h"

// Xlib's macros (None, Bool, Status) would break the headers before it.
#include "inkvale/tests/XDesk.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The colour of a question row's number column on the answer sheet.
constexpr std::uint32_t kNumberColumn = 0xCBEBFE;  // RGB(203, 235, 254)

// Where the answer sheet's question rows lie on the screen, as a person sees them: the
// light blue number column at the left of each row.
struct SheetRows {
    int left = -1;              // the rows' left edge
    std::vector<int> tops;      // each row's top, in question order
};

std::optional<SheetRows> FindRows(XTestInput& person)
{
    const XTestInput::Shot shot = person.Grab(0, 0, 400, 800);
    if (shot.Empty())
        return std::nullopt;
    // The leftmost column that holds the colour, then the runs of it 5 pixels in.
    int left = -1;
    for (int x = 0; x < shot.width && left < 0; ++x)
        for (int y = 0; y < shot.height; ++y)
            if (shot.At(x, y) == kNumberColumn) {
                left = x;
                break;
            }
    if (left < 0)
        return std::nullopt;
    SheetRows rows;
    rows.left = left - 1;  // inside the label's frame
    bool inside = false;
    for (int y = 0; y < shot.height; ++y) {
        const bool blue = shot.At(left + 5, y) == kNumberColumn;
        if (blue && !inside)
            rows.tops.push_back(y - 1);
        inside = blue;
    }
    if (rows.tops.size() < 3)
        return std::nullopt;
    return rows;
}

// The centre of choice circle `choice` (1 to 5) of a row.
int CircleX(const SheetRows& rows, int choice) { return rows.left + 53 + 25 * (choice - 1) + 9; }
int CircleY(const SheetRows& rows, std::size_t row) { return rows.tops.at(row) + 17; }

class ExamSignalRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("VARSK_RUNTIME_DIR", (m_folder / "run").c_str(), 1);
        ::setenv("LANG", "C", 1);
        ::unsetenv("LC_ALL");
        ::unsetenv("VARSK_LOG_DIR");  // the log goes to the program's standard error
        server.Clear();
    }
    void TearDown() override { ::unsetenv("VARSK_RUNTIME_DIR"); }

    std::vector<std::string> ExamSwitches() const
    {
        return {"/UID:HANBIT-S04", "/ALS:Kim", "/SIP:127.0.0.1", "/MSP:" + std::to_string(server.Port()),
                "/PID:VELQUOR", "/CAP:Inkvale", "/LID:1033", "/EUI:HANBIT-S04", "/EUN:Kim", "/EAD:5",
                "/EID:" + std::to_string(demo::kSiteEstimate), "/ETN:1", "/XSK:DORVAN", "/XSI:127.0.0.1",
                "/XSP:" + std::to_string((m_paperServer ? m_paperServer : m_ftp.get())->Port())};
    }
    // The kept answer sheets of this computer.
    std::vector<fs::path> KeptSheets() const
    {
        std::vector<fs::path> found;
        std::error_code error;
        // A sheet is written beside its place and renamed into it: a kill in the middle
        // of a write leaves that unfinished copy (".write-..."), which no start reads.
        for (const auto& entry : fs::directory_iterator(m_folders.Local() / "MARKSCAN" / "Sheets", error))
            if (!entry.path().filename().string().starts_with(".write-"))
                found.push_back(entry.path());
        return found;
    }
    bool KeptHolds(const std::string& text) const
    {
        for (const fs::path& sheet : KeptSheets())
            if (TestFolder::Read(sheet).find(text) != std::string::npos)
                return true;
        return false;
    }
    // Starts the exam; once its sheet shows, where its rows are.
    std::optional<SheetRows> StartExam(std::unique_ptr<ProgramChild>& program, const std::string& errors)
    {
        program = std::make_unique<ProgramChild>("Inkvale", ExamSwitches(), m_folder / errors);
        EXPECT_TRUE(program->Spawned());
        std::optional<SheetRows> rows;
        if (!PollUntil([&] { return (rows = FindRows(*person)).has_value(); }, 90s))
            ADD_FAILURE() << "no answer sheet:\n" << TestFolder::Read(m_folder / errors);
        return rows;
    }
    // The program's own box (modal, titled as the program), once it shows within `within`.
    std::optional<XTestInput::WindowPlace> TheBox(const std::string& errors, std::chrono::milliseconds within = 60s)
    {
        const auto box = person->WaitForWindow("Inkvale", within, [&](const XTestInput::WindowPlace& w) {
            return w.title == "Inkvale" && person->Modal(w.id);
        });
        if (!box)
            ADD_FAILURE() << "no box:\n" << TestFolder::Read(m_folder / errors);
        return box;
    }
    // The program's box answered with Return (its default button) or another key
    // (Escape: No of a question).
    bool AnswerTheBox(const std::string& errors, unsigned long key = XK_Return,
                      std::chrono::milliseconds within = 60s)
    {
        const auto box = TheBox(errors, within);
        if (!box)
            return false;
        // The key goes to the box once it has the keyboard.
        if (!PollUntil([&] { return person->HasFocus(box->id); }, 10s))
            ADD_FAILURE() << "the box did not take the keyboard";
        person->Key(key);
        return PollUntil([&] { return !person->WaitForWindow("Inkvale", 100ms, [&](const XTestInput::WindowPlace& w) {
                                            return w.id == box->id;
                                        }); },
                         30s);
    }
    // The middle of the sheet's submit button: the blue band at the sheet's foot.
    std::optional<std::pair<int, int>> SubmitButton(const SheetRows& rows)
    {
        const int x = rows.left + 10;
        const XTestInput::Shot column = person->XTestInput::Grab(x, 0, 1, 800);
        const auto blue = [&](int y) {
            const std::uint32_t pixel = column.At(0, y);
            const int red = (pixel >> 16) & 0xFF;
            const int bluePart = pixel & 0xFF;
            return bluePart > 0xA0 && bluePart - red > 0x60;
        };
        int top = -1;
        for (int y = rows.tops.back(); y < column.height && !column.Empty(); ++y) {
            if (blue(y) && top < 0)
                top = y;
            if (!blue(y) && top >= 0 && y - top >= 10)
                return std::pair{rows.left + 100, (top + y) / 2};
            if (!blue(y))
                top = -1;
        }
        return std::nullopt;
    }
    bool Selected(const SheetRows& rows, std::size_t row, int choice)
    {
        // Left of the circle's number: black when it is selected.
        const XTestInput::Shot dot = person->XTestInput::Grab(CircleX(rows, choice) - 5, CircleY(rows, row), 1, 1);
        return !dot.Empty() && dot.At(0, 0) == 0x000000;
    }

    // The program on a private X server with the FTP test server and the paper.
    void StartDesk()
    {
        rig = std::make_unique<RecordingRig>(1280, 800);
        ASSERT_TRUE(rig->Ready()) << rig->Error();
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        person = std::make_unique<XDesk>(rig->xvfb.Display());
        ASSERT_TRUE(person->Connected());
        m_ftp = std::make_unique<FtpServer>(demo::FtpOptions());
        ASSERT_TRUE(m_ftp->Running()) << m_ftp->Error();
        demo::PutFiles(m_ftp->Root());
        ASSERT_TRUE(WritePdfFixture((m_ftp->Root() / demo::kSitePaper).string(), 1));
        // The answer-sheet library's relay is the classroom test server.
        std::ofstream(m_folders.Common() / "Inkvale.ini") << "[SERVER]\nSitePort=" << server.Port() << "\n";
    }
    void EndDesk()
    {
        ::unsetenv("QT_QPA_PLATFORM");
        person.reset();  // before its X server ends
    }

    ClassroomServer& server = ClassroomServer::Shared();
    std::unique_ptr<RecordingRig> rig;
    PrivateFolders m_folders;
    TestFolder m_folder;
    std::unique_ptr<FtpServer> m_ftp;
    FtpServer* m_paperServer = nullptr;  // the file server the next start fetches the paper from (m_ftp: null)
    std::unique_ptr<XDesk> person;
};

TEST_F(ExamSignalRun, AKillASigtermAndASighupMidExamLoseNoAnswer)
{
    ASSERT_NO_FATAL_FAILURE(StartDesk());

    // Answered: choice 3 of question 1 and "12" for question 3, then killed.
    std::unique_ptr<ProgramChild> program;
    std::optional<SheetRows> rows = StartExam(program, "first.err");
    ASSERT_TRUE(rows);
    person->XTestInput::Click(CircleX(*rows, 3), CircleY(*rows, 0));
    person->XTestInput::Click(rows->left + 80, rows->tops.at(2) + 30);
    person->Type("12");
    ASSERT_TRUE(PollUntil([&] { return KeptHolds("12"); }, 30s)) << "the sheet is not kept as it is answered";
    EXPECT_TRUE(Selected(*rows, 0, 3));
    program->Signal(SIGKILL);
    ASSERT_NE(program->Wait(10s), -1);

    // Each next start puts the answers back and says so; a logout, then a closed
    // terminal, end it again with the sheet kept, and the log says so.
    int start = 0;
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const std::string errors = "start" + std::to_string(++start) + ".err";
        rows = StartExam(program, errors);
        ASSERT_TRUE(rows);
        ASSERT_TRUE(AnswerTheBox(errors));
        EXPECT_TRUE(PollUntil([&] { return Selected(*rows, 0, 3); }, 10s)) << "choice 3 is not back";
        program->Signal(signal);
        ASSERT_NE(program->Wait(10s), -1) << "the program did not end:\n" << TestFolder::Read(m_folder / errors);
        const std::string log = TestFolder::Read(m_folder / errors);
        EXPECT_NE(log.find("CInkvaleDlg::CloseOnSignal => answers not submitted, kept for the next start"),
                  std::string::npos)
            << log;
        EXPECT_TRUE(KeptHolds("12"));
    }
    EXPECT_EQ(server.Count("623"), 0) << "a statement was sent";
    EndDesk();
}

// The classroom test server's database, read or changed with the mariadb client on its
// socket: what the statement prints, one line a row.
std::string Database(const ClassroomServer& server, const std::string& statement)
{
    int status = 0;
    const std::string said = RunCommand("mariadb --no-defaults -u root -N -B --socket='" +
                                            server.DatabaseSocket().string() + "' classroom_site -e \"" + statement +
                                            "\" 2>&1",
                                        status);
    EXPECT_EQ(status, 0) << statement << ": " << said;
    return said;
}

// Test 31's time limit, in minutes, for one test: what it is when this is made is given
// back however the test ends, so that a test that changes it leaves the shared server as
// it found it.
class Test31Limit {
public:
    explicit Test31Limit(const ClassroomServer& server) : m_server(server)
    {
        m_minutes = Database(server, "select limittime from estimate where id=31");
        m_minutes = m_minutes.substr(0, m_minutes.find('\n'));
    }
    ~Test31Limit() { Set(m_minutes); }
    Test31Limit(const Test31Limit&) = delete;
    Test31Limit& operator=(const Test31Limit&) = delete;

    void Set(const std::string& minutes) const
    {
        Database(m_server, "update estimate set limittime=" + minutes + " where id=31");
    }
    // The limit it was.
    const std::string& Kept() const { return m_minutes; }

private:
    const ClassroomServer& m_server;
    std::string m_minutes;
};

// The longest run of dark pixels along one line of a picture: a pen stroke across the
// paper (the demo paper is one colour).
int LongestDarkRun(const QImage& picture)
{
    int longest = 0;
    for (int y = 0; y < picture.height(); ++y) {
        int run = 0;
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            run = qRed(pixel) < 0x50 && qGreen(pixel) < 0x50 && qBlue(pixel) < 0x50 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

// The opaque pixels of the kept ink: the field after the one named "ink:<row>", a PNG in
// hexadecimal. A kept sheet is a run of fields, each its length in decimal, ':' and its
// bytes.
int KeptInkPixels(const std::vector<fs::path>& sheets)
{
    for (const fs::path& sheet : sheets) {
        const std::string text = TestFolder::Read(sheet);
        std::vector<std::string> fields;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t colon = text.find(':', at);
            if (colon == std::string::npos || colon == at ||
                text.find_first_not_of("0123456789", at) != colon)
                break;
            const std::size_t length = std::stoul(text.substr(at, colon - at));
            fields.push_back(text.substr(colon + 1, length));
            at = colon + 1 + length;
        }
        for (std::size_t i = 0; i + 1 < fields.size(); ++i) {
            if (!fields[i].starts_with("ink:"))
                continue;
            const QImage ink = QImage::fromData(QByteArray::fromHex(QByteArray::fromStdString(fields[i + 1])), "PNG");
            int opaque = 0;
            for (int y = 0; y < ink.height(); ++y)
                for (int x = 0; x < ink.width(); ++x)
                    opaque += qAlpha(ink.pixel(x, y)) != 0;
            return opaque;
        }
    }
    return 0;
}

// What is drawn on the exam paper is an answer (question 5 of the demo test is answered
// there): a stroke drawn with the pen, nothing given on the sheet, is kept whole as it is
// drawn. Each road that ends the exam unsubmitted keeps it: a kill, a logout's SIGTERM,
// the close button (its question says the answers stay kept: read from the log when a
// logout ends it unanswered), No at the time's end (a test of one minute) and then a
// SIGTERM. The next start says the answers are back and shows the stroke on the paper
// again; a sheet whose time ran out comes back closed (a choice clicked is not taken)
// and offered for submission. The submission then stores the stroke on the page the page
// row names, on the partner's file server.
TEST_F(ExamSignalRun, AStrokeOnThePaperSurvivesEveryEndAndIsSubmittedWithThePage)
{
    ASSERT_NO_FATAL_FAILURE(StartDesk());
    enum class End { Kill, Term, CloseButton, CloseQuestionThenTerm, NoAtTheTimesEnd };
    const struct {
        const char* name;
        End end;
    } roads[] = {{"kill -9", End::Kill},
                 {"SIGTERM", End::Term},
                 {"the close button", End::CloseButton},
                 {"SIGTERM while the close button asks", End::CloseQuestionThenTerm},
                 {"No at the time's end", End::NoAtTheTimesEnd}};
    const std::string pageRow = "select estimateimage from estimate_image where estimateid=31 and task=1 and "
                                "userid='HANBIT-S04'";
    const auto forgetTheSubmission = [&] {
        Database(server, "delete from estimate_member_result where estimateid=31 and userid='HANBIT-S04'; "
                         "delete from estimate_image where estimateid=31 and userid='HANBIT-S04'");
    };
    // The test's own limit, given back however the table ends.
    const Test31Limit limit(server);
    // The exam's pages leave with its submission alone: the board never says that one of
    // them waits for an upload (a box of its own, titled "Whiteboard", after 30 s).
    const auto boardUploadSaid = [&](const std::string& errors) {
        const std::string log = TestFolder::Read(m_folder / errors);
        return !person->XTestInput::Windows("Whiteboard").empty() ||
               log.find("still wait for the upload link") != std::string::npos;
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        forgetTheSubmission();
        server.Clear();
        // The shortest limit a test has: one minute.
        const bool timed = road.end == End::NoAtTheTimesEnd;
        limit.Set(timed ? "1" : limit.Kept());

        std::unique_ptr<ProgramChild> program;
        std::optional<SheetRows> rows = StartExam(program, "first.err");
        ASSERT_TRUE(rows);
        // Across the paper, right of the sheet.
        const int left = rows->left + 450;
        const int right = left + 240;
        const int y = 520;
        const auto inked = [&] {
            const XTestInput::Shot band = person->XTestInput::Grab(left, y - 3, right - left, 7);
            int dark = 0;
            for (int x = 0; x < band.width; ++x)
                for (int row = 0; row < band.height; ++row)
                    if ((band.At(x, row) & 0xC0C0C0) == 0) {
                        ++dark;
                        break;
                    }
            return !band.Empty() && dark >= (right - left) / 2;
        };
        ASSERT_FALSE(inked()) << "the paper is dark where the stroke goes";
        person->XTestInput::Drag(left, y, right, y);
        ASSERT_TRUE(PollUntil(inked, 10s)) << "the pen drew nothing";
        ASSERT_TRUE(PollUntil([&] { return KeptInkPixels(KeptSheets()) >= right - left; }, 30s))
            << "the stroke is not kept whole as it is drawn: " << KeptInkPixels(KeptSheets()) << " pixels";

        switch (road.end) {
        case End::Kill: program->Signal(SIGKILL); break;
        case End::Term: program->Signal(SIGTERM); break;
        case End::CloseButton:
        case End::CloseQuestionThenTerm: {
            const auto window = person->WaitForWindow("Inkvale", 10s, [&](const XTestInput::WindowPlace& w) {
                return w.width >= 1000 && !person->Modal(w.id);
            });
            ASSERT_TRUE(window) << "no main window";
            person->AskToClose(window->id);
            if (road.end == End::CloseButton) {
                ASSERT_TRUE(AnswerTheBox("first.err"));  // the answers stay kept: close
                break;
            }
            // A logout ends the question unanswered, and the log names its words: with
            // strokes alone the question says that they stay kept.
            ASSERT_TRUE(TheBox("first.err"));
            program->Signal(SIGTERM);
            ASSERT_NE(program->Wait(30s), -1) << "the program did not end";
            const std::string log = TestFolder::Read(m_folder / "first.err");
            EXPECT_NE(log.find("the program is ending: Your answers have not been submitted. They stay kept on this "
                               "computer and are offered again when this test is started next."),
                      std::string::npos)
                << log;
            break;
        }
        case End::NoAtTheTimesEnd:
            ASSERT_TRUE(AnswerTheBox("first.err", XK_Return, 120s));  // the time is over, once the minute passed
            ASSERT_TRUE(AnswerTheBox("first.err", XK_Escape));  // submit? No
            ASSERT_TRUE(AnswerTheBox("first.err"));             // not submitted, kept
            EXPECT_GE(KeptInkPixels(KeptSheets()), right - left) << "the stroke is not kept after No:\n"
                                                                 << TestFolder::Read(m_folder / "first.err");
            EXPECT_FALSE(boardUploadSaid("first.err"));
            program->Signal(SIGTERM);
            break;
        }
        ASSERT_NE(program->Wait(30s), -1) << "the program did not end:\n" << TestFolder::Read(m_folder / "first.err");
        EXPECT_EQ(server.Count("623"), 0) << "a statement was sent";
        EXPECT_GE(KeptInkPixels(KeptSheets()), right - left) << "the stroke is not kept at the end:\n"
                                                             << TestFolder::Read(m_folder / "first.err");

        rows = StartExam(program, "again.err");
        ASSERT_TRUE(rows);
        ASSERT_TRUE(AnswerTheBox("again.err"));  // the answers of the earlier start are back
        EXPECT_TRUE(PollUntil(inked, 10s)) << "the stroke is not back on the paper:\n"
                                           << TestFolder::Read(m_folder / "again.err");
        if (timed) {
            // Offered for submission at once; refused, the sheet stays closed: a choice
            // clicked now is not taken (looked at once the click before it is handled).
            ASSERT_TRUE(AnswerTheBox("again.err"));             // the time is over
            ASSERT_TRUE(AnswerTheBox("again.err", XK_Escape));  // submit? No
            ASSERT_TRUE(AnswerTheBox("again.err"));             // not submitted, kept
            person->XTestInput::Click(CircleX(*rows, 3), CircleY(*rows, 0));
        }
        // The sheet's button submits; Yes to its question.
        const auto submit = SubmitButton(*rows);
        ASSERT_TRUE(submit) << "no submit button";
        person->XTestInput::Click(submit->first, submit->second);
        ASSERT_TRUE(AnswerTheBox("again.err"));  // submit? Yes
        EXPECT_FALSE(timed && Selected(*rows, 0, 3)) << "an answer changed after the time";
        EXPECT_FALSE(boardUploadSaid("again.err"));
        ASSERT_TRUE(AnswerTheBox("again.err"));  // saved: the program ends
        ASSERT_NE(program->Wait(60s), -1) << "the submission did not end the program:\n"
                                          << TestFolder::Read(m_folder / "again.err");

        EXPECT_GE(server.Count("623"), 1) << "no statement was sent";

        // The page row names the stored page; the stroke is on it.
        std::string stored = Database(server, pageRow);
        ASSERT_FALSE(stored.empty()) << "no page row";
        stored = stored.substr(0, stored.find('\n'));
        std::replace(stored.begin(), stored.end(), '\\', '/');
        const fs::path page = m_ftp->Root() / stored.substr(stored.find_first_not_of('/'));
        QImage picture;
        ASSERT_TRUE(picture.load(QString::fromStdString(page.string()))) << "no stored page " << page;
        EXPECT_GE(LongestDarkRun(picture), (right - left) / 2) << "the stroke is not on the stored page " << page;
        EXPECT_TRUE(KeptSheets().empty()) << "the sheet is kept after its submission";
        fs::remove(page);
    }
    forgetTheSubmission();
    EndDesk();
}

// A kept sheet holding an answer of 7 MiB (the sheet writes no answer longer than 1,023
// characters): the next start refuses it at once with the box that names its file, lays
// nothing of it out, leaves the file for a person, and a logout's SIGTERM ends it.
TEST_F(ExamSignalRun, AKeptSheetWithAnAnswerOfMegabytesIsRefusedAndATermEndsTheStart)
{
    ASSERT_NO_FATAL_FAILURE(StartDesk());
    std::unique_ptr<ProgramChild> program;
    std::optional<SheetRows> rows = StartExam(program, "first.err");
    ASSERT_TRUE(rows);
    person->XTestInput::Click(rows->left + 80, rows->tops.at(2) + 30);
    person->Type("12");
    ASSERT_TRUE(PollUntil([&] { return KeptHolds("1:32:12"); }, 30s)) << "the sheet is not kept as it is answered";
    program->Signal(SIGKILL);
    ASSERT_NE(program->Wait(10s), -1);

    // Question 3's answer "12" made 7 MiB long, the file otherwise as the sheet wrote it.
    ASSERT_EQ(KeptSheets().size(), 1u);
    const fs::path sheet = KeptSheets().front();
    std::string kept = TestFolder::Read(sheet);
    const std::size_t at = kept.find("1:32:12");
    ASSERT_NE(at, std::string::npos);
    const std::size_t long_answer = std::size_t{7} << 20;
    kept.replace(at + 3, 4, std::to_string(long_answer) + ":" + std::string(long_answer, '7'));
    TestFolder::Write(sheet, kept);

    rows = StartExam(program, "again.err");
    ASSERT_TRUE(rows);
    const auto box = person->WaitForWindow("Inkvale", 1s, [&](const XTestInput::WindowPlace& w) {
        return w.title == "Inkvale" && person->Modal(w.id);
    });
    EXPECT_TRUE(box) << "no box within a second of the sheet:\n" << TestFolder::Read(m_folder / "again.err");
    program->Signal(SIGTERM);
    EXPECT_NE(program->Wait(10s), -1) << "SIGTERM is not honoured:\n" << TestFolder::Read(m_folder / "again.err");
    EXPECT_EQ(TestFolder::Read(sheet), kept) << "the kept file is not left as it was";
    EXPECT_EQ(server.Count("623"), 0) << "a statement was sent";
    EndDesk();
}

// A logout's SIGTERM while the paper comes slowly (the partner's file server a few
// hundred bytes a second, the fetch some seconds long): on a first start, and on a start
// again after a kill -9 with an answer and the time kept. The signal comes while the
// fetch runs the event loop under the wait popup; the program ends as on any signal once
// the fetch returned (no crash), and the kept sheet is as the kill left it: the start
// after gives its answer back, with the time it had.
TEST_F(ExamSignalRun, ASigtermWhileThePaperComesSlowlyEndsWithoutACrashAndKeepsTheSheet)
{
    ASSERT_NO_FATAL_FAILURE(StartDesk());
    FtpServer::Options slowOptions = demo::FtpOptions();
    slowOptions.root = m_ftp->Root();
    slowOptions.commandLog = m_folder / "slow-ftp.log";
    // About six seconds for the paper.
    slowOptions.rateBytesPerSecond =
        std::max<int>(1, static_cast<int>(fs::file_size(m_ftp->Root() / demo::kSitePaper) / 6));
    FtpServer slow(slowOptions);
    ASSERT_TRUE(slow.Running()) << slow.Error();

    std::unique_ptr<ProgramChild> program;
    // The fetch runs once the slow server was asked for the paper.
    const auto termWhileFetching = [&](const std::string& errors) {
        const int before = slow.CommandsSeen("RETR");
        m_paperServer = &slow;
        program = std::make_unique<ProgramChild>("Inkvale", ExamSwitches(), m_folder / errors);
        m_paperServer = nullptr;
        ASSERT_TRUE(program->Spawned());
        ASSERT_TRUE(PollUntil([&] { return slow.CommandsSeen("RETR") > before; }, 90s))
            << "the paper was not asked for:\n" << TestFolder::Read(m_folder / errors);
        program->Signal(SIGTERM);
        ASSERT_NE(program->Wait(60s), -1) << "the program did not end:\n" << TestFolder::Read(m_folder / errors);
        EXPECT_EQ(program->Ending(), "exit 0") << TestFolder::Read(m_folder / errors);
    };

    ASSERT_NO_FATAL_FAILURE(termWhileFetching("first-slow.err"));

    // Answered ("12" for question 3), then killed; the kept sheet as the kill left it.
    std::optional<SheetRows> rows = StartExam(program, "answered.err");
    ASSERT_TRUE(rows);
    person->XTestInput::Click(rows->left + 80, rows->tops.at(2) + 30);
    person->Type("12");
    ASSERT_TRUE(PollUntil([&] { return KeptHolds("1:32:12"); }, 30s)) << "the sheet is not kept as it is answered";
    program->Signal(SIGKILL);
    ASSERT_NE(program->Wait(10s), -1);
    ASSERT_EQ(KeptSheets().size(), 1u);
    const fs::path sheet = KeptSheets().front();
    const std::string kept = TestFolder::Read(sheet);
    // When the attempt began: the field after "began".
    const auto began = [](const std::string& text) {
        const std::size_t at = text.find("5:began");
        return at == std::string::npos ? std::string() : text.substr(at, text.find("3:ran", at) - at);
    };
    ASSERT_FALSE(began(kept).empty()) << "no time kept";

    // The sheet kept again at the signal holds what the kill left: the answer, and the
    // attempt's time (written over only once it was read back).
    ASSERT_NO_FATAL_FAILURE(termWhileFetching("again-slow.err"));
    EXPECT_TRUE(KeptHolds("1:32:12")) << TestFolder::Read(sheet);
    EXPECT_EQ(began(TestFolder::Read(sheet)), began(kept)) << TestFolder::Read(sheet);

    // The next start puts the answer back and says so. Submitted, its page going up
    // slowly under the submission's wait popup: SIGTERM then ends the program as on any
    // signal once the submission returned, without a crash.
    m_paperServer = &slow;
    rows = StartExam(program, "back.err");
    m_paperServer = nullptr;
    ASSERT_TRUE(rows);
    ASSERT_TRUE(AnswerTheBox("back.err"));
    EXPECT_TRUE(KeptHolds("1:32:12"));
    const auto submit = SubmitButton(*rows);
    ASSERT_TRUE(submit) << "no submit button";
    const int stored = slow.CommandsSeen("STOR");
    person->XTestInput::Click(submit->first, submit->second);
    ASSERT_TRUE(AnswerTheBox("back.err"));  // submit? Yes
    ASSERT_TRUE(PollUntil([&] { return slow.CommandsSeen("STOR") > stored; }, 60s))
        << "no page went up:\n" << TestFolder::Read(m_folder / "back.err");
    program->Signal(SIGTERM);
    ASSERT_NE(program->Wait(120s), -1) << "the program did not end:\n" << TestFolder::Read(m_folder / "back.err");
    EXPECT_EQ(program->Ending(), "exit 0") << TestFolder::Read(m_folder / "back.err");
    Database(server, "delete from estimate_member_result where estimateid=31 and userid='HANBIT-S04'; "
                     "delete from estimate_image where estimateid=31 and userid='HANBIT-S04'");
    EndDesk();
}

// The fields of a kept sheet: each its length in decimal, ':' and its bytes.
std::vector<std::string> SheetFields(const std::string& text)
{
    std::vector<std::string> fields;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t colon = text.find(':', at);
        if (colon == std::string::npos || colon == at || text.find_first_not_of("0123456789", at) != colon)
            break;
        const std::size_t length = std::stoul(text.substr(at, colon - at));
        fields.push_back(text.substr(colon + 1, length));
        at = colon + 1 + length;
    }
    return fields;
}

// The value after the field `name` of a kept sheet; -1 without one.
long long SheetNumber(const std::string& text, const std::string& name)
{
    const std::vector<std::string> fields = SheetFields(text);
    for (std::size_t i = 0; i + 1 < fields.size(); ++i)
        if (fields[i] == name && !fields[i + 1].empty() &&
            fields[i + 1].find_first_not_of("0123456789") == std::string::npos)
            return std::stoll(fields[i + 1]);
    return -1;
}

// A ten-minute test killed with the student's answer, the computer down for a few
// seconds, then started again with its wall clock an hour back, and after the next kill
// an hour ahead (VARSK_WALL_CLOCK_OFFSET: the clock the program sees). Each start counts
// what passed while the program was down by the classroom server's clock: the time used
// is what it was at the kill plus the time down, within a few seconds, both ways; the
// hour neither comes back nor goes, and the test stays open.
TEST_F(ExamSignalRun, TheClockSetAnHourBackOrAheadBetweenAKillAndTheNextStartMovesNoTime)
{
    ASSERT_NO_FATAL_FAILURE(StartDesk());
    const Test31Limit limit(server);
    limit.Set("10");

    std::unique_ptr<ProgramChild> program;
    std::optional<SheetRows> rows = StartExam(program, "first.err");
    ASSERT_TRUE(rows);
    person->XTestInput::Click(rows->left + 80, rows->tops.at(2) + 30);
    person->Type("12");
    ASSERT_TRUE(PollUntil([&] { return KeptHolds("1:32:12"); }, 30s)) << "the sheet is not kept as it is answered";
    ASSERT_EQ(KeptSheets().size(), 1u);
    const fs::path sheet = KeptSheets().front();
    using Steady = std::chrono::steady_clock;
    const auto seconds = [](Steady::duration d) { return std::chrono::duration_cast<std::chrono::seconds>(d).count(); };
    int start = 0;
    for (const int shift : {-3600, 3600}) {
        SCOPED_TRACE(shift);
        // The time as kept at its next keep (every few seconds), then killed at once.
        const long long keptBefore = SheetNumber(TestFolder::Read(sheet), "ran");
        ASSERT_TRUE(PollUntil([&] { return SheetNumber(TestFolder::Read(sheet), "ran") > keptBefore; }, 30s));
        const Steady::time_point keptAt = Steady::now();
        const std::string atKill = TestFolder::Read(sheet);
        const long long ran = SheetNumber(atKill, "ran");
        program->Signal(SIGKILL);
        ASSERT_NE(program->Wait(10s), -1);
        // The computer down for a while, then its clock moved.
        std::this_thread::sleep_for(5s);
        ::setenv("VARSK_WALL_CLOCK_OFFSET", std::to_string(shift).c_str(), 1);
        const std::string errors = "again" + std::to_string(++start) + ".err";
        const Steady::time_point spawned = Steady::now();
        rows = StartExam(program, errors);
        ::unsetenv("VARSK_WALL_CLOCK_OFFSET");
        ASSERT_TRUE(rows);
        ASSERT_TRUE(AnswerTheBox(errors));  // the answers are back
        // The time is kept again as the start counted it.
        ASSERT_TRUE(PollUntil([&] { return TestFolder::Read(sheet) != atKill; }, 30s));
        const std::string counted = TestFolder::Read(sheet);
        const long long ranNow = SheetNumber(counted, "ran");
        const long long upTo = seconds(Steady::now() - keptAt);
        const long long atLeast = seconds(spawned - keptAt);
        EXPECT_GE(ranNow, ran + atLeast - 2) << "the time down was given back";
        EXPECT_LE(ranNow, ran + upTo + 2) << "the time was taken away";
        EXPECT_EQ(SheetNumber(counted, "over"), 0);
        const std::string log = TestFolder::Read(m_folder / errors);
        EXPECT_NE(log.find("between the starts by the classroom server's clock"), std::string::npos) << log;
    }
    program->Signal(SIGTERM);
    ASSERT_NE(program->Wait(30s), -1);
    EXPECT_EQ(server.Count("623"), 0) << "a statement was sent";
    EndDesk();
}

std::string JoinSheetFields(const std::vector<std::string>& fields)
{
    std::string text;
    for (const std::string& field : fields)
        text += std::to_string(field.size()) + ":" + field;
    return text;
}

// A one-minute test answered (choice 2 of question 1), its time run out, not submitted
// (No), killed; then its kept sheet edited by hand before each next start: the time's
// fields taken out, the start set to now or into the future, the file cut short or a
// byte added, the answer changed to 3. Each start says in a box that the kept answers
// are not as the program kept them, comes back closed (a choice clicked is not taken)
// and offers the submission at once; the answer changed by hand is not on the sheet, and
// the submission then stores the student's own answers only.
TEST_F(ExamSignalRun, AKeptSheetEditedByHandComesBackClosedWithWhatItCanTrust)
{
    ASSERT_NO_FATAL_FAILURE(StartDesk());
    const auto forgetTheSubmission = [&] {
        Database(server, "delete from estimate_member_result where estimateid=31 and userid='HANBIT-S04'; "
                         "delete from estimate_image where estimateid=31 and userid='HANBIT-S04'");
    };
    forgetTheSubmission();
    const Test31Limit limit(server);
    limit.Set("1");

    std::unique_ptr<ProgramChild> program;
    std::optional<SheetRows> rows = StartExam(program, "first.err");
    ASSERT_TRUE(rows);
    person->XTestInput::Click(CircleX(*rows, 2), CircleY(*rows, 0));
    ASSERT_TRUE(PollUntil([&] { return KeptHolds("1:11:2"); }, 30s)) << "the sheet is not kept as it is answered";
    ASSERT_TRUE(AnswerTheBox("first.err", XK_Return, 120s));  // the time is over
    ASSERT_TRUE(AnswerTheBox("first.err", XK_Escape));        // submit? No
    ASSERT_TRUE(AnswerTheBox("first.err"));                   // not submitted, kept
    program->Signal(SIGKILL);
    ASSERT_NE(program->Wait(10s), -1);
    ASSERT_EQ(KeptSheets().size(), 1u);
    const fs::path sheet = KeptSheets().front();
    const std::string bytes = TestFolder::Read(sheet);
    const std::vector<std::string> fields = SheetFields(bytes);
    ASSERT_GT(fields.size(), 3u);
    // The value after the field `name`, changed.
    const auto set = [&](std::vector<std::string> edited, const std::string& name, const std::string& value) {
        const auto at = std::find(edited.begin() + 1, edited.end(), name);
        EXPECT_NE(at, edited.end()) << name;
        if (at != edited.end())
            *(at + 1) = value;
        return JoinSheetFields(edited);
    };
    std::vector<std::string> untimed;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] == "began" || fields[i] == "ran" || fields[i] == "over") {
            ++i;
            continue;
        }
        untimed.push_back(fields[i]);
    }
    const std::string now = std::to_string(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    const struct {
        const char* name;
        std::string text;
        bool answerBack;  // question 1's 2 on the sheet
    } cases[] = {
        {"the time's fields removed", JoinSheetFields(untimed), true},
        {"began set to now", set(fields, "began", now), true},
        {"began a day ahead", set(fields, "began", std::to_string(std::stoll(now) + 86400)), true},
        {"cut short", bytes.substr(0, bytes.size() - 20), false},
        {"a byte appended", bytes + "\n", false},
        {"question 1 changed to 3", set(fields, "2", "3"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder::Write(sheet, c.text);
        const std::string errors = std::string("edited-") + std::to_string(&c - cases) + ".err";
        rows = StartExam(program, errors);
        ASSERT_TRUE(rows);
        ASSERT_TRUE(AnswerTheBox(errors));  // not as kept: closed
        const std::string log = TestFolder::Read(m_folder / errors);
        EXPECT_NE(log.find("the kept sheet is not as it was kept"), std::string::npos) << log;
        ASSERT_TRUE(AnswerTheBox(errors));             // the time is over
        ASSERT_TRUE(AnswerTheBox(errors, XK_Escape));  // submit? No
        ASSERT_TRUE(AnswerTheBox(errors));             // not submitted, kept
        person->XTestInput::Click(CircleX(*rows, 4), CircleY(*rows, 1));
        EXPECT_FALSE(PollUntil([&] { return Selected(*rows, 1, 4); }, 2s)) << "an answer given on a closed sheet";
        EXPECT_FALSE(Selected(*rows, 0, 3)) << "the answer changed by hand is on the sheet";
        EXPECT_EQ(Selected(*rows, 0, 2), c.answerBack);
        if (&c != &cases[std::size(cases) - 1]) {
            program->Signal(SIGTERM);
            ASSERT_NE(program->Wait(30s), -1);
            continue;
        }
        // Submitted: question 1 is not stored as 3.
        const auto submit = SubmitButton(*rows);
        ASSERT_TRUE(submit) << "no submit button";
        person->XTestInput::Click(submit->first, submit->second);
        ASSERT_TRUE(AnswerTheBox(errors));  // submit? Yes
        ASSERT_TRUE(AnswerTheBox(errors));  // saved: the program ends
        ASSERT_NE(program->Wait(60s), -1);
        const std::string stored = Database(server, "select answertext from estimate_member_result where "
                                                    "estimateid=31 and userid='HANBIT-S04' and estimatedetailid=1");
        EXPECT_EQ(stored, "\n") << "question 1 stored as " << stored;  // a blank answer
    }
    EXPECT_GT(server.Count("623"), 0) << "nothing was submitted";
    forgetTheSubmission();
    EndDesk();
}

}  // namespace
