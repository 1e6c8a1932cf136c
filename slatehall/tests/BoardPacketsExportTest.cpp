// Board packet texts handed to SLATEHALL_ServerPacketReceived reach the board their
// sender id names, through the library's container, receive ring and worker, and are
// applied to that board's page (checked by sampled pixels of the saved page). Records
// reach the boards in arrival order however long the user-interface thread is busy, and
// a flood is refused at the entry without losing what was taken.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <QWidget>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/ModuleLog.h"
#include "platform/TextCodec.h"
#include "platform/ui/Window.h"
#include "slatehall/Slatehall.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/packets/BoardPacketBodies.h"
#include "slatehall/engine/packets/PacketReceiver.h"
#include "testing/ReviewPictures.h"
#include "testing/TestFolder.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Board id, U+0001, type, U+0001, then the body's bytes (odd sizes padded).
std::vector<BYTE> PacketText(const std::wstring& boardId, int type, const boardpkt::Bytes& body)
{
    std::vector<BYTE> out;
    for (const char16_t c : platform::ToUtf16(boardId + L"\x01" + std::to_wstring(type) + L"\x01")) {
        out.push_back(static_cast<BYTE>(c & 0xFF));
        out.push_back(static_cast<BYTE>(c >> 8));
    }
    out.insert(out.end(), body.begin(), body.end());
    if (out.size() % 2)
        out.push_back(0);
    return out;
}

boardpkt::Bytes Utf16(const std::wstring& text)
{
    boardpkt::Bytes out;
    for (const char16_t c : platform::ToUtf16(text)) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}

// A well-formed body for every type of the registry.
boardpkt::Bytes BodyOf(int type)
{
    switch (type) {
    case DRAW_SCREEN_CAPTURE:
    case DRAW_SCREEN_CAPTURE_ALT:
    case DRAW_CAPTURE_NEW_PAGE:
    case DRAW_MARK:
    case DRAW_CHECK:
        return boardpkt::EncodeImage({900, 900, L"o", 300 + type, L"missing.png"});
    case DRAW_PEN:
    case DRAW_HIGHLIGHTER:
    case DRAW_ERASER_PEN:
        return boardpkt::EncodeStroke({kRed, L"o", 300 + type, 4, {{1500, 1000}, {1600, 1000}}});
    case DRAW_TEXT: {
        LOGFONTW font{};
        font.lfHeight = -20;
        return boardpkt::EncodeText({1500, 1000, 1700, 1100}, font, 15, kBlue, L"o", 300 + type, L"abc");
    }
    case DRAW_SCROLL:
    case DRAW_POINTER:
        return boardpkt::EncodePoint({10, 20});
    case DRAW_ZOOM:
        return boardpkt::EncodeInt(100);
    case DRAW_POINTER_MODE:
    case DRAW_CHANGE_VIEW:
        return boardpkt::EncodeInt(1);
    case DRAW_CONTENT:
        return Utf16(boardpkt::FormatContentText({1, L"Whiteboard", L"Page 009", L"wb_9.jpg"}));
    case DRAW_WEB_URL:
        return Utf16(L"http://example.test/");
    case DRAW_WEB_SCROLL:
        return boardpkt::EncodeWebScroll({3, 4, L"pg"});
    case DRAW_UNDO:
    case DRAW_REDO:
    case DRAW_ERASER_OBJECT:
    case DRAW_MOVE_OBJECT:
        return boardpkt::EncodeObjTouch({type - DRAW_UNDO + 1, L"o", 300 + type, 5, 5, L"o", 304});
    case DRAW_MOVE_GROUP:
        return boardpkt::EncodeGroupMove({4, L"o", 341, 5, 5, L"o", {304, 305}});
    default:  // the shapes, the area eraser and the clear page
        return boardpkt::EncodeRect(
            {{1500, 1000, 1600, 1100}, kRed, kBlue, 2, L"o", 300 + type});
    }
}

bool Near(COLORREF a, COLORREF b, int tolerance = 60)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

COLORREF At(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

// The host window: keeps the values of the pointer-mode notices, in the order they come.
class NoticeHost : public QWidget, public platform::MessageWindow {
public:
    NoticeHost() : MessageWindow(this) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == UM_BOARD_NOTIFY_MESSAGE && wParam == BOARD_NOTIFY_CODE_POINTER_MODE)
            pointerModes.push_back(static_cast<int>(lParam));
        return MessageWindow::WindowProc(message, wParam, lParam);
    }
    std::vector<int> pointerModes;
};

std::vector<int> Sequence(int first, int last)
{
    std::vector<int> out;
    for (int i = first; i <= last; ++i)
        out.push_back(i);
    return out;
}

class BoardPacketsExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("VARSK_LOCAL_APPDATA", folder.Path().c_str(), 1);
        host.resize(1000, 700);
        host.show();
        RECT rect{0, 0, 800, 600};
        ASSERT_EQ(SLATEHALL_Initialize(platform::HandleOf(&host), &rect, HWND(), nullptr, HWND(), nullptr), 1);
        ASSERT_EQ(SLATEHALL_AddUserBoard(L"s1", L"One"), 1);
        ASSERT_EQ(SLATEHALL_AddUserBoard(L"s2", L"Two"), 1);
        ASSERT_EQ(SLATEHALL_ChangeView(VIEW_BOARD), 1);
        SLATEHALL_SetMessageHandle(platform::HandleOf(&notices));
    }
    void TearDown() override
    {
        SLATEHALL_Finalize();
        unsetenv("VARSK_LOCAL_APPDATA");
    }

    static int Feed(const std::wstring& boardId, int type, const boardpkt::Bytes& body)
    {
        std::vector<BYTE> text = PacketText(boardId, type, body);
        return SLATEHALL_ServerPacketReceived(text.data(), static_cast<int>(text.size() / 2));
    }
    // Packets are applied one after another in arrival order: once a zoom record fed
    // last has been applied, so has everything before it.
    static bool Settle(int marker)
    {
        if (Feed(L"s1", DRAW_ZOOM, boardpkt::EncodeInt(marker)) != 1)
            return false;
        QElapsedTimer timer;
        timer.start();
        int zoom = 0;
        while (timer.elapsed() < 5000) {
            QApplication::processEvents();
            if (SLATEHALL_GetStatusDocControl(DOCTOOL_ZOOM, &zoom) && zoom == marker)
                return true;
        }
        return false;
    }
    // The board's current page as it saves it (page size, page coordinates).
    QImage Page(const wchar_t* boardId, const char* name)
    {
        EXPECT_EQ(SLATEHALL_ActiveUserBoard(boardId), 1);
        const std::filesystem::path file = folder.Path() / (std::string(name) + ".jpg");
        EXPECT_EQ(SLATEHALL_SavePageEx(file.wstring().c_str()), 1);
        QImage page(QString::fromStdString(file.string()));
        SaveForReview(page, std::string("slatehall_packets_") + name + ".png");
        return page;
    }

    // Pumps the user-interface thread until the host has `count` pointer-mode notices.
    bool WaitForNotices(std::size_t count, int timeoutMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (notices.pointerModes.size() < count && timer.elapsed() < timeoutMs)
            QApplication::processEvents();
        QApplication::processEvents();
        return notices.pointerModes.size() == count;
    }

    TestFolder folder;
    QWidget host;
    NoticeHost notices;
};

}  // namespace

TEST_F(BoardPacketsExport, DrawingBodiesAreAppliedToTheBoardTheirSenderNames)
{
    LOGFONTW font{};
    font.lfHeight = -60;
    font.lfWeight = 700;
    const std::u16string face = u"DejaVu Sans";
    std::copy(face.begin(), face.end(), font.lfFaceName);
    EXPECT_EQ(Feed(L"s1", DRAW_RECTANGLE, boardpkt::EncodeRect({{200, 200, 400, 400}, kRed, kWhite, 6, L"t", 1})), 1);
    EXPECT_EQ(Feed(L"s1", DRAW_FILLED_RECTANGLE, boardpkt::EncodeRect({{500, 200, 700, 400}, kBlue, kBlue, 1, L"t", 2})),
              1);
    EXPECT_EQ(Feed(L"s1", DRAW_PEN,
                   boardpkt::EncodeStroke({kRed, L"t", 3, 10, {{200, 600}, {450, 600}, {700, 600},
                                                              {boardpkt::kStrokeEndMark, boardpkt::kStrokeEndMark}}})),
              1);
    EXPECT_EQ(Feed(L"s1", DRAW_TEXT, boardpkt::EncodeText({200, 800, 900, 900}, font, 45, kBlue, L"t", 4, L"WWWWWW")), 1);
    EXPECT_EQ(Feed(L"s2", DRAW_FILLED_RECTANGLE, boardpkt::EncodeRect({{500, 200, 700, 400}, kRed, kRed, 1, L"u", 1})),
              1);
    ASSERT_TRUE(Settle(101));

    const QImage one = Page(L"s1", "s1_drawn");
    ASSERT_FALSE(one.isNull());
    EXPECT_TRUE(Near(At(one, 201, 300), kRed));    // outline
    EXPECT_TRUE(Near(At(one, 300, 300), kWhite));  // inside it
    EXPECT_TRUE(Near(At(one, 600, 300), kBlue));   // filled rectangle
    EXPECT_TRUE(Near(At(one, 450, 600), kRed));    // stroke
    EXPECT_TRUE(Near(At(one, 450, 640), kWhite));
    int textPixels = 0;
    for (int y = 800; y < 900; ++y)
        for (int x = 200; x < 900; ++x)
            textPixels += Near(At(one, x, y), kBlue, 80) ? 1 : 0;
    EXPECT_GT(textPixels, 200);
    const QImage two = Page(L"s2", "s2_drawn");
    EXPECT_TRUE(Near(At(two, 600, 300), kRed));
    EXPECT_TRUE(Near(At(two, 201, 300), kWhite));
    const QImage common = Page(L"LUMORAPLUS4_COMMON_WB", "common_untouched");
    EXPECT_TRUE(Near(At(common, 600, 300), kWhite));
    EXPECT_TRUE(Near(At(common, 201, 300), kWhite));

    // Undo hides the outline, erase removes the stroke, move shifts the filled
    // rectangle down by 300; a group move shifts s2's rectangle left by 300.
    EXPECT_EQ(Feed(L"s1", DRAW_UNDO, boardpkt::EncodeObjTouch({1, L"t", 0, 0, 0, L"t", 1})), 1);
    EXPECT_EQ(Feed(L"s1", DRAW_ERASER_OBJECT, boardpkt::EncodeObjTouch({3, L"t", 50, 0, 0, L"t", 3})), 1);
    EXPECT_EQ(Feed(L"s1", DRAW_MOVE_OBJECT, boardpkt::EncodeObjTouch({4, L"t", 51, 0, 300, L"t", 2})), 1);
    EXPECT_EQ(Feed(L"s2", DRAW_MOVE_GROUP, boardpkt::EncodeGroupMove({4, L"u", 2, -300, 0, L"u", {1}})), 1);
    ASSERT_TRUE(Settle(102));
    const QImage touched = Page(L"s1", "s1_touched");
    EXPECT_TRUE(Near(At(touched, 201, 300), kWhite));
    EXPECT_TRUE(Near(At(touched, 450, 600), kWhite));
    EXPECT_TRUE(Near(At(touched, 600, 300), kWhite));
    EXPECT_TRUE(Near(At(touched, 600, 650), kBlue));
    const QImage moved = Page(L"s2", "s2_moved");
    EXPECT_TRUE(Near(At(moved, 300, 300), kRed));
    EXPECT_TRUE(Near(At(moved, 600, 300), kWhite));

    // Undo of the move puts the rectangle back, redo moves it again; clear page
    // empties s2.
    EXPECT_EQ(Feed(L"s1", DRAW_UNDO, boardpkt::EncodeObjTouch({1, L"t", 0, 0, 0, L"t", 51})), 1);
    ASSERT_TRUE(Settle(103));
    const QImage undone = Page(L"s1", "s1_move_undone");
    EXPECT_TRUE(Near(At(undone, 600, 300), kBlue));
    EXPECT_TRUE(Near(At(undone, 600, 650), kWhite));
    EXPECT_EQ(Feed(L"s1", DRAW_REDO, boardpkt::EncodeObjTouch({2, L"t", 0, 0, 0, L"t", 51})), 1);
    EXPECT_EQ(Feed(L"s2", DRAW_CLEAR_PAGE, boardpkt::EncodeRect({})), 1);
    ASSERT_TRUE(Settle(104));
    const QImage redone = Page(L"s1", "s1_move_redone");
    EXPECT_TRUE(Near(At(redone, 600, 300), kWhite));
    EXPECT_TRUE(Near(At(redone, 600, 650), kBlue));
    EXPECT_TRUE(Near(At(Page(L"s2", "s2_cleared"), 300, 300), kWhite));
}

TEST_F(BoardPacketsExport, EveryTypeIsTakenAndReachesOnlyItsBoard)
{
    int fed = 0;
    for (int type = 1; type <= 44; ++type) {
        if (type == 10)  // no prototype
            continue;
        EXPECT_EQ(Feed(L"s2", type, BodyOf(type)), 1) << type;
        ++fed;
    }
    EXPECT_EQ(fed, 43);
    // Unknown senders are taken and go nowhere; a text without an id is not taken.
    EXPECT_EQ(Feed(L"nobody", DRAW_FILLED_RECTANGLE, BodyOf(DRAW_FILLED_RECTANGLE)), 1);
    boardpkt::Bytes noId = Utf16(L"\x01\x01\x01");  // separators only
    EXPECT_EQ(SLATEHALL_ServerPacketReceived(noId.data(), static_cast<int>(noId.size() / 2)), 0);
    ASSERT_TRUE(Settle(105));
    // s2 got the shapes (its page was cleared by type 15 in between, then drawn again
    // by the later ones); the other boards stay blank there.
    const auto bluePixels = [](const QImage& page) {
        int count = 0;
        for (int y = 1000; y < 1100; ++y)
            for (int x = 1500; x < 1600; ++x)
                count += Near(At(page, x, y), kBlue) ? 1 : 0;
        return count;
    };
    EXPECT_GT(bluePixels(Page(L"s2", "s2_every_type")), 3000);
    EXPECT_EQ(bluePixels(Page(L"s1", "s1_every_type")), 0);
    EXPECT_EQ(bluePixels(Page(L"LUMORAPLUS4_COMMON_WB", "common_every_type")), 0);

    // Packets still queued when the library finalises are dropped; the export takes
    // nothing afterwards.
    for (int i = 0; i < 50; ++i)
        Feed(L"s2", DRAW_FILLED_RECTANGLE, BodyOf(DRAW_FILLED_RECTANGLE));
    EXPECT_EQ(SLATEHALL_Finalize(), 1);
    EXPECT_EQ(Feed(L"s2", DRAW_FILLED_RECTANGLE, BodyOf(DRAW_FILLED_RECTANGLE)), 0);
}

// The user-interface thread is busy for longer than any hand-over used to wait (a
// conversion, a modal box): the records of 24 bodies fed meanwhile wait for it and are
// then all applied, in the order they came.
TEST_F(BoardPacketsExport, RecordsWaitForABusyUserInterfaceAndKeepTheirOrder)
{
    std::thread feeder([] {
        for (int value = 1; value <= 24; ++value)
            EXPECT_EQ(Feed(L"s1", DRAW_POINTER_MODE, boardpkt::EncodeInt(value)), 1);
    });
    QThread::msleep(3500);  // the busy user-interface thread
    feeder.join();
    ASSERT_TRUE(WaitForNotices(24));
    EXPECT_EQ(notices.pointerModes, Sequence(1, 24));
}

// A peer that sends faster than the board applies is refused at the entry once the
// receive path is full, with a line in the log; every packet taken before is applied.
TEST_F(BoardPacketsExport, AFloodIsRefusedAtTheEntryAndNothingTakenIsLost)
{
    using UseConsole = void (*)(BOOL, short, short);
    const auto useConsole = reinterpret_cast<UseConsole>(platform::LoggerExport("Logger_UseConsole"));
    ASSERT_NE(useConsole, nullptr);
    useConsole(TRUE, 200, 5000);
    ::testing::internal::CaptureStderr();
    // This thread does not pump meanwhile: nothing is applied while the flood comes.
    int taken = 0;
    int refusedAt = 0;
    for (int value = 1; value <= 100000 && !refusedAt; ++value) {
        if (Feed(L"s1", DRAW_POINTER_MODE, boardpkt::EncodeInt(value)) == 1)
            taken = value;
        else
            refusedAt = value;
    }
    ASSERT_GT(refusedAt, 0);
    EXPECT_EQ(refusedAt, taken + 1);
    EXPECT_GE(static_cast<std::size_t>(taken), kRingMaxPackets);
    const std::string flooded = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(flooded.find("board packets refused"), std::string::npos);

    ASSERT_TRUE(WaitForNotices(static_cast<std::size_t>(taken)));
    EXPECT_EQ(notices.pointerModes, Sequence(1, taken));
    // Drained: taken again.
    EXPECT_EQ(Feed(L"s1", DRAW_POINTER_MODE, boardpkt::EncodeInt(taken + 1)), 1);
    ASSERT_TRUE(WaitForNotices(static_cast<std::size_t>(taken + 1)));
    EXPECT_EQ(notices.pointerModes.back(), taken + 1);
}

// A peer's bodies with coordinates, sizes and offsets far outside any page: the board
// keeps them within the page's range before it draws or stores them (under the
// sanitizers an overflow anywhere ends this program), and goes on drawing afterwards.
TEST_F(BoardPacketsExport, GarbageCoordinatesAreKeptInThePageRange)
{
    const std::vector<LONG> extremes = {INT_MIN, INT_MIN + 1, -1000000000, -70000, 70000, 1000000000, INT_MAX};
    std::mt19937 random(7);
    const auto pick = [&] { return extremes[random() % extremes.size()]; };
    const std::vector<std::int16_t> widths = {SHRT_MIN, -1, 0, SHRT_MAX};
    int number = 1000;
    const int firstNumber = number;
    for (const int type : {4, 5, 6, 7, 8, 9, 14, 29, 30, 31, 32, 33, 34, 35, 36, 38, 39, 40, 42, 43}) {
        for (int k = 0; k < 2; ++k) {
            const boardpkt::RectBody body{{pick(), pick(), pick(), pick()}, kRed, kBlue,
                                          widths[random() % widths.size()], L"g", number++};
            ASSERT_EQ(Feed(L"s1", type, boardpkt::EncodeRect(body)), 1);
        }
    }
    for (int k = 0; k < 4; ++k) {
        LOGFONTW font{};
        font.lfHeight = pick();
        font.lfWidth = pick();
        font.lfEscapement = pick();
        font.lfWeight = pick();
        ASSERT_EQ(Feed(L"s1", DRAW_TEXT,
                       boardpkt::EncodeText({pick(), pick(), pick(), pick()}, font, pick(), kBlue, L"g", number++,
                                            L"garbage")),
                  1);
        ASSERT_EQ(Feed(L"s1", DRAW_MARK, boardpkt::EncodeImage({pick(), pick(), L"g", number++, L"missing.png"})), 1);
        ASSERT_EQ(Feed(L"s1", DRAW_PEN,
                       boardpkt::EncodeStroke({kRed, L"g", number++, widths[random() % widths.size()],
                                               {{SHRT_MIN, SHRT_MAX}, {SHRT_MAX, SHRT_MIN}, {0, 0}}})),
                  1);
    }
    // Moves, each twice so that the offsets add up.
    for (int target = firstNumber; target < firstNumber + 8; ++target) {
        for (int twice = 0; twice < 2; ++twice) {
            ASSERT_EQ(Feed(L"s1", DRAW_MOVE_OBJECT,
                           boardpkt::EncodeObjTouch({4, L"g", number++, pick(), pick(), L"g", target})),
                      1);
            ASSERT_EQ(Feed(L"s1", DRAW_MOVE_GROUP,
                           boardpkt::EncodeGroupMove({4, L"g", number++, pick(), pick(), L"g", {target, target + 8}})),
                      1);
        }
    }
    for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(Feed(L"s1", DRAW_SCROLL, boardpkt::EncodePoint({pick(), pick()})), 1);
        ASSERT_EQ(Feed(L"s1", DRAW_POINTER, boardpkt::EncodePoint({pick(), pick()})), 1);
    }
    ASSERT_EQ(Feed(L"s1", DRAW_ZOOM, boardpkt::EncodeInt(INT_MAX)), 1);
    ASSERT_TRUE(Settle(100));
    ASSERT_FALSE(Page(L"s1", "s1_garbage").isNull());

    // The board goes on: a cleared page takes an ordinary rectangle.
    EXPECT_EQ(Feed(L"s1", DRAW_CLEAR_PAGE, boardpkt::EncodeRect({})), 1);
    EXPECT_EQ(Feed(L"s1", DRAW_FILLED_RECTANGLE, boardpkt::EncodeRect({{500, 200, 700, 400}, kBlue, kBlue, 1, L"t", 1})),
              1);
    ASSERT_TRUE(Settle(101));
    const QImage after = Page(L"s1", "s1_after_garbage");
    EXPECT_TRUE(Near(At(after, 600, 300), kBlue));
    EXPECT_TRUE(Near(At(after, 300, 300), kWhite));
}
