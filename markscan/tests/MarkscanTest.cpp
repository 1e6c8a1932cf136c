// The library's exports against the classroom test server and a real FTP server.
// The library keeps one state per process, so the tests run in this order.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <chrono>

#include <filesystem>
#include <memory>
#include <string>

#include "markscan/Markscan.h"
#include "markscan/tests/DemoEstimates.h"
#include "markscan/tests/DemoServersTest.h"
#include "markscan/tests/ModalBoxes.h"
#include "markscan/tests/LocalFolders.h"
#include "markscan/tests/PaperFiles.h"
#include "markscan/tests/TransferTimings.h"
#include "platform/Locale.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"

namespace fs = std::filesystem;

namespace {

// A host window that records the messages it receives.
class HostWindow : public QWidget, public platform::MessageWindow {
public:
    HostWindow() : MessageWindow(this) { resize(340, 640); }
    std::vector<std::pair<WPARAM, LPARAM>> submits;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == UM_OMR_SUBMIT)
            submits.emplace_back(wParam, lParam);
        return 0;
    }
};

void Pump()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The answer windows among the host's children.
std::vector<QWidget*> Sheets(const QWidget& host)
{
    std::vector<QWidget*> sheets;
    for (QWidget* child : host.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (platform::GetDlgItem(child, 4103))
            sheets.push_back(child);
    return sheets;
}

QAbstractButton* SubmitButton(QWidget* sheet) { return qobject_cast<QAbstractButton*>(platform::GetDlgItem(sheet, 4103)); }

class MarkscanTest : public DemoServersTest {
protected:
    void SetUp() override
    {
        DemoServersTest::SetUp();
        if (HasFatalFailure())
            return;
        Markscan_SetServerInfo(L"127.0.0.1", static_cast<int>(server.Port()));
    }

    void UseSite()
    {
        Markscan_SetSite(demo::kSiteKey, s_ftp->HostW().c_str(), s_ftp->Port(), demo::kSiteWebRoot);
    }

};

TEST_F(MarkscanTest, BrandTablesUntilTheSiteIsSet)
{
    EXPECT_FALSE(Markscan_GetEstimate(L"kim", L"김", 0, 7, 1, 0));  // the site key is still empty
    EXPECT_EQ(server.Last("622"), "\x01select sequence, title, subjectid, academyid, paper, tutoremail, tutoremail, "
                                  "createdat, time from qv_estimate where sequence=7\x01" "9\x02");
    Markscan_SetSite(L"velquor", s_ftp->HostW().c_str(), s_ftp->Port(), demo::kBrandWebRoot);
    EXPECT_FALSE(Markscan_GetEstimate(L"kim", L"김", 0, 7, 1, 0));
    EXPECT_EQ(server.Last("622").rfind("velquor\x01select sequence, title,", 0), 0u);
    Markscan_SetSite(L"", s_ftp->HostW().c_str(), s_ftp->Port(), demo::kSiteWebRoot);
    EXPECT_FALSE(Markscan_GetEstimate(L"kim", L"김", 0, 7, 1, 0));
    EXPECT_EQ(server.Last("622").rfind("\x01select id,name,", 0), 0u);
}

TEST_F(MarkscanTest, StudentLoadsATestAndItsPaper)
{
    UseSite();
    ASSERT_TRUE(Markscan_GetEstimate(L"HANBIT-S01", L"이민준", 5, demo::kSiteEstimate, 3, 0));
    EXPECT_STREQ(Markscan_GetEstimateTitle(), L"1학기 중간 평가 (수학)");
    EXPECT_EQ(Markscan_GetEstimateName(), Markscan_GetEstimateTitle());
    EXPECT_TRUE(Markscan_IsSubmitted(1));
    EXPECT_TRUE(Markscan_IsSubmitted(2));
    EXPECT_FALSE(Markscan_IsSubmitted(3));
    EXPECT_EQ(Markscan_GetEstimateMemberResultTask(2), 1);

    wchar_t buffer[MAX_PATH] = L"";
    ASSERT_TRUE(Markscan_GetContentFilePath(buffer));
    EXPECT_EQ(fs::path(platform::ToUtf8(buffer)), folders.BoardFiles() / "paper.pdf");
    EXPECT_EQ(TestFolder::Read(folders.BoardFiles() / "paper.pdf"), "%PDF-1.4 site paper 31");
}

// Puts `paper` where the site's test keeps it on `partner`, and points the site there.
void OfferPaper(const FtpServer& partner, const std::string& paper)
{
    fs::create_directories((partner.Root() / demo::kSitePaper).parent_path());
    TestFolder::Write(partner.Root() / demo::kSitePaper, paper);
    Markscan_SetSite(demo::kSiteKey, partner.HostW().c_str(), partner.Port(), demo::kSiteWebRoot);
}

// A paper transfer that the server ends early with success (226): the paper is not
// fetched when the server names its size (here only in a listing, SIZE is refused),
// nor when nothing names a size and the paper does not read whole; a whole paper that
// no size confirms is fetched. A failed fetch leaves the caller's buffer and the paper
// of an earlier fetch alone.
TEST_F(MarkscanTest, PaperThatDidNotArriveWholeIsNotFetched)
{
    struct Case {
        const char* what;
        const char* refuse;
        int sendBytes;
        bool fetched;
    } cases[] = {
        {"cut short, the listing names the size", "SIZE", 233, false},
        {"cut short, no size anywhere, no end mark", "SIZE,LIST,MLSD", 233, false},
        {"whole, no size anywhere, it reads whole", "SIZE,LIST,MLSD", -1, true},
    };
    const std::string paper = paperfiles::WholePdf(467);
    UseSite();
    ASSERT_TRUE(Markscan_GetEstimate(L"HANBIT-S02", L"최서연", 5, demo::kSiteEstimate, 1, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FtpServer::Options options = demo::FtpOptions();
        options.refuse = c.refuse;
        options.sendBytes = c.sendBytes;
        FtpServer partner(options);
        ASSERT_TRUE(partner.Running()) << partner.Error();
        OfferPaper(partner, paper);
        fs::create_directories(folders.BoardFiles());
        TestFolder::Write(folders.BoardFiles() / "paper.pdf", "an earlier paper");
        wchar_t buffer[MAX_PATH] = L"unchanged";
        EXPECT_EQ(Markscan_GetContentFilePath(buffer), c.fetched ? TRUE : FALSE);
        EXPECT_EQ(TestFolder::Read(folders.BoardFiles() / "paper.pdf"), c.fetched ? paper : "an earlier paper");
        if (!c.fetched)
            EXPECT_STREQ(buffer, L"unchanged");
    }
}

// A picture in `format` as a real encoder writes it.
std::string EncodedPicture(const char* format)
{
    QImage picture(120, 90, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 2, y * 3, (x * y) & 0xFF));
    QByteArray bytes;
    QBuffer out(&bytes);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly) && picture.save(&out, format)) << format;
    return bytes.toStdString();
}

// With no size named anywhere (SIZE, LIST and MLSD refused), a paper is fetched only
// when it reads whole by its own structure: each kind whole is fetched; a compound
// document cut at a 64 KiB boundary (its allocation table whole, its streams running
// past the cut) and a GIF cut right after a ';' byte inside its pictures are not.
TEST_F(MarkscanTest, PaperOfEachKindIsFetchedWholeAndRefusedCutWhenNoSizeIsNamed)
{
    std::string filler(300000, '\0');
    for (std::size_t i = 0; i < filler.size(); ++i)
        filler[i] = static_cast<char>((i * 7919) >> 5);
    const std::string doc =
        paperfiles::Compound({{"WordDocument", filler}, {"1Table", filler.substr(0, 6000)}, {"CompObj", "word"}});
    const std::string gif = paperfiles::Gif(3);
    const auto afterSemicolon = [&](std::size_t from) { return static_cast<int>(gif.find(';', from) + 1); };
    struct Case {
        const char* what;
        std::string paper;
        int sendBytes;  // -1: all of it
    } cases[] = {
        {"PDF", paperfiles::WholePdf(2000), -1},
        {"PNG", EncodedPicture("PNG"), -1},
        {"JPEG", EncodedPicture("JPEG"), -1},
        {"BMP", EncodedPicture("BMP"), -1},
        {"GIF", gif, -1},
        {"compound document", doc, -1},
        {"ZIP container", paperfiles::Zip("Contents/section0.xml", filler.substr(0, 9000)), -1},
        {"compound document cut at 64 KiB", doc, 65536},
        {"compound document cut at 192 KiB", doc, 3 * 65536},
        {"GIF cut after a ';' of its first picture", gif, afterSemicolon(1200)},
        {"GIF cut after a ';' of its last picture", gif, afterSemicolon(gif.size() - 600)},
    };
    UseSite();
    ASSERT_TRUE(Markscan_GetEstimate(L"HANBIT-S02", L"최서연", 5, demo::kSiteEstimate, 1, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FtpServer::Options options = demo::FtpOptions();
        options.refuse = "SIZE,LIST,MLSD";
        options.sendBytes = c.sendBytes;
        FtpServer partner(options);
        ASSERT_TRUE(partner.Running()) << partner.Error();
        OfferPaper(partner, c.paper);
        fs::create_directories(folders.BoardFiles());
        TestFolder::Write(folders.BoardFiles() / "paper.pdf", "an earlier paper");
        wchar_t buffer[MAX_PATH] = L"unchanged";
        int result = -1;
        EXPECT_EQ(Boxes([&] { result = Markscan_GetContentFilePath(buffer); }), std::vector<std::wstring>{});
        const bool whole = c.sendBytes < 0;
        EXPECT_EQ(result, whole ? TRUE : FALSE);
        EXPECT_EQ(TestFolder::Read(folders.BoardFiles() / "paper.pdf"), whole ? c.paper : "an earlier paper");
    }
}

// Servers that answer, but too slowly for an exam: one that sends the paper at 2 bytes
// a second, one that answers every command after 1.5 s (each reply well within its own
// limit). The fetch as a whole gives up at its deadline (2 s here) while the interface
// thread goes on running its timers.
TEST_F(MarkscanTest, SlowPaperServersEndTheFetchAtItsDeadlineWhileTheWindowStaysLive)
{
    struct Case {
        const char* what;
        int bytesPerSecond;
        int replyDelayMs;
    } cases[] = {
        {"drip-feed", 2, 0},
        {"every reply late", 0, 1500},
    };
    UseSite();
    ASSERT_TRUE(Markscan_GetEstimate(L"HANBIT-S02", L"최서연", 5, demo::kSiteEstimate, 1, 0));
    const TransferDeadlines deadlines(2000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FtpServer::Options options = demo::FtpOptions();
        options.rateBytesPerSecond = c.bytesPerSecond;
        options.replyDelayMs = c.replyDelayMs;
        FtpServer partner(options);
        ASSERT_TRUE(partner.Running()) << partner.Error();
        OfferPaper(partner, paperfiles::WholePdf(467));
        wchar_t buffer[MAX_PATH] = L"unchanged";
        int result = -1;
        const auto start = std::chrono::steady_clock::now();
        const int turns = LoopTurnsDuring([&] { result = Markscan_GetContentFilePath(buffer); });
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(result, FALSE);
        EXPECT_STREQ(buffer, L"unchanged");
        // The FTP client notices a passed deadline within about a second.
        EXPECT_LT(took, std::chrono::milliseconds(2000 + 2000));
        // The window stays live all along: the loop turns thousands of times in the
        // seconds the transfer waits.
        EXPECT_GT(turns, 100) << "the window stood still while the transfer waited";
    }
}

// A picture paper that cannot be decoded (60000 x 60000 pixels) would show nothing on
// the board: it is refused, and a box says that it cannot be shown.
TEST_F(MarkscanTest, PicturePaperThatCannotBeDecodedIsRefusedWithABox)
{
    platform::SetThreadUILanguage(1042);
    TestFolder::Write(s_ftp->Root() / demo::kSitePaper, paperfiles::HugePng(60000));
    UseSite();
    ASSERT_TRUE(Markscan_GetEstimate(L"HANBIT-S02", L"최서연", 5, demo::kSiteEstimate, 1, 0));
    wchar_t buffer[MAX_PATH] = L"unchanged";
    int result = -1;
    EXPECT_EQ(Boxes([&] { result = Markscan_GetContentFilePath(buffer); }),
              std::vector<std::wstring>{L"페이지가 너무 커서 표시할 수 없습니다 (60000 x 60000 픽셀)."});
    EXPECT_EQ(result, FALSE);
    EXPECT_STREQ(buffer, L"unchanged");

    // A picture of a size the board shows is fetched without a word.
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::darkBlue);
    QByteArray png;
    QBuffer out(&png);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && small.save(&out, "PNG"));
    TestFolder::Write(s_ftp->Root() / demo::kSitePaper, png.toStdString());
    EXPECT_EQ(Boxes([&] { result = Markscan_GetContentFilePath(buffer); }), std::vector<std::wstring>{});
    EXPECT_EQ(result, TRUE);
}

TEST_F(MarkscanTest, SubmittedPagesOfATask)
{
    UseSite();
    ASSERT_TRUE(Markscan_GetEstimate(L"HANBIT-S01", L"이민준", 5, demo::kSiteEstimate, 1, 1));
    ASSERT_EQ(Markscan_GetSubmittedContentFileList(1), 2);
    ASSERT_NE(Markscan_GetSubmittedContentFilePath(1), nullptr);
    EXPECT_EQ(fs::path(platform::ToUtf8(Markscan_GetSubmittedContentFilePath(0))), folders.BoardFiles() / "페이지-001.jpg");
    EXPECT_EQ(fs::path(platform::ToUtf8(Markscan_GetSubmittedContentFilePath(1))), folders.BoardFiles() / "페이지-002.png");
    EXPECT_EQ(TestFolder::Read(folders.BoardFiles() / "페이지-002.png"), "task 1 page 2");
    EXPECT_EQ(Markscan_GetSubmittedContentFilePath(-1), nullptr);
    EXPECT_EQ(Markscan_GetSubmittedContentFilePath(2), nullptr);
    EXPECT_EQ(Markscan_GetSubmittedContentFileList(3), 0);
    EXPECT_EQ(Markscan_GetSubmittedContentFilePath(0), nullptr);
}

TEST_F(MarkscanTest, BadInput)
{
    UseSite();
    // Unknown estimate: the load fails and nothing counts as submitted.
    EXPECT_FALSE(Markscan_GetEstimate(L"HANBIT-S01", L"이민준", 5, 999, 1, 0));
    EXPECT_FALSE(Markscan_IsSubmitted(1));
    EXPECT_STREQ(Markscan_GetEstimateTitle(), L"");
    // No member: the test loads without answers.
    EXPECT_TRUE(Markscan_GetEstimate(nullptr, nullptr, 5, demo::kSiteEstimate, 1, 0));
    EXPECT_FALSE(Markscan_IsSubmitted(1));

    // FTP refused: no paper, the buffer stays as it was; no pages.
    ASSERT_TRUE(Markscan_GetEstimate(L"HANBIT-S01", L"이민준", 5, demo::kSiteEstimate, 1, 0));
    s_ftp->Stop();
    wchar_t buffer[MAX_PATH] = L"unchanged";
    EXPECT_FALSE(Markscan_GetContentFilePath(buffer));
    EXPECT_STREQ(buffer, L"unchanged");
    EXPECT_FALSE(Markscan_GetContentFilePath(nullptr));
    EXPECT_EQ(Markscan_GetSubmittedContentFileList(1), 0);
    s_ftp = std::make_unique<FtpServer>(demo::FtpOptions());

    // Server down: the load fails, and so does the page query.
    Markscan_SetServerInfo(L"127.0.0.1", 1);
    EXPECT_FALSE(Markscan_GetEstimate(L"HANBIT-S01", L"이민준", 5, demo::kSiteEstimate, 1, 0));
    EXPECT_EQ(Markscan_GetSubmittedContentFileList(1), -1);
    Markscan_SetServerInfo(nullptr, 0);
    EXPECT_FALSE(Markscan_GetEstimate(L"HANBIT-S01", L"이민준", 5, demo::kSiteEstimate, 1, 0));
}

TEST_F(MarkscanTest, AnswerWindowOfAStudentInAHostWindow)
{
    platform::SetThreadUILanguage(1042);
    UseSite();
    HostWindow host;
    host.show();
    // Without a window these do nothing; a null parent makes none.
    Markscan_OMRMoveWindow(RECT{0, 0, 100, 100});
    Markscan_OMRCreateQuestion();
    Markscan_OMRDeleteWindow();
    Markscan_OMRCreateWindow(nullptr, RECT{0, 0, 100, 100});
    Markscan_OMRMoveWindow(RECT{0, 0, 100, 100});

    Markscan_SetEstimateMode(host.GetSafeHwnd(), 0);
    ASSERT_TRUE(Markscan_GetEstimate(L"HANBIT-S02", L"최서연", 5, demo::kSiteEstimate, 1, 0));
    Markscan_OMRCreateWindow(&host, RECT{10, 20, 330, 620});
    ASSERT_EQ(Sheets(host).size(), 1u);
    QWidget* sheet = Sheets(host)[0];
    EXPECT_EQ(sheet->geometry(), QRect(10, 20, 320, 600));
    Markscan_OMRCreateWindow(&host, RECT{0, 0, 340, 640});  // only moves it
    ASSERT_EQ(Sheets(host).size(), 1u);
    EXPECT_EQ(sheet->geometry(), QRect(0, 0, 340, 640));

    Markscan_OMRCreateQuestion();
    Markscan_OMRCreateQuestion();
    int rows = 0;
    for (QWidget* child : sheet->findChildren<QWidget*>())
        rows += platform::GetDlgCtrlID(child) == 4112 ? 1 : 0;
    EXPECT_EQ(rows, 5);  // the five questions of a known kind, once
    QAbstractButton* submit = SubmitButton(sheet);
    ASSERT_NE(submit, nullptr);
    EXPECT_EQ(submit->text().toStdWString(), L"답안지 제출");
    EXPECT_TRUE(submit->isEnabled());

    std::vector<std::wstring> asked;
    {
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& r) {
            asked.push_back(r.text);
            return IDYES;
        });
        QTest::mouseClick(submit, Qt::LeftButton);
        Pump();
    }
    EXPECT_EQ(asked, std::vector<std::wstring>{L"답안을 제출하시겠습니까?"});
    ASSERT_EQ(host.submits.size(), 1u);
    EXPECT_EQ(host.submits[0], (std::pair<WPARAM, LPARAM>{0, 0}));

    Markscan_OMRMoveWindow(RECT{5, 6, 305, 506});
    EXPECT_EQ(sheet->geometry(), QRect(5, 6, 300, 500));
    Markscan_OMRDeleteWindow();
    EXPECT_TRUE(Sheets(host).empty());
}

TEST_F(MarkscanTest, AnswerWindowOfATeacherFollowsTheTaskSelection)
{
    platform::SetThreadUILanguage(1042);
    UseSite();
    auto host = std::make_unique<HostWindow>();
    host->show();
    Markscan_SetEstimateMode(host->GetSafeHwnd(), 0);
    ASSERT_TRUE(Markscan_GetEstimate(L"HANBIT-S01", L"이민준", 5, demo::kSiteEstimate, 1, 1));
    Markscan_OMRCreateWindow(host.get(), RECT{0, 0, 340, 640});
    Markscan_OMRCreateQuestion();
    ASSERT_EQ(Sheets(*host).size(), 1u);
    QAbstractButton* submit = SubmitButton(Sheets(*host)[0]);
    ASSERT_NE(submit, nullptr);
    EXPECT_EQ(submit->text().toStdWString(), L"답안지 제출");
    EXPECT_EQ(Markscan_GetEstimateMemberResultTask(1), 1);
    EXPECT_EQ(submit->text().toStdWString(), L"채점 결과 저장");

    // The host goes first: the window goes with it, and the calls find none.
    host.reset();
    Markscan_OMRCreateQuestion();
    Markscan_OMRMoveWindow(RECT{0, 0, 10, 10});
    Markscan_OMRDeleteWindow();
    EXPECT_EQ(Markscan_GetEstimateMemberResultTask(2), 1);
    HostWindow second;
    Markscan_OMRCreateWindow(&second, RECT{0, 0, 200, 300});
    EXPECT_EQ(Sheets(second).size(), 1u);
    Markscan_OMRDeleteWindow();
}

}  // namespace
