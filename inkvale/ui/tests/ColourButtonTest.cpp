// The colour picker button over the kit's colour popup, and the colour-slot buttons.
#include <gtest/gtest.h>

#include <QScreen>

#include <filesystem>
#include <string>

#include "InkvaleTestSupport.h"
#include "inkvale/shell/ConfigFile.h"
#include "inkvale/shell/tests/PrivateFolders.h"
#include "inkvale/ui/GdipButtonStyleEx.h"
#include "inkvale/ui/GdipColorButton.h"
#include "platform/Profile.h"
#include "platform/ui/ModalService.h"

using namespace inktest;

namespace {

constexpr UINT kButtonId = 4381;

// The notification codes the parent got from the button.
std::vector<UINT> Codes(const Recorder& parent)
{
    std::vector<UINT> codes;
    for (const Message& m : parent.Only(WM_COMMAND))
        if (LOWORD(m.wParam) == kButtonId)
            codes.push_back(HIWORD(m.wParam));
    return codes;
}

// The settings record's board colours as the colour-slot buttons see them, saved to
// client.yol (the program gives its buttons the same view of its record).
class ConfigColours : public IBoardColorOptions {
public:
    explicit ConfigColours(CClientConfig& config) : m_config(config) {}
    COLORREF GetColorOption(const std::wstring& name) const override
    {
        return m_config.m_crBoardColor.at(Slot(name));
    }
    void SetColorOption(const std::wstring& name, COLORREF colour) override
    {
        m_config.m_crBoardColor.at(Slot(name)) = colour;
    }
    BOOL SaveOptions() override
    {
        ++saves;
        return SaveConfig(m_config);
    }

    int saves = 0;

private:
    // "option.board.color1" is slot 0.
    static std::size_t Slot(const std::wstring& name)
    {
        const std::wstring prefix = L"option.board.color";
        EXPECT_EQ(name.rfind(prefix, 0), 0u) << "not a board colour: " << QString::fromStdWString(name).toStdString();
        return static_cast<std::size_t>(std::stoi(name.substr(prefix.size())) - 1);
    }

    CClientConfig& m_config;
};

class ColourButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadInkvaleSkin(1042);
        parent.resize(300, 200);
        parent.move(100, 100);
        const SkinImage& image = GetSkinImage(kInkSkinToolColor);
        button.Create(QString(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, {40, 40, 40, 40}, &parent, kButtonId);
        button.SetImage(image.bitmap, image.frames);
        button.SizeToImage();
        parent.show();
    }
    void TearDown() override
    {
        if (CColourPopup* popup = button.GetPopup())
            popup->close();
    }

    CColourPopup* Open()
    {
        button.click();
        return button.GetPopup();
    }

    Recorder parent;
    CGdipColorButton button;
};

}  // namespace

TEST_F(ColourButtonTest, EscRestoresTheColourAndTellsClosedThenCancelled)
{
    button.SetColor(RGB(255, 0, 0));
    CColourPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(button.IsPopupOpen());
    EXPECT_EQ(popup->GetChosenItem(), 16) << "red is cell 16";
    Key(popup, Qt::Key_Right);  // the hot cell moves: a change for the parent
    Key(popup, Qt::Key_Escape);
    EXPECT_FALSE(button.IsPopupOpen());
    EXPECT_EQ(button.GetColor(), RGB(255, 0, 0));
    EXPECT_EQ(Codes(parent), (std::vector<UINT>{7, 1, 8, 10}));
}

TEST_F(ColourButtonTest, AcceptingTheButtonsOwnColourChangesNothing)
{
    button.SetColor(RGB(0, 0, 255));
    Key(Open(), Qt::Key_Return);
    EXPECT_EQ(Codes(parent), (std::vector<UINT>{7, 8, 9})) << "no change";
    EXPECT_EQ(button.GetColor(), RGB(0, 0, 255));

    // Another cell: accepted, then changed.
    parent.messages.clear();
    CColourPopup* popup = Open();
    Key(popup, Qt::Key_Down);
    Key(popup, Qt::Key_Return);
    EXPECT_EQ(Codes(parent), (std::vector<UINT>{7, 1, 8, 9, 1}));
    EXPECT_EQ(button.GetColor(), CColourPopup::kColours[13 + 8].colour);
}

TEST_F(ColourButtonTest, ThePopupMarksWhatTheColourIs)
{
    const struct {
        COLORREF colour;
        int item;
    } cases[] = {
        {RGB(1, 2, 3), CColourPopup::kItemCustom},  // not in the table: the more-colours box
        {CLR_DEFAULT, CColourPopup::kItemDefault},  // automatic
        {RGB(255, 255, 255), 39},
    };
    for (const auto& c : cases) {
        button.SetColor(c.colour);
        CColourPopup* popup = Open();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->GetChosenItem(), c.item);
        Key(popup, Qt::Key_Escape);
    }
}

TEST_F(ColourButtonTest, ThePopupOpensBelowTheButtonOrAboveItNearTheScreensBottom)
{
    button.SetPopupOffset(-50, 30);
    CColourPopup* popup = Open();
    const QPoint corner = button.mapToGlobal(QPoint(0, button.height()));
    EXPECT_EQ(popup->geometry().topLeft(), corner + QPoint(-50, 0)) << "x moves it; y does not";
    Key(popup, Qt::Key_Escape);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    parent.move(100, screen.bottom() - 60);
    popup = Open();
    EXPECT_EQ(popup->geometry().bottom() + 1, button.mapToGlobal(QPoint(0, 0)).y()) << "opens above the button";
    Key(popup, Qt::Key_Escape);
}

TEST_F(ColourButtonTest, TheBarShowsTheColourOrTheDefaultWhileAutomatic)
{
    button.SetColor(RGB(0, 147, 0));
    QImage image = Render(button);
    EXPECT_EQ(image.pixelColor(3, 13), QColor(0, 147, 0));
    EXPECT_EQ(image.pixelColor(13, 18), QColor(0, 147, 0));
    EXPECT_NE(image.pixelColor(14, 19), QColor(0, 147, 0)) << "the bar ends before (14, 19)";

    button.SetColor(CLR_DEFAULT);
    button.SetDefaultColor(RGB(90, 0, 0));
    EXPECT_EQ(Render(button).pixelColor(8, 15), QColor(90, 0, 0));

    button.setEnabled(false);
    EXPECT_NE(Render(button).pixelColor(8, 15), QColor(90, 0, 0)) << "no bar while disabled";
}

TEST(ColourSlotButton, APickedColourIsWrittenToItsOptionAtOnce)
{
    LoadInkvaleSkin(1042);
    PrivateFolders folders;
    CClientConfig config;
    InitUserFolders(config);
    config.m_crBoardColor[2] = RGB(255, 255, 0);
    ConfigColours options(config);
    Recorder parent;
    CGdipButtonStyleEx slot;
    slot.SetColorSlot(2);
    slot.SetColorOptions(&options);
    const SkinImage& image = GetSkinImage(106);  // tool_color_yellow.png
    slot.Create(QString(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, {10, 10, 10, 10}, &parent, 4378);
    slot.SetImage(image.bitmap, image.frames);
    slot.SizeToImage();
    parent.show();
    EXPECT_EQ(slot.OptionName(), L"option.board.color3");
    EXPECT_EQ(Render(slot).pixelColor(11, 11), QColor(255, 255, 0)) << "the swatch shows the option";

    Mouse(&slot, QEvent::MouseButtonPress, {5, 5}, Qt::RightButton, Qt::RightButton);
    auto* popup = dynamic_cast<CColourPopup*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetChosenItem(), 39) << "the palette starts at white";
    Key(popup, Qt::Key_Left);  // white -> lavender
    Key(popup, Qt::Key_Return);
    const COLORREF lavender = CColourPopup::kColours[38].colour;
    EXPECT_EQ(options.saves, 1);
    EXPECT_EQ(config.m_crBoardColor[2], lavender);
    EXPECT_EQ(platform::ReadProfileString(config.m_szConfigFile.c_str(), L"OPTION", L"option.board.color3"),
              std::to_wstring(lavender))
        << "written to client.yol at once";
    EXPECT_EQ(Render(slot).pixelColor(11, 11), ToQColor(lavender));
    EXPECT_TRUE(parent.Only(WM_COMMAND).empty()) << "the right click is the button's own";

    // Cancelled: nothing written.
    Mouse(&slot, QEvent::MouseButtonPress, {5, 5}, Qt::RightButton, Qt::RightButton);
    popup = dynamic_cast<CColourPopup*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    Key(popup, Qt::Key_Escape);
    EXPECT_EQ(options.saves, 1);

    // client.yol cannot be written (a folder stands in its place): the user is told and
    // the slot keeps showing the colour it had.
    std::filesystem::remove(config.m_szConfigFile.str());
    std::filesystem::create_directories(config.m_szConfigFile.str());
    std::vector<std::wstring> boxes;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        boxes.push_back(request.text);
        return IDOK;
    });
    Mouse(&slot, QEvent::MouseButtonPress, {5, 5}, Qt::RightButton, Qt::RightButton);
    popup = dynamic_cast<CColourPopup*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    Key(popup, Qt::Key_Left);
    Key(popup, Qt::Key_Left);  // white -> lavender -> the colour before it
    Key(popup, Qt::Key_Return);
    EXPECT_EQ(options.saves, 2);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(config.m_crBoardColor[2], lavender);
    EXPECT_EQ(Render(slot).pixelColor(11, 11), ToQColor(lavender)) << "the slot shows what is stored";
}
