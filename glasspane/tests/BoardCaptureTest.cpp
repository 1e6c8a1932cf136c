// The capture commands on a board with a page: the capture popup in the mode each
// command asks for, and a real capture into the board's work folder.
#include <filesystem>
#include <string>

#include "BoardFixture.h"
#include "glasspane/board/BoardCommands.h"
#include "glasspane/board/ScrCapTool.h"
#include "glasspane/board/ToolObj.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/tools/popups/DlgScrCapInfo.h"
#include "slatehall/engine/tools/popups/ScreenGrab.h"

using namespace glasspane;

namespace {

// Short capture delays for the test's duration, or long ones where no capture may fire.
class ScopedCaptureDelays {
public:
    ScopedCaptureDelays(unsigned first, unsigned second) { CDlgScrCapInfo::SetCaptureDelays(first, second); }
    ~ScopedCaptureDelays() { CDlgScrCapInfo::SetCaptureDelays(500, 200); }
    ScopedCaptureDelays(const ScopedCaptureDelays&) = delete;
    ScopedCaptureDelays& operator=(const ScopedCaptureDelays&) = delete;
};

CToolScrCap& CaptureTool(int type) { return *static_cast<CToolScrCap*>(FindTool(type)); }

}  // namespace

TEST_F(DeskBoardTest, EachCaptureCommandOpensTheDesktopPopupInItsMode)
{
    const ScopedCaptureDelays never(60000, 60000);
    std::wstring caption = L"Strip";
    int window = 0;
    struct Case {
        UINT command;
        void* argument;
        int type;
        int mode;
    };
    const Case cases[] = {
        {DOCTOOL_SCREEN_CAPTURE, nullptr, DRAW_SCREEN_CAPTURE, 2},
        {DOCTOOL_SCREEN_CAPTURE_ALT, nullptr, DRAW_SCREEN_CAPTURE_ALT, 1},
        {DOCTOOL_CAPTURE_NEW_PAGE, caption.data(), DRAW_CAPTURE_NEW_PAGE, 3},
        {DOCTOOL_CAPTURE_NEW_PAGE_ALT, &window, DRAW_CAPTURE_NEW_PAGE, 4},
        {DESKCMD_CAPTURE_HIDDEN, &window, DRAW_SCREEN_CAPTURE_ALT, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Glasspane_SetDrawTool(DESKTOOL_PEN);
        ASSERT_EQ(ExecuteBoardCommand(&Canvas(), c.argument, c.command), 1);
        EXPECT_EQ(Settings().type, c.type);
        CDlgScrCapInfo* popup = CaptureTool(c.type).Popup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->Mode(), c.mode);
        EXPECT_EQ(popup->Layout().frame, kDeskCaptureLayout.frame);
        EXPECT_FALSE(popup->IsCaptureReady());

        // Cancelling gives the pen back, with the popup hidden.
        platform::SendMessage(popup->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kDeskCaptureLayout.cancel, BN_CLICKED), 0);
        EXPECT_TRUE(PumpUntil([this] { return Settings().type == DRAW_PEN; }));
        EXPECT_FALSE(popup->isVisible());
    }
    EXPECT_EQ(ObjectCount(), 0u);
}

// The screen captures are handed the window they hide (the host's); it comes back when
// the capture is over.
TEST_F(DeskBoardTest, AScreenCaptureShowsTheWindowItWasHandedAgain)
{
    const ScopedCaptureDelays never(60000, 60000);
    for (const UINT command : {DOCTOOL_SCREEN_CAPTURE, DOCTOOL_SCREEN_CAPTURE_ALT}) {
        SCOPED_TRACE(command);
        QWidget hidden;
        hidden.resize(300, 200);
        hidden.showMinimized();
        ASSERT_TRUE(PumpUntil([&] { return hidden.isMinimized(); }));
        ASSERT_EQ(ExecuteBoardCommand(&Canvas(), &hidden, command), 1);
        CDlgScrCapInfo* popup = CaptureTool(Settings().type).Popup();
        ASSERT_NE(popup, nullptr);
        platform::SendMessage(popup->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kDeskCaptureLayout.cancel, BN_CLICKED), 0);
        EXPECT_TRUE(PumpUntil([&] { return !hidden.isMinimized() && hidden.isVisible(); }));
    }
}

TEST_F(DeskBoardTest, AHiddenCaptureWritesItsPictureIntoTheBoardsWorkFolder)
{
    const ScopedCaptureDelays quick(10, 5);
    // Offscreen there is no screen to read: the grab renders the board's window instead.
    SetScreenGrabBoardWindow([this] { return static_cast<QWidget*>(m_host.get()); });
    const std::unique_ptr<void, void (*)(void*)> unset(this, [](void*) { SetScreenGrabBoardWindow({}); });
    Glasspane_SetDrawTool(DESKTOOL_PEN);
    ASSERT_EQ(ExecuteBoardCommand(&Canvas(), nullptr, DESKCMD_CAPTURE_HIDDEN), 1);
    CToolScrCap& tool = CaptureTool(DRAW_SCREEN_CAPTURE_ALT);
    ASSERT_TRUE(PumpUntil([&] { return !tool.Text().empty(); }, std::chrono::seconds(5)));

    const std::filesystem::path file(tool.Text());
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_GT(std::filesystem::file_size(file), 0u);
    const std::filesystem::path workFolder = m_folder / "local" / "Glasspane" / "0";
    EXPECT_EQ(std::filesystem::weakly_canonical(file.parent_path()), std::filesystem::weakly_canonical(workFolder));
    // The capture ends by itself and gives the pen back, placing nothing on the page.
    EXPECT_EQ(Settings().type, DRAW_PEN);
    EXPECT_FALSE(tool.Popup()->isVisible());
    EXPECT_EQ(ObjectCount(), 0u);
}
