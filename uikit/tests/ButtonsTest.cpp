// The image button and the bitmap button: the frame each state shows, sizes, tooltips,
// clicks and double-clicks, shapes cut from magenta, and the first-hover notification.
#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QToolTip>

#include "KitTestSupport.h"
#include <unistd.h>

#include <array>
#include <filesystem>

#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"
#include "testing/TestFolder.h"
#include "uikit/BtnSkin.h"
#include "uikit/GdipButtonStyle.h"

using namespace kittest;

namespace {

const QColor kFrameColours[] = {QColor(10, 200, 10), QColor(20, 20, 220), QColor(220, 20, 20), QColor(120, 120, 120)};
const std::vector<QColor> kStrip(std::begin(kFrameColours), std::end(kFrameColours));

// The frame a button shows: the colour in its middle, as an index into kFrameColours.
int ShownFrame(QWidget& button)
{
    const QColor shown = Render(button).pixelColor(button.width() / 2, button.height() / 2);
    for (int i = 0; i < 4; ++i)
        if (shown == kFrameColours[i])
            return i;
    return -1;
}

QString ToolTipAt(QWidget* widget, QPoint at)
{
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

}  // namespace

TEST(GdipButtonStyle, FrameForEachState)
{
    const QImage strip = ColourStrip(kStrip, 78, 23);
    Recorder parent;
    CGdipButtonStyle button;
    ASSERT_TRUE(button.Create(QString(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, {}, &parent, 4102));
    button.SetImage(&strip, 4);
    button.SizeToImage();
    EXPECT_EQ(button.size(), QSize(78, 23)) << "a 312 x 23 strip of four frames";

    EXPECT_EQ(ShownFrame(button), 0) << "normal";
    Enter(&button);
    EXPECT_TRUE(button.IsHovering());
    EXPECT_EQ(ShownFrame(button), 1) << "hover";
    button.setDown(true);
    EXPECT_EQ(ShownFrame(button), 2) << "pressed";
    button.setDown(false);
    Leave(&button);
    EXPECT_EQ(ShownFrame(button), 0) << "the mouse left";
    button.setEnabled(false);
    EXPECT_EQ(ShownFrame(button), 3) << "disabled";
    Enter(&button);
    EXPECT_FALSE(button.IsHovering()) << "a disabled button does not hover";
    button.setEnabled(true);

    button.m_nToggledOn = 1;
    EXPECT_EQ(ShownFrame(button), 2) << "toggled on shows the pressed frame at rest";
    Enter(&button);
    EXPECT_EQ(ShownFrame(button), 1) << "hover still shows over it";
    Leave(&button);
    button.m_nToggledOn = 0;
    button.setCheckable(true);
    button.setChecked(true);
    EXPECT_EQ(ShownFrame(button), 2) << "checked";
    button.m_nToggledState = CGdipButtonStyle::kStateDisabled;
    EXPECT_EQ(ShownFrame(button), 3) << "a variant that shows checked with the last frame";
    button.setChecked(false);

    button.m_nForcedState = CGdipButtonStyle::kStateHover;
    EXPECT_EQ(ShownFrame(button), 1) << "forced hover";
    button.m_nForcedState = 0;
    button.m_bDimmed = true;
    EXPECT_EQ(ShownFrame(button), 3) << "dimmed at rest";
    Enter(&button);
    EXPECT_EQ(ShownFrame(button), 3) << "dimmed under the mouse";
    button.setDown(true);
    EXPECT_EQ(ShownFrame(button), 2) << "dimmed, pressed";
}

TEST(GdipButtonStyle, OneFrameIconsSizesAndFill)
{
    Recorder parent;
    const QImage icon = ColourStrip({kFrameColours[1]}, 32, 32);
    CGdipButtonStyle button;
    button.Create(QString(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, {}, &parent, 1);
    button.SetImage(&icon, 1);
    button.SizeToImage();
    EXPECT_EQ(button.size(), QSize(32, 32));
    button.setEnabled(false);
    EXPECT_EQ(ShownFrame(button), 1) << "a one-frame strip shows its frame even disabled";

    const QImage strip = ColourStrip(kStrip, 10, 10);
    button.SetImage(&strip, 3);
    button.SizeToImage();
    EXPECT_EQ(button.size(), QSize(13, 10)) << "40 / 3 pixels a frame";
    button.SetImage(nullptr, 4);  // the count is kept, the images are not replaced
    button.SizeToImage();
    EXPECT_EQ(button.size(), QSize(0, 0)) << "the frames no longer match the images";
    button.resize(40, 20);
    button.m_clrFill = RGB(1, 2, 3);
    EXPECT_EQ(Render(button).pixelColor(20, 10), QColor(1, 2, 3)) << "only the fill";

    CGdipButtonStyle empty;
    empty.Create(QString(), WS_CHILD | BS_OWNERDRAW, {}, &parent, 2);
    empty.SetImage(nullptr, 4);
    empty.SizeToImage();
    EXPECT_EQ(empty.size(), QSize(0, 0));
    empty.SetImage(&strip, 0);
    empty.SizeToImage();
    EXPECT_EQ(empty.size(), QSize(0, 0)) << "no frames, no division";
}

TEST(GdipButtonStyle, TextColoursAndAlignment)
{
    Recorder parent;
    CGdipButtonStyle button;
    button.Create(QStringLiteral("W"), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW | BS_LEFT, {0, 0, 60, 30}, &parent, 3);
    EXPECT_EQ(button.GetStyle() & BS_VCENTER, BS_VCENTER) << "vertical centring added";
    EXPECT_EQ(button.GetStyle() & BS_CENTER, BS_LEFT) << "left kept";
    QFont font = button.font();
    font.setPixelSize(16);
    button.setFont(font);
    button.SetTextColors(RGB(200, 0, 0), RGB(0, 0, 200));
    const auto inkColumns = [&](const QImage& image, const QColor& ink) {
        int first = -1;
        for (int x = 0; x < image.width() && first < 0; ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixelColor(x, y) == ink) {
                    first = x;
                    break;
                }
        return first;
    };
    QImage image = Render(button);
    const int left = inkColumns(image, QColor(200, 0, 0));
    EXPECT_GE(left, 0);
    EXPECT_LT(left, 15) << "left-aligned text";
    button.SetTextMargins(30, 0, 0, 0);
    image = Render(button);
    EXPECT_GE(inkColumns(image, QColor(200, 0, 0)), 30) << "the left margin moves the text";
    button.setEnabled(false);
    EXPECT_GE(inkColumns(Render(button), QColor(0, 0, 200)), 30) << "the disabled colour";
}

TEST(GdipButtonStyle, ClicksToolTipsAndDoubleClicks)
{
    Recorder parent;
    parent.show();
    const QImage strip = ColourStrip(kStrip, 20, 20);
    CGdipButtonStyle button;
    button.Create(QString(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, {10, 10, 30, 30}, &parent, 4101);
    button.SetImage(&strip, 4);
    button.SizeToImage();

    Click(&button, {5, 5});
    ASSERT_EQ(parent.Only(WM_COMMAND).size(), 1u);
    const Message command = parent.Only(WM_COMMAND)[0];
    EXPECT_EQ(LOWORD(command.wParam), 4101);
    EXPECT_EQ(HIWORD(command.wParam), BN_CLICKED);
    EXPECT_EQ(static_cast<WPARAM>(command.lParam), platform::HandleOf(&button).ToWParam());

    // By default a double-click is reported as such, not as a second click.
    parent.messages.clear();
    Mouse(&button, QEvent::MouseButtonPress, {5, 5});
    Mouse(&button, QEvent::MouseButtonRelease, {5, 5});
    Mouse(&button, QEvent::MouseButtonDblClick, {5, 5});
    Mouse(&button, QEvent::MouseButtonRelease, {5, 5});
    ASSERT_EQ(parent.Only(WM_COMMAND).size(), 2u);
    EXPECT_EQ(HIWORD(parent.Only(WM_COMMAND)[1].wParam), BN_DOUBLECLICKED);
    parent.messages.clear();
    button.m_bPassDoubleClicks = false;
    Mouse(&button, QEvent::MouseButtonPress, {5, 5});
    Mouse(&button, QEvent::MouseButtonRelease, {5, 5});
    Mouse(&button, QEvent::MouseButtonDblClick, {5, 5});
    Mouse(&button, QEvent::MouseButtonRelease, {5, 5});
    ASSERT_EQ(parent.Only(WM_COMMAND).size(), 2u);
    EXPECT_EQ(HIWORD(parent.Only(WM_COMMAND)[1].wParam), BN_CLICKED) << "the second press is a click";

    EXPECT_TRUE(ToolTipAt(&button, {5, 5}).isEmpty());
    button.SetToolTipText(QStringLiteral("닫기"));
    EXPECT_EQ(ToolTipAt(&button, {5, 5}), QStringLiteral("닫기"));
    button.SetToolTipText(QStringLiteral("다른 것"));
    EXPECT_EQ(ToolTipAt(&button, {5, 5}), QStringLiteral("닫기")) << "later calls change nothing";
    button.UpdateToolTipText(QStringLiteral("창 닫기"));
    EXPECT_EQ(ToolTipAt(&button, {5, 5}), QStringLiteral("창 닫기"));
    QToolTip::hideText();

    button.DestroyWindow();
    EXPECT_EQ(button.parentWidget(), nullptr);
    EXPECT_EQ(platform::GetDlgItem(&parent, 4101), nullptr);
}

namespace {

// A bitmap resource table of pictures written by the test into the program folder
// (resources are found there).
class BtnSkinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string name = "uikit_btnskin_test_" + std::to_string(getpid());
        m_folder = std::filesystem::path(platform::MovableProgramFolder()) / name;
        std::filesystem::create_directories(m_folder);
        const auto save = [&](const QImage& image, const char* file) {
            ASSERT_TRUE(image.save(QString::fromStdString((m_folder / file).string())));
            m_paths.push_back(platform::FromUtf8("/" + name + "/" + file));
        };
        // Frames of 20 x 20: a magenta border of 3 pixels around a face, each frame its
        // own colour; a strip without magenta; a three-frame strip.
        QImage bordered(80, 20, QImage::Format_RGB32);
        bordered.fill(QColor(255, 0, 255));
        for (int f = 0; f < 4; ++f)
            QPainter(&bordered).fillRect(f * 20 + 3, 3, 14, 14, kFrameColours[f]);
        save(bordered, "bordered.png");
        save(ColourStrip(kStrip, 20, 20), "plain.png");
        save(ColourStrip({kFrameColours[0], kFrameColours[1], kFrameColours[2]}, 20, 20), "three.png");
        m_bitmaps = {{{7001, m_paths[0].c_str()}, {7002, m_paths[1].c_str()}, {7003, m_paths[2].c_str()}}};
        m_tables = BoardSkinTables();
        m_tables.bitmaps = m_bitmaps;
        InitSkinTables(m_tables);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
        InitSkinTables(BoardSkinTables());
    }

    std::filesystem::path m_folder;
    std::vector<std::wstring> m_paths;
    std::array<BitmapResourceEntry, 3> m_bitmaps{};
    SkinTableSet m_tables;
};

}  // namespace

TEST_F(BtnSkinTest, ShapeFromTheMagentaKeyAndFramesByState)
{
    Recorder parent;
    CBtnSkin button;
    ASSERT_TRUE(button.LoadBitmaps(7001, 4, TRUE));
    EXPECT_EQ(button.GetFaceRect(), (RECT{0, 0, 14, 14})) << "the first frame's shape, moved to (0, 0)";
    EXPECT_EQ(button.GetRegion(), QRegion(0, 0, 14, 14));
    button.Create(QString(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, {5, 5, 40, 40}, &parent, 1125);
    EXPECT_EQ(button.size(), QSize(14, 14)) << "the region applied on creation";
    EXPECT_EQ(button.mask(), QRegion(0, 0, 14, 14));

    ASSERT_TRUE(button.LoadBitmaps(7002, 4, TRUE));
    EXPECT_EQ(button.GetRegion(), QRegion(0, 0, 20, 20)) << "no magenta: the whole first frame";
    ASSERT_TRUE(button.LoadBitmaps(7002, 4, FALSE));
    EXPECT_EQ(button.GetFaceRect(), (RECT{0, 0, 20, 20}));
    button.ApplyRegion();

    EXPECT_EQ(button.FrameForState(CBtnSkin::kNormal), 0);
    EXPECT_EQ(ShownFrame(button), 0);
    Enter(&button);
    EXPECT_EQ(ShownFrame(button), 1) << "hover";
    button.setDown(true);
    EXPECT_EQ(ShownFrame(button), 2) << "pressed";
    button.setDown(false);
    button.setEnabled(false);
    EXPECT_EQ(ShownFrame(button), 3) << "disabled";

    ASSERT_TRUE(button.LoadBitmaps(7003, 3, FALSE));
    EXPECT_EQ(ShownFrame(button), 2) << "three frames: disabled shows frame 2";
    button.setEnabled(true);
    Leave(&button);
    Enter(&button);
    EXPECT_EQ(ShownFrame(button), 0) << "three frames: hover shows frame 0";

    EXPECT_FALSE(button.LoadBitmaps(9999, 4, TRUE)) << "no such resource";
    EXPECT_FALSE(button.LoadBitmaps(7003, 0, TRUE)) << "no frames";
    EXPECT_EQ(ShownFrame(button), 0) << "the button is left as it was";
}

TEST_F(BtnSkinTest, FirstHoverNotifiesOnceAndDoubleClicksAreTwoClicks)
{
    Recorder parent;
    Recorder watcher;
    CBtnSkin button;
    button.LoadBitmaps(7002, 4, FALSE);
    button.Create(QStringLiteral("B"), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, {0, 0, 20, 20}, &parent, 1125);
    button.ApplyRegion();
    button.m_hoverNotifyWnd = watcher.GetSafeHwnd();
    button.m_hoverNotifyMsg = WM_USER + 77;
    button.m_hoverPayload[0] = 42;

    Enter(&button, {5, 5});
    MoveTo(&button, {6, 6});
    MoveTo(&button, {7, 7});
    ASSERT_EQ(watcher.Only(WM_USER + 77).size(), 1u) << "exactly one until the mouse leaves";
    const Message note = watcher.Only(WM_USER + 77)[0];
    EXPECT_EQ(note.wParam, 0u);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(note.lParam), button.m_hoverPayload);
    Leave(&button);
    Enter(&button, {5, 5});
    EXPECT_EQ(watcher.Only(WM_USER + 77).size(), 2u) << "again after leaving";

    Mouse(&button, QEvent::MouseButtonPress, {5, 5});
    Mouse(&button, QEvent::MouseButtonRelease, {5, 5});
    Mouse(&button, QEvent::MouseButtonDblClick, {5, 5});
    Mouse(&button, QEvent::MouseButtonRelease, {5, 5});
    const auto clicks = parent.Only(WM_COMMAND);
    ASSERT_EQ(clicks.size(), 2u) << "two quick clicks are two presses";
    EXPECT_EQ(HIWORD(clicks[1].wParam), BN_CLICKED);
}

TEST(SkinCommon, RegionOfTheNonKeyPixelsAndPictureFiles)
{
    CSkinCommon skin;
    QImage picture(6, 3, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 255));
    picture.setPixelColor(1, 0, Qt::black);
    picture.setPixelColor(2, 0, Qt::black);
    picture.setPixelColor(4, 0, Qt::black);
    picture.setPixelColor(0, 2, QColor(255, 0, 254));  // one step from the key
    QRegion expected;
    expected += QRect(1, 0, 2, 1);
    expected += QRect(4, 0, 1, 1);
    expected += QRect(0, 2, 1, 1);
    EXPECT_EQ(skin.BitmapToRegion(picture, RGB(255, 0, 255)), expected);
    EXPECT_TRUE(skin.BitmapToRegion(QImage(), RGB(255, 0, 255)).isEmpty());

    // A big picture goes through several blocks of rectangles.
    QImage stripes(400, 300, QImage::Format_RGB32);
    stripes.fill(Qt::white);
    for (int x = 0; x < 400; x += 2)
        QPainter(&stripes).fillRect(x, 0, 1, 300, QColor(255, 0, 255));
    const QRegion region = skin.BitmapToRegion(stripes, RGB(255, 0, 255));
    EXPECT_TRUE(region.contains(QPoint(1, 299)));
    EXPECT_FALSE(region.contains(QPoint(2, 150)));
    EXPECT_EQ(region.boundingRect(), QRect(1, 0, 399, 300));

    TestFolder folder;
    QImage loaded(3, 3, QImage::Format_RGB32);
    loaded.fill(Qt::red);
    const std::string png = (folder / "p.png").string();
    loaded.save(QString::fromStdString(png));
    TestFolder::Write(folder / "not.png", "not a picture");
    QImage target(1, 1, QImage::Format_RGB32);
    EXPECT_FALSE(skin.LoadPictureFile(platform::FromUtf8((folder / "not.png").string()), target));
    EXPECT_FALSE(skin.LoadPictureFile(platform::FromUtf8((folder / "missing.png").string()), target));
    EXPECT_EQ(target.size(), QSize(1, 1)) << "left unchanged";
    EXPECT_TRUE(skin.LoadPictureFile(platform::FromUtf8(png), target));
    EXPECT_EQ(target.size(), QSize(3, 3));
}
