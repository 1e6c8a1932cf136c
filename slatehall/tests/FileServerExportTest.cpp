// The board library's file server managers through its exports: the common board's
// manager is made with the host's file server settings, loads the room's shared list
// through our VarskFSharing program (FTP test server, classroom test server), and the
// open-file exports reach it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "kits/pdf2image/RenderProgram.h"
#include "kits/pdf2image/pdf2image.h"
#include "net/hallgate/Hallgate.h"
#include "slatehall/BoardSessionPort.h"
#include "platform/Format.h"
#include "platform/Registry.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"
#include "slatehall/Slatehall.h"
#include "slatehall/tests/ContentEntries.h"
#include "slatehall/contents/PageBuilder.h"
#include "slatehall/contents/convert/DlgDocConv.h"
#include "slatehall/engine/packets/DocShareRequests.h"
#include "testing/ClassroomServer.h"
#include "testing/EachTurn.h"
#include "testing/FileServerAccount.h"
#include "testing/FtpServer.h"
#include "testing/MappedLibrary.h"
#include "testing/PdfFixture.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"
#include "uikit/Language.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const wchar_t* kCommonBoard = L"LUMORAPLUS4_COMMON_WB";

// The active board's contents text and its number of entries.
std::pair<std::wstring, int> Contents()
{
    std::wstring text(SLATEHALL_GetContentsLength() + 1, L'\0');
    int count = 0;
    int current = 0;
    if (!SLATEHALL_GetContentsList(text.data(), static_cast<int>(text.size()), count, current))
        return {};
    text.resize(std::wcslen(text.c_str()));
    return {text, count};
}

// The PDF renderer programs this process started that still run (zombies included:
// reaped ones are gone).
std::vector<pid_t> RendererChildren()
{
    std::vector<pid_t> found;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = TestFolder::Read(entry.path() / "stat");
        const auto open = stat.find('(');
        const auto close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size())
            continue;
        int parent = 0;
        char state = 0;
        if (std::sscanf(stat.c_str() + close + 2, "%c %d", &state, &parent) != 2 || parent != getpid())
            continue;
        if (stat.compare(open + 1, close - open - 1, std::string(pdf2image::kRenderProgram).substr(0, 15)) == 0)
            found.push_back(std::stoi(name));
    }
    return found;
}

// Nothing was refused or left out: the only box allowed is the board's notice that its
// uploads wait for the file server, which a test that never gives one may see on a slow run.
void ExpectNothingRefused(const std::vector<std::wstring>& boxes)
{
    const std::wstring uploadsWait = LangText(1041);
    for (const std::wstring& box : boxes)
        EXPECT_EQ(box.rfind(uploadsWait, 0), 0u) << platform::ToUtf8(box);
}

// Nothing runs or waits on the threads the board works on apart: its own pools, which
// belong to the application, and Qt's global one.
bool BoardThreadsIdle()
{
    for (const QThreadPool* pool : qApp->findChildren<QThreadPool*>())
        if (pool->activeThreadCount() > 0)
            return false;
    return QThreadPool::globalInstance()->activeThreadCount() == 0;
}

std::uint32_t Crc32(const unsigned char* data, std::size_t size)
{
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBigEndian(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

void PutLittleEndian(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A small PNG whose header says 60000 by 60000 pixels (14 GB once decoded); its pixel
// data is the small picture's.
std::string HugePng()
{
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::gray);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    std::string bytes(png.constData(), static_cast<std::size_t>(png.size()));
    // Signature (8), IHDR length (4) and type (4), width and height, ..., its CRC at 29.
    PutBigEndian(bytes, 16, 60000);
    PutBigEndian(bytes, 20, 60000);
    PutBigEndian(bytes, 29, Crc32(reinterpret_cast<const unsigned char*>(bytes.data()) + 12, 17));
    return bytes;
}

// A BMP whose header promises 30000 by 30000 pixels of 24 bits and whose file holds
// 100 bytes of them.
std::string LyingBmp()
{
    std::string bytes(54 + 100, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutLittleEndian(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
    PutLittleEndian(bytes, 10, 54);     // pixel data offset
    PutLittleEndian(bytes, 14, 40);     // info header size
    PutLittleEndian(bytes, 18, 30000);  // width
    PutLittleEndian(bytes, 22, 30000);  // height
    bytes[26] = 1;                      // planes
    bytes[28] = 24;                     // bits per pixel
    return bytes;
}

// `count` pages of 20 by 20 points, each a blue square: many pages that cost little.
bool WriteSmallPagesPdf(const std::string& path, int count)
{
    return WriteRawPdf(path, std::vector<RawPdfPage>(static_cast<std::size_t>(count),
                                                     RawPdfPage{20, 20, "0 0 1 rg 0 0 20 20 re f"}));
}

// The page files under `folder` (the board's work folder and anything in it), and the
// folders a conversion made there.
struct WorkFiles {
    int pages = 0;
    int conversionFolders = 0;
};
WorkFiles FilesUnder(const fs::path& folder)
{
    WorkFiles found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().extension() == ".jpg")
            ++found.pages;
        else if (entry.is_directory() && entry.path().filename().string().rfind("pdfpages", 0) == 0)
            ++found.conversionFolders;
    }
    return found;
}

class FileServerExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ftp.Running()) << ftp.Error();
        ASSERT_EQ(Hallgate_ConnectToServer(L"127.0.0.1", room.Port()), 1);
        // The test's own shared-list requests go over the same session as the board's.
        WireBoardToSession();
        room.Clear();
        setenv("VARSK_LOCAL_APPDATA", folder.Path().c_str(), 1);
        fs::create_directories(ftp.Root() / "DocFiles/sharedata/7/Temp1");
        host.resize(1000, 700);
        host.show();
    }
    void TearDown() override
    {
        SLATEHALL_Finalize();
        SetBoardWirePort(nullptr);
        Hallgate_DisconnectFromServer();
        unsetenv("VARSK_LOCAL_APPDATA");
    }

    // Boxes are recorded and answered; dialogs (the document conversion) run to their end.
    platform::ScopedModalAnswerer AnswerBoxes()
    {
        return platform::ScopedModalAnswerer([this](platform::ModalRequest& r) {
            if (r.kind == platform::ModalRequest::Kind::MessageBox)
                boxes.push_back(r.text);
            else if (r.dialog)
                PumpUntil([&] { return !r.dialog->isVisible(); }, 180s);
            return IDOK;
        });
    }
    // A small picture and a document in the test's local folder, by their full paths.
    std::wstring LocalPicture(const std::string& name, Qt::GlobalColor colour)
    {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(colour);
        EXPECT_TRUE(picture.save(QString::fromStdString((local.Path() / name).string())));
        return platform::FromUtf8((local.Path() / name).string());
    }
    std::wstring LocalPdf(const std::string& name, int pages)
    {
        EXPECT_TRUE(WritePdfFixture((local.Path() / name).string(), pages));
        return platform::FromUtf8((local.Path() / name).string());
    }

    FtpServer ftp;
    FileServerAccount account{ftp};
    ClassroomServer& room = ClassroomServer::Shared();
    TestFolder folder;
    TestFolder local;
    QWidget host;
    std::vector<std::wstring> boxes;
};

}  // namespace

TEST_F(FileServerExport, CommonBoardLoadsTheSharedListAndOpensLocalFiles)
{
    // A page shared earlier on the common board: in the room's list and on the file server.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(QString::fromStdString((ftp.Root() / "DocFiles/sharedata/7/Temp1/Img_1.png").string())));
    ASSERT_TRUE(CDocShareRequests(7, kCommonBoard).DocShareFileInsert(L"Img_1.png", L"shared.png", L"Image"));

    RECT rect{0, 0, 800, 600};
    ASSERT_EQ(SLATEHALL_Initialize(platform::HandleOf(&host), &rect, HWND(), nullptr, HWND(), nullptr), 1);
    SLATEHALL_SetFileServerInfo(ftp.HostW().c_str(), ftp.Port(), 0, 7, L"tch01", L"Teacher");
    SLATEHALL_SetUserType(USERTYPE_OWNER);
    ASSERT_EQ(SLATEHALL_ChangeView(VIEW_BOARD), 1);

    // The manager loads the list once its download link is up and fetches the page.
    ASSERT_TRUE(PumpUntil([] { return Contents().first.find(L"shared.png") != std::wstring::npos; }, 30s))
        << "the shared page never arrived; 480: " << room.Count("480") << ", 481: " << room.Count("481");
    EXPECT_EQ(room.Count("480"), 1);
    EXPECT_EQ(room.Count("481"), 1);
    EXPECT_EQ(Contents().second, 2);  // the first whiteboard page and the shared page

    // A three-page document opened through the export becomes three pages.
    const std::wstring pdf = LocalPdf("three.pdf", 3);
    auto answer = AnswerBoxes();
    CStringArray files{pdf};
    SLATEHALL_OpenLocalFile(files);
    EXPECT_TRUE(boxes.empty());
    const auto [text, count] = Contents();
    EXPECT_EQ(count, 5);
    EXPECT_NE(text.find(L"three.pdf"), std::wstring::npos) << platform::ToUtf8(text);

    // Opening it again is refused as already open; nothing is added.
    SLATEHALL_OpenLocalFileWithEdit(pdf.c_str(), FALSE);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Contents().second, 5);
}

// A new whiteboard page made by the host's command is shown, announced, registered in
// the room's shared list and selected there.
TEST_F(FileServerExport, NewWhiteboardPageIsRegisteredAndSelectedInTheRoom)
{
    RECT rect{0, 0, 800, 600};
    ASSERT_EQ(SLATEHALL_Initialize(platform::HandleOf(&host), &rect, HWND(), nullptr, HWND(), nullptr), 1);
    SLATEHALL_SetFileServerInfo(ftp.HostW().c_str(), ftp.Port(), 0, 7, L"tch01", L"Teacher");
    ASSERT_EQ(SLATEHALL_ChangeView(VIEW_BOARD), 1);
    // The board's manager asks for the shared list once it is up.
    ASSERT_TRUE(PumpUntil([&] { return room.Count("480") == 1; }, 30s));

    ASSERT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_NEW_PAGE, nullptr), 1);
    EXPECT_EQ(Contents().second, 2);
    int selected = -1;
    ASSERT_EQ(SLATEHALL_GetStatusDocControl(DOCTOOL_SELECT_PAGE, &selected), 1);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(room.Count("224"), 1);
    EXPECT_EQ(room.Last("224"), "LUMORAPLUS4_COMMON_WB\x01" "19\x01" "1\x01Whiteboard\x01Page 002\x01Whiteboard_Page 002");
    EXPECT_EQ(room.Count("218"), 1);
    EXPECT_EQ(room.Last("218"), "7\x01Whiteboard\x01Page 002\x01Whiteboard_Page 002\x01LUMORAPLUS4_COMMON_WB\x02");
    EXPECT_EQ(room.Count("223"), 1);
    EXPECT_EQ(room.Last("223"), "7\x01LUMORAPLUS4_COMMON_WB\x01Whiteboard_Page 002\x01" "1\x02");
}

// A file opened right after initialisation opens: the board's file server manager is
// there as soon as its board is, and starts its links once the host gives the server.
TEST_F(FileServerExport, FileOpenedRightAfterInitialisationBecomesAPage)
{
    std::wstring png = LocalPicture("first.png", Qt::blue);
    std::wstring pdf = LocalPdf("two.pdf", 2);
    auto answer = AnswerBoxes();

    RECT rect{0, 0, 800, 600};
    ASSERT_EQ(SLATEHALL_Initialize(platform::HandleOf(&host), &rect, HWND(), nullptr, HWND(), nullptr), 1);
    SLATEHALL_SetFileServerInfo(ftp.HostW().c_str(), ftp.Port(), 0, 7, L"tch01", L"Teacher");
    ASSERT_EQ(Contents().second, 1);  // the first whiteboard page
    EXPECT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_OPEN_FILE, png.data()), 1);
    ASSERT_TRUE(PumpUntil([] { return Contents().second == 2; }, 10s)) << platform::ToUtf8(Contents().first);
    EXPECT_NE(Contents().first.find(L"first.png"), std::wstring::npos) << platform::ToUtf8(Contents().first);

    EXPECT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_OPEN_FILE, pdf.data()), 1);
    ASSERT_TRUE(PumpUntil([] { return Contents().second == 4; }, 10s)) << platform::ToUtf8(Contents().first);
    EXPECT_TRUE(boxes.empty()) << platform::ToUtf8(boxes.front());
}

// A document of a thousand pages opened through the board's open command: the board's
// event loop keeps turning while the renderer converts it and while its pages arrive.
// A timer sees the renderer still at work with none of the pages listed yet, and looked
// at between the turns in which the pages come, the list is seen part-way at several
// counts. A board that waits for the renderer on its own thread, or takes in all the
// pages in one go, stands still for seconds and lets the loop turn only before and after.
TEST_F(FileServerExport, AThousandPageDocumentOpensWithoutFreezingTheBoard)
{
    constexpr int kPages = 1000;
    std::wstring pdf = LocalPdf("long.pdf", kPages);
    auto answer = AnswerBoxes();
    RECT rect{0, 0, 800, 600};
    ASSERT_EQ(SLATEHALL_Initialize(platform::HandleOf(&host), &rect, HWND(), nullptr, HWND(), nullptr), 1);
    ASSERT_EQ(Contents().second, 1);  // the first whiteboard page
    int whileConverting = 0;
    QTimer converting;
    converting.setInterval(10);
    QObject::connect(&converting, &QTimer::timeout, [&] {
        if (Contents().second == 1 && !RendererChildren().empty())
            ++whileConverting;
    });
    converting.start();
    std::set<int> partly;
    auto turns = std::make_unique<EachTurn>([&] {
        const int count = SLATEHALL_GetContentsLength() > 0 ? Contents().second : 0;
        if (count > 1 && count < kPages + 1)
            partly.insert(count);
    });
    EXPECT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_OPEN_FILE, pdf.data()), 1);
    ASSERT_TRUE(PumpUntil([] { return SLATEHALL_GetContentsLength() > 0 && Contents().second == kPages + 1; }, 240s))
        << Contents().second << " entries";
    converting.stop();
    turns.reset();
    std::printf("turns while converting %d, counts seen while arriving %zu\n", whileConverting, partly.size());
    EXPECT_GT(whileConverting, 0) << "the board stood still while the renderer converted the document";
    // The first turn takes ten pages and each later one as many as its few tens of
    // milliseconds allow: a thousand pages, each picture read for its thumbnail, take
    // more than a few turns on any machine (dozens here).
    EXPECT_GE(partly.size(), 3u) << "the board stood still while the pages arrived";
    ExpectNothingRefused(boxes);
}

// Pages at the pixel cap, opened through the board's open command, four documents at
// once: the board keeps turning while they arrive and their tiles are decoded, and a
// page chosen from the list shows without the board standing still for its picture.
// What decides is what the board did, which no load changes: it read none of these
// pictures on its own thread (a page at the cap read there holds it a quarter of a
// second or more), and its loop turned while its decoding threads were at work. Letter
// pages, which the board reads on its own thread as they are small, show that the count
// sees such reads.
TEST_F(FileServerExport, PagesAtThePixelCapArriveAndShowWithoutFreezingTheBoard)
{
    constexpr int kDocuments = 4;
    constexpr int kPages = 75;
    // Pages of 2949 by 4170 points, past the pixel cap at the renderer's resolution, in
    // red and blue stripes: pictures that take a while to decode.
    RawPdfPage poster{2949, 4170, ""};
    for (int stripe = 0; stripe < 200; ++stripe)
        poster.content += (stripe % 2 ? "0 0 1 rg " : "1 0 0 rg ") + std::to_string(stripe * 14) + " 0 7 4170 re f ";
    std::vector<fs::path> letters;
    std::vector<fs::path> posters;
    for (int i = 1; i <= kDocuments; ++i) {
        letters.push_back(local / ("letters" + std::to_string(i) + ".pdf"));
        posters.push_back(local / ("posters" + std::to_string(i) + ".pdf"));
        ASSERT_TRUE(WritePdfFixture(letters.back().string(), kPages));
        ASSERT_TRUE(WriteRawPdf(posters.back().string(),
                                std::vector<RawPdfPage>(static_cast<std::size_t>(kPages), poster)));
    }
    auto answer = AnswerBoxes();
    SLATEHALL_SetFileStoragePath(platform::FromUtf8(folder.Path().string() + "/").c_str());
    RECT rect{0, 0, 800, 600};
    ASSERT_EQ(SLATEHALL_Initialize(platform::HandleOf(&host), &rect, HWND(), nullptr, HWND(), nullptr), 1);
    // As in class, the board has its file server: the pages go up to it, and the
    // transfer's popup shows on the board while they do.
    SLATEHALL_SetFileServerInfo(ftp.HostW().c_str(), ftp.Port(), 0, 7, L"tch01", L"Teacher");
    // What the board did over a stretch: the pictures it read on its own thread, and the
    // turns of its loop (a timer's ticks) that came while its decoding threads worked.
    struct Did {
        int readOnBoard = 0;
        int turnsWhileDecoding = 0;
    };
    class Watch {
    public:
        Watch() : m_read(PageFilesReadOnInterfaceThread())
        {
            m_tick.setInterval(10);
            QObject::connect(&m_tick, &QTimer::timeout, [this] { m_turns += BoardThreadsIdle() ? 0 : 1; });
            m_tick.start();
        }
        Did Done() const { return Did{PageFilesReadOnInterfaceThread() - m_read, m_turns}; }

    private:
        int m_read;
        int m_turns = 0;
        QTimer m_tick;
    };
    // The rows of the first `most` pages of the documents named `name`.
    const auto firstRows = [](const wchar_t* name, std::size_t most) {
        const std::vector<std::wstring> entries = ContentEntries().first;
        std::vector<int> rows;
        for (int row = 0; row < static_cast<int>(entries.size()) && rows.size() < most; ++row) {
            if (entries[row].rfind(name, 0) == 0)
                rows.push_back(row);
        }
        EXPECT_EQ(rows.size(), most);
        return rows;
    };
    // The documents are opened; as soon as their pages are there, a person holds Page
    // Down through a hundred of them (a page chosen every 10 ms, each while those before
    // are still being shown, their tiles decoded and the pages sent to the file server).
    // Then whatever the board still does for them on other threads is waited for.
    struct Opened {
        Did arriving;
        std::size_t countsSeen = 0;  // page counts a turn saw part-way
        Did held;
    };
    const auto open = [&](const std::vector<fs::path>& files, const wchar_t* name) {
        const int count = Contents().second;
        Opened opened;
        {
            Watch watch;
            std::set<int> partly;
            EachTurn turns([&] {
                const int now = Contents().second;
                if (now > count && now < count + kDocuments * kPages)
                    partly.insert(now);
            });
            for (const fs::path& file : files) {
                std::wstring path = platform::FromUtf8(file.string());
                EXPECT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_OPEN_FILE, path.data()), 1);
            }
            EXPECT_TRUE(PumpUntil([&] { return Contents().second == count + kDocuments * kPages; }, 300s))
                << Contents().second;
            opened.arriving = watch.Done();
            opened.countsSeen = partly.size();
        }
        const std::vector<int> rows = firstRows(name, 100);
        Watch watch;
        QTimer key;
        key.setTimerType(Qt::PreciseTimer);
        std::size_t next = 0;
        QObject::connect(&key, &QTimer::timeout, [&] {
            if (next == rows.size())
                return key.stop();
            int wanted = rows[next++];
            EXPECT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_SELECT_PAGE, &wanted), 1);
        });
        key.start(10);
        EXPECT_TRUE(PumpUntil([&] { return !key.isActive(); }, 120s));
        int shown = -1;
        EXPECT_TRUE(SLATEHALL_GetStatusDocControl(DOCTOOL_SELECT_PAGE, &shown) && shown == rows.back());
        EXPECT_TRUE(PumpUntil(BoardThreadsIdle, 120s));
        QCoreApplication::processEvents();
        opened.held = watch.Done();
        return opened;
    };
    // Five pages of a kind chosen one after another, as the main program's page keys
    // choose them; each is shown and its picture has come before the next. Counted too:
    // the choices after which the board's threads were still at work for the page, that
    // is, whose picture the board had not made before it answered the choice.
    struct Chosen {
        Did did;
        int pictureStillComing = 0;
    };
    const auto choose = [&](const wchar_t* name) {
        const std::vector<int> rows = firstRows(name, 5);
        Chosen chosen;
        Watch watch;
        for (int row : rows) {
            int wanted = row;
            EXPECT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_SELECT_PAGE, &wanted), 1);
            chosen.pictureStillComing += BoardThreadsIdle() ? 0 : 1;
            int shown = -1;
            EXPECT_TRUE(SLATEHALL_GetStatusDocControl(DOCTOOL_SELECT_PAGE, &shown) && shown == row);
            EXPECT_TRUE(PumpUntil(BoardThreadsIdle, 60s));
            QCoreApplication::processEvents();
        }
        chosen.did = watch.Done();
        return chosen;
    };
    const Opened control = open(letters, L"letters");
    const Opened large = open(posters, L"posters");
    // The posters' pages are drawn at the pixel cap.
    int atCap = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder.Path())) {
        const QSize size = QImageReader(QString::fromStdString(entry.path().string())).size();
        atCap += entry.path().extension() == ".jpg" &&
                 qint64{size.width()} * size.height() > kPdfToImageMaxPagePixels * 9 / 10;
    }
    EXPECT_EQ(atCap, kDocuments * kPages);
    const Chosen chosenLetters = choose(L"letters");
    const Chosen chosenPosters = choose(L"posters");
    std::printf("read on the board / turns while decoding: arriving %d/%d (letters %d/%d), counts seen %zu, "
                "held %d/%d (letters %d/%d), chosen %d/%d (letters %d/%d), pictures still coming %d\n",
                large.arriving.readOnBoard, large.arriving.turnsWhileDecoding, control.arriving.readOnBoard,
                control.arriving.turnsWhileDecoding, large.countsSeen, large.held.readOnBoard,
                large.held.turnsWhileDecoding, control.held.readOnBoard, control.held.turnsWhileDecoding,
                chosenPosters.did.readOnBoard, chosenPosters.did.turnsWhileDecoding, chosenLetters.did.readOnBoard,
                chosenLetters.did.turnsWhileDecoding, chosenPosters.pictureStillComing);
    // A letter page is small enough to be made on the board's thread: the count sees it.
    EXPECT_GE(chosenLetters.did.readOnBoard, 5) << "the count missed the letter pages read on the board's thread";
    // None of the posters' pictures, tiles or pages, is read on the board's thread.
    EXPECT_EQ(large.arriving.readOnBoard, 0) << "the board decoded the pages' tiles on its own thread";
    EXPECT_EQ(large.held.readOnBoard, 0) << "the board decoded pages on its own thread while they were chosen quickly";
    EXPECT_EQ(chosenPosters.did.readOnBoard, 0) << "the board decoded a page it showed on its own thread";
    EXPECT_EQ(chosenPosters.pictureStillComing, 5) << "the board made a page's picture before it answered the choice";
    // The board's loop turned while the pages arrived (they are listed a few at a time)
    // and while their pictures were decoded; a board that waited for its decoding
    // threads would have seen them at work at none of its turns (nor does it, for
    // letter pages, whose pictures it makes on its own thread).
    EXPECT_GE(large.countsSeen, 3u) << "the board stood still while the pages arrived";
    EXPECT_GT(large.held.turnsWhileDecoding, 0) << "the board stood still while the pages chosen were decoded";
    EXPECT_GT(chosenPosters.did.turnsWhileDecoding, 0) << "the board stood still while a page's picture was decoded";
    ExpectNothingRefused(boxes);
    SLATEHALL_SetFileStoragePath(L"");
}

// A spreadsheet's sheet printed on one page, as a long sheet of 30,000 rows is: a page
// of 77 by 14,222 points, drawn 107 pixels wide and 19,753 tall. Its page on the board
// is a whiteboard page wide and as tall (40 million pixels, where the picture has 2),
// and is made off the board's thread: the board reads neither its picture nor its tile
// on its own thread, as it does a letter page's picture opened just before.
TEST_F(FileServerExport, ASheetOnOneLongPageOpensWithoutTheBoardWorkingForIt)
{
    const fs::path letter = local / "letter.pdf";
    const fs::path sheet = local / "sheet.pdf";
    ASSERT_TRUE(WritePdfFixture(letter.string(), 1));
    ASSERT_TRUE(WriteRawPdf(sheet.string(), {RawPdfPage{77, 14222, "0 0 1 rg 0 0 77 14222 re f"}}));
    auto answer = AnswerBoxes();
    SLATEHALL_SetFileStoragePath(platform::FromUtf8(folder.Path().string() + "/").c_str());
    RECT rect{0, 0, 800, 600};
    ASSERT_EQ(SLATEHALL_Initialize(platform::HandleOf(&host), &rect, HWND(), nullptr, HWND(), nullptr), 1);
    // The document is opened, its page is shown, and whatever the board does for it on
    // other threads is waited for; the answer is how many pictures the board read on
    // its own thread meanwhile.
    const auto open = [&](const fs::path& file) {
        const int count = Contents().second;
        const int read = PageFilesReadOnInterfaceThread();
        std::wstring path = platform::FromUtf8(file.string());
        EXPECT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_OPEN_FILE, path.data()), 1);
        EXPECT_TRUE(PumpUntil([&] { return Contents().second == count + 1; }, 120s));
        EXPECT_TRUE(PumpUntil(BoardThreadsIdle, 60s));
        QCoreApplication::processEvents();
        int shown = -1;
        EXPECT_TRUE(SLATEHALL_GetStatusDocControl(DOCTOOL_SELECT_PAGE, &shown) && shown == count);
        return PageFilesReadOnInterfaceThread() - read;
    };
    const int letterRead = open(letter);
    const int sheetRead = open(sheet);
    int tall = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder.Path()))
        tall += entry.path().extension() == ".jpg" &&
                QImageReader(QString::fromStdString(entry.path().string())).size().height() > 19000;
    EXPECT_EQ(tall, 1);
    std::printf("pictures read on the board's thread: sheet %d, letter %d\n", sheetRead, letterRead);
    EXPECT_GT(letterRead, 0) << "the count missed the letter page read on the board's thread";
    // A board that makes the page on its own thread works half a second or more for it.
    EXPECT_EQ(sheetRead, 0) << "the board read the sheet's picture on its own thread";
    ExpectNothingRefused(boxes);
    SLATEHALL_SetFileStoragePath(L"");
}

// Files opened before the host gives the file server are pages at once; their uploads
// wait for the upload link and reach the file server and the room's shared list (218)
// once the host gives the server, in the order they were opened.
TEST_F(FileServerExport, FilesOpenedBeforeTheServerIsGivenAreUploadedOnceItIs)
{
    std::wstring png = LocalPicture("early.png", Qt::red);
    std::wstring pdf = LocalPdf("early.pdf", 2);
    auto answer = AnswerBoxes();

    RECT rect{0, 0, 800, 600};
    ASSERT_EQ(SLATEHALL_Initialize(platform::HandleOf(&host), &rect, HWND(), nullptr, HWND(), nullptr), 1);
    EXPECT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_OPEN_FILE, png.data()), 1);
    EXPECT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_OPEN_FILE, pdf.data()), 1);
    ASSERT_TRUE(PumpUntil([] { return Contents().second == 4; }, 10s)) << platform::ToUtf8(Contents().first);
    EXPECT_EQ(room.Count("218"), 0);

    SLATEHALL_SetFileServerInfo(ftp.HostW().c_str(), ftp.Port(), 0, 7, L"tch01", L"Teacher");
    ASSERT_TRUE(PumpUntil([&] { return room.Count("218") == 3; }, 30s))
        << "218: " << room.Count("218") << ", boxes: " << boxes.size();
    // Registered in the room the host gave; the last one opened is the last registered.
    EXPECT_EQ(room.Last("218").rfind("7\x01", 0), 0u) << room.Last("218");
    EXPECT_NE(room.Last("218").find("early.pdf"), std::string::npos) << room.Last("218");
    EXPECT_NE(room.Last("218").find("Page 002"), std::string::npos) << room.Last("218");
    std::vector<std::string> uploaded;
    for (const fs::directory_entry& entry : fs::directory_iterator(ftp.Root() / "DocFiles/sharedata/7/Temp1"))
        uploaded.push_back(entry.path().filename().string());
    EXPECT_EQ(uploaded.size(), 3u);
    EXPECT_TRUE(boxes.empty()) << platform::ToUtf8(boxes.front());
}

// Documents and pictures from anyone, opened through the board's open command as the
// main program opens them: a PDF that would take the machine's memory or hours of
// work is refused with the converter's text and its renderer is gone; pages too large
// to draw at 100 dots per inch become pages scaled down to the pixel cap; a picture the
// board cannot read is refused with that text too. The program goes on, and the board
// opens a good file right after each.
TEST_F(FileServerExport, DocumentsTheBoardCannotUseAreRefusedAndTheBoardGoesOn)
{
    const std::wstring refused = LangText(1024);
    ASSERT_FALSE(refused.empty());
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> write;
        int pages;          // pages the document adds
        std::wstring box;   // the one box shown; empty: none
        int limitMs = 0;    // the conversion's time limit, shortened from 3 minutes
        std::uint64_t outputBytes = 0;  // what its page files may take, when shortened
    };
    const Case cases[] = {
        {"saves.pdf", [](const std::string& p) { return WriteNestedSavesPdf(p, 3000000); }, 0, refused},
        {"forms.pdf", [](const std::string& p) { return WriteDrawBombPdf(p, 30); }, 0, refused, 2000},
        // 40,000 pages of 20 by 20 inches: tens of milliseconds each, so the time runs out
        // long before the most pages a document may have, however idle the machine.
        {"pages.pdf", [](const std::string& p) { return WriteHugePagesPdf(p, 40000, 20); }, 0, refused, 1500},
        {"posters.pdf", [](const std::string& p) { return WriteHugePagesPdf(p, 6, 200); }, 6, L""},
        {"more posters.pdf", [](const std::string& p) { return WriteHugePagesPdf(p, 6, 200); }, 0,
         platform::FormatW(LangText(1841).c_str(), L"1"), 0, 1 << 20},
        {"torn.pdf", [](const std::string& p) { return WriteTornPdf(p, 3); }, 2,
         platform::FormatW(LangText(1840).c_str(), L"3")},
        {"wide.png", [](const std::string& p) { TestFolder::Write(p, HugePng()); return true; }, 0, refused},
        {"liar.bmp", [](const std::string& p) { TestFolder::Write(p, LyingBmp()); return true; }, 0, refused},
    };
    auto answer = AnswerBoxes();
    // The board's work folder in this test's folder, where its pages are looked at.
    SLATEHALL_SetFileStoragePath(platform::FromUtf8(folder.Path().string() + "/").c_str());
    RECT rect{0, 0, 800, 600};
    ASSERT_EQ(SLATEHALL_Initialize(platform::HandleOf(&host), &rect, HWND(), nullptr, HWND(), nullptr), 1);
    // The pages go to the file server as they come: none waits for it, however long
    // the cases take on a busy machine.
    SLATEHALL_SetFileServerInfo(ftp.HostW().c_str(), ftp.Port(), 0, 7, L"tch01", L"Teacher");
    int count = Contents().second;
    int good = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = local / c.name;
        ASSERT_TRUE(c.write(file.string()));
        boxes.clear();
        if (c.limitMs)
            setenv("VARSK_PDF_TIMEOUT_MS", std::to_string(c.limitMs).c_str(), 1);
        if (c.outputBytes)
            setenv("VARSK_PDF_OUTPUT_BYTES", std::to_string(c.outputBytes).c_str(), 1);
        const int pagesBefore = FilesUnder(folder.Path()).pages;
        QElapsedTimer clock;
        clock.start();
        std::wstring path = platform::FromUtf8(file.string());
        EXPECT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_OPEN_FILE, path.data()), 1);
        if (c.limitMs) {
            // Far below the 3 minutes the conversion would have had without it.
            EXPECT_GE(clock.elapsed(), c.limitMs);
            EXPECT_LT(clock.elapsed(), c.limitMs + 60000) << "the time limit did not end the conversion";
            unsetenv("VARSK_PDF_TIMEOUT_MS");
        }
        unsetenv("VARSK_PDF_OUTPUT_BYTES");
        EXPECT_EQ(Contents().second, count + c.pages) << platform::ToUtf8(Contents().first);
        // The conversion's files are the board's pages and nothing more.
        const WorkFiles after = FilesUnder(folder.Path());
        EXPECT_EQ(after.pages, pagesBefore + c.pages);
        EXPECT_EQ(after.conversionFolders, 0);
        if (!c.box.empty()) {
            // The case's box is waited for: it belongs to this case, whenever it comes.
            EXPECT_TRUE(PumpUntil([&] { return !boxes.empty(); }, 60s)) << "no box";
            EXPECT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes.empty() ? std::wstring() : boxes[0], c.box);
        } else {
            EXPECT_TRUE(boxes.empty()) << platform::ToUtf8(boxes.front());
        }
        EXPECT_TRUE(RendererChildren().empty()) << "a renderer outlived its conversion";
        // No conversion took more memory than a renderer may have.
        rusage children{};
        ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
        EXPECT_LE(std::uint64_t(children.ru_maxrss) * 1024, pdf2image::kRenderAddressSpaceBytes);
        count = Contents().second;

        // The board goes on: a good picture opens right after.
        boxes.clear();
        std::wstring picture = LocalPicture("good" + std::to_string(++good) + ".png", Qt::blue);
        EXPECT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_OPEN_FILE, picture.data()), 1);
        EXPECT_EQ(Contents().second, count + 1);
        EXPECT_TRUE(boxes.empty()) << platform::ToUtf8(boxes.front());
        count = Contents().second;
    }
    // The posters' pages were drawn whole at a lower resolution, none larger than the
    // cap; the torn document's two pages are letter size at 100 dots per inch.
    std::vector<QSize> sizes;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder.Path()))
        if (entry.path().extension() == ".jpg")
            sizes.push_back(QImageReader(QString::fromStdString(entry.path().string())).size());
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), QSize(850, 1100)), 2);
    EXPECT_EQ(std::count_if(sizes.begin(), sizes.end(),
                            [](const QSize& size) {
                                return size.width() == size.height() &&
                                       qint64(size.width()) * size.height() <= kPdfToImageMaxPagePixels &&
                                       size.width() > 4000;
                            }),
              6);
    SLATEHALL_SetFileStoragePath(L"");
}

// A document of more pages than four-digit page files can number: the board takes the
// first 9,999, names the others in the left-out text, and keeps no file of the
// conversion but its pages.
TEST_F(FileServerExport, PagesPastTheMostADocumentMayHaveAreNamedAndLeaveNoFile)
{
    constexpr int kPages = 12000;
    constexpr int kMost = 9999;
    const fs::path pdf = local / "long.pdf";
    ASSERT_TRUE(WriteSmallPagesPdf(pdf.string(), kPages));
    auto answer = AnswerBoxes();
    SLATEHALL_SetFileStoragePath(platform::FromUtf8(folder.Path().string() + "/").c_str());
    RECT rect{0, 0, 800, 600};
    ASSERT_EQ(SLATEHALL_Initialize(platform::HandleOf(&host), &rect, HWND(), nullptr, HWND(), nullptr), 1);
    const int count = Contents().second;
    std::wstring path = platform::FromUtf8(pdf.string());
    EXPECT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_OPEN_FILE, path.data()), 1);
    const std::wstring leftOut = platform::FormatW(LangText(1840).c_str(), L"10000-12000");
    EXPECT_TRUE(PumpUntil([&] { return std::count(boxes.begin(), boxes.end(), leftOut) > 0; }, 60s))
        << "no box named the pages left out";
    // The board's pages are those files; the board lists them as they arrive.
    EXPECT_TRUE(PumpUntil([&] { return Contents().second > count; }, 60s)) << "no page arrived";
    const WorkFiles files = FilesUnder(folder.Path());
    EXPECT_EQ(files.pages, kMost);
    EXPECT_EQ(files.conversionFolders, 0);
    // Said once (the board's later notices about its uploads, which wait for a file
    // server this test never gives, are another matter).
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), leftOut), 1);
    SLATEHALL_SetFileStoragePath(L"");
}

// A PDF the renderer refuses stays refused, also where a PDF reader is installed and the
// document printer is the default: nothing draws it in the board's own process.
TEST_F(FileServerExport, ARefusedPdfIsNeverDrawnInTheBoardsProcess)
{
    // A PDF reader in the settings store, and the document printer as the default one.
    setenv("VARSK_COMMON_APPDATA", folder.Path().c_str(), 1);
    const fs::path reader = local / "AcroRd32.exe";
    TestFolder::Write(reader, "#!/bin/sh\n");
    platform::RegistryKey::WriteString(platform::RegistryHive::LocalMachine,
                                       L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\AcroRd32.exe", L"",
                                       platform::FromUtf8(reader.string()));
    TestFolder::Write(folder / "print-spooler.ini",
                      "[Printers]\nActMask Virtual Printer=installed\n[Default]\nPrinter=ActMask Virtual Printer\n");
    // A document the renderer cannot finish in its time however idle the machine: its one
    // page takes hours. (A small document under a limit of a millisecond is no refusal: the
    // renderer may draw it before the board looks at the clock again.)
    const fs::path pdf = local / "forms.pdf";
    ASSERT_TRUE(WriteDrawBombPdf(pdf.string(), 30));
    auto answer = AnswerBoxes();
    RECT rect{0, 0, 800, 600};
    ASSERT_EQ(SLATEHALL_Initialize(platform::HandleOf(&host), &rect, HWND(), nullptr, HWND(), nullptr), 1);
    const int count = Contents().second;
    setenv("VARSK_PDF_TIMEOUT_MS", "1000", 1);
    std::wstring path = platform::FromUtf8(pdf.string());
    EXPECT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_OPEN_FILE, path.data()), 1);
    unsetenv("VARSK_PDF_TIMEOUT_MS");
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }, 60s)) << "no box";
    EXPECT_EQ(boxes, std::vector<std::wstring>{LangText(1024)});
    EXPECT_EQ(Contents().second, count);
    EXPECT_TRUE(RendererChildren().empty()) << "a renderer outlived its conversion";
    EXPECT_FALSE(LibraryMapped("DocRenderPdf")) << "a PDF was drawn in the board's process";
    EXPECT_FALSE(LibraryMapped("poppler")) << "a PDF was drawn in the board's process";
    unsetenv("VARSK_COMMON_APPDATA");
}

// Cancel on a conversion that would run for hours ends the dialog and its renderer
// before the conversion's own time limit (a minute here), says nothing more, and the
// board opens a good file right after. A conversion that outlived the Cancel would run
// to that limit, however quickly the machine answers the Cancel.
TEST_F(FileServerExport, CancelStopsAPdfConversionBeforeItsTimeLimit)
{
    constexpr auto kTimeLimit = 60s;
    const fs::path pdf = local / "forms.pdf";
    ASSERT_TRUE(WriteDrawBombPdf(pdf.string(), 30));
    RECT rect{0, 0, 800, 600};
    ASSERT_EQ(SLATEHALL_Initialize(platform::HandleOf(&host), &rect, HWND(), nullptr, HWND(), nullptr), 1);
    const int count = Contents().second;
    std::vector<pid_t> renderers;
    setenv("VARSK_PDF_TIMEOUT_MS", std::to_string(std::chrono::milliseconds(kTimeLimit).count()).c_str(), 1);
    QElapsedTimer sinceOpen;
    sinceOpen.start();
    {
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& r) {
            // The one dialog of an open is the conversion dialog.
            QDialog* dialog = r.dialog;
            if (r.kind == platform::ModalRequest::Kind::MessageBox || !dialog) {
                boxes.push_back(r.text);
                return IDOK;
            }
            EXPECT_TRUE(PumpUntil([&] { return !(renderers = RendererChildren()).empty(); }, 20s));
            platform::SendMessage(platform::HandleOf(dialog), WM_COMMAND, CDlgDocConv::kCancelCommand, 0);
            PumpUntil([&] { return !dialog->isVisible(); }, 10s);
            return IDCANCEL;
        });
        std::wstring path = platform::FromUtf8(pdf.string());
        EXPECT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_OPEN_FILE, path.data()), 1);
    }
    // The open returns once the dialog and its worker are gone; the renderer went first.
    const std::chrono::milliseconds tookOpen(sinceOpen.elapsed());
    unsetenv("VARSK_PDF_TIMEOUT_MS");
    ASSERT_EQ(renderers.size(), 1u) << "the renderer never started";
    EXPECT_LT(tookOpen, kTimeLimit) << "the conversion outlived the cancel";
    EXPECT_TRUE(RendererChildren().empty()) << "renderer " << renderers[0] << " still runs";
    EXPECT_TRUE(boxes.empty()) << platform::ToUtf8(boxes.front());
    EXPECT_EQ(Contents().second, count);

    auto answer = AnswerBoxes();
    std::wstring picture = LocalPicture("after.png", Qt::blue);
    EXPECT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_OPEN_FILE, picture.data()), 1);
    EXPECT_EQ(Contents().second, count + 1);
}
