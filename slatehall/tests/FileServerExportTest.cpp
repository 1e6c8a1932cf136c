// The board library's file server managers through its exports: the common board's
// manager is made with the host's file server settings, loads the room's shared list
// through our VarskFSharing program (FTP test server, classroom test server), and the
// open-file exports reach it.
#include <gtest/gtest.h>

#include <QDialog>
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <filesystem>

#include "net/hallgate/Hallgate.h"
#include "slatehall/BoardSessionPort.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"
#include "slatehall/Slatehall.h"
#include "slatehall/engine/packets/DocShareRequests.h"
#include "testing/ClassroomServer.h"
#include "testing/EventLoopGaps.h"
#include "testing/FileServerAccount.h"
#include "testing/FtpServer.h"
#include "testing/PdfFixture.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"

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
                PumpUntil([&] { return !r.dialog->isVisible(); }, 30s);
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
// event loop keeps turning while it is converted and while its pages arrive.
TEST_F(FileServerExport, AThousandPageDocumentOpensWithoutFreezingTheBoard)
{
    constexpr int kPages = 1000;
    std::wstring pdf = LocalPdf("long.pdf", kPages);
    auto answer = AnswerBoxes();
    RECT rect{0, 0, 800, 600};
    ASSERT_EQ(SLATEHALL_Initialize(platform::HandleOf(&host), &rect, HWND(), nullptr, HWND(), nullptr), 1);
    ASSERT_EQ(Contents().second, 1);  // the first whiteboard page
    EventLoopGaps gaps;
    EXPECT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_OPEN_FILE, pdf.data()), 1);
    ASSERT_TRUE(PumpUntil([] { return SLATEHALL_GetContentsLength() > 0 && Contents().second == kPages + 1; }, 120s))
        << Contents().second << " entries";
    EXPECT_LT(gaps.Longest(), 1s) << "the board stood still while the document opened";
    EXPECT_TRUE(boxes.empty()) << platform::ToUtf8(boxes.front());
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
