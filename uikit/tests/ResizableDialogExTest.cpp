// The dialog base: background modes, nine-grid corners at several sizes, edge
// dragging with its frame, the static brush rule, and the box and popup bases.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSlider>

#include "KitTestSupport.h"
#include "uikit/CommonBox.h"
#include "uikit/CommonPopup.h"

using namespace kittest;

namespace {

// Opens the protected parts of the dialog base to the tests.
class TestDialog : public CResizableDialogEx {
public:
    TestDialog() : CResizableDialogEx(100, nullptr) { setWindowFlag(Qt::FramelessWindowHint); }

    using CResizableDialogEx::OnCtlColor;
    void SetMinimum(int width, int height)
    {
        m_minWidth = width;
        m_minHeight = height;
    }
    void SetStaticBrush(QColor colour) { m_staticBrush = colour; }
    std::optional<QColor> StaticBrush() const { return m_staticBrush; }

    std::vector<std::string> calls;

protected:
    void PreInitDialog() override { calls.push_back("PreInitDialog"); }
    BOOL OnInitDialog() override
    {
        calls.push_back("OnInitDialog");
        return TRUE;
    }
    void OnDestroy() override
    {
        calls.push_back("OnDestroy");
        CResizableDialogEx::OnDestroy();
    }
};

QImage Background(TestDialog& dialog)
{
    QImage image(dialog.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    dialog.DrawBackground(painter);
    return image;
}

// A picture whose every pixel is distinct: red and green hold x and y.
QImage CoordinatePicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixelColor(x, y, QColor(x % 256, y % 256, (x / 256) * 40 + 100));
    return picture;
}

const RECT kCells[9] = {{0, 0, 25, 34},    {25, 0, 350, 34},    {350, 0, 400, 34},
                        {0, 34, 25, 113},  {25, 34, 350, 113},  {350, 34, 400, 113},
                        {0, 113, 25, 167}, {25, 113, 350, 167}, {350, 113, 400, 167}};

}  // namespace

TEST(ResizableDialogEx, BackgroundModes)
{
    // Mode 2 shows the middle of a picture larger than the window.
    {
        const QImage picture = CoordinatePicture(400, 167);
        TestDialog dialog;
        dialog.resize(300, 100);
        ASSERT_TRUE(dialog.SetBackgroundBitmap(&picture, 0));
        dialog.SetBackgroundMode(CResizableDialogEx::kModeCentre);
        const QImage image = Background(dialog);
        EXPECT_EQ(image.pixelColor(0, 0), picture.pixelColor(50, 33)) << "drawn at (-50, -33)";
        EXPECT_EQ(image.pixelColor(299, 99), picture.pixelColor(349, 132));
    }
    // Mode 1 tiles a 10 x 10 picture at x 0, 10, 20 and y 0, 10.
    {
        QImage tile(10, 10, QImage::Format_ARGB32_Premultiplied);
        tile.fill(Qt::blue);
        tile.setPixelColor(0, 0, Qt::red);
        TestDialog dialog;
        dialog.resize(25, 15);
        dialog.SetBackgroundBitmap(&tile, 0);
        dialog.SetBackgroundMode(CResizableDialogEx::kModeTile);
        const QImage image = Background(dialog);
        for (const QPoint at : {QPoint(0, 0), QPoint(10, 0), QPoint(20, 0), QPoint(0, 10), QPoint(10, 10), QPoint(20, 10)})
            EXPECT_EQ(image.pixelColor(at), QColor(Qt::red)) << at.x() << "," << at.y();
        EXPECT_EQ(image.pixelColor(24, 14), QColor(Qt::blue));
    }
    // Mode 3 stretches the whole picture; modes 0 and 4 copy it at its size.
    {
        QImage halves(10, 10, QImage::Format_ARGB32_Premultiplied);
        halves.fill(Qt::blue);
        QPainter(&halves).fillRect(0, 0, 5, 10, Qt::red);
        TestDialog dialog;
        dialog.resize(40, 20);
        dialog.SetBackgroundBitmap(&halves, 0);
        dialog.SetBackgroundMode(CResizableDialogEx::kModeStretch);
        QImage image = Background(dialog);
        EXPECT_EQ(image.pixelColor(18, 10), QColor(Qt::red));
        EXPECT_EQ(image.pixelColor(22, 10), QColor(Qt::blue));
        dialog.SetBackgroundMode(CResizableDialogEx::kModePlain);
        EXPECT_EQ(dialog.size(), QSize(40, 20)) << "mode 0 keeps the window";
        image = Background(dialog);
        EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::red));
        EXPECT_EQ(image.pixelColor(30, 15).alpha(), 0) << "nothing beyond the picture";
        dialog.SetBackgroundMode(CResizableDialogEx::kModeFitWindow);
        EXPECT_EQ(dialog.size(), QSize(10, 10)) << "mode 4 fits the window to the picture at once";
        dialog.SetBackgroundMode(9);
        EXPECT_EQ(Background(dialog).pixelColor(2, 2).alpha(), 0) << "an unknown mode draws nothing";
    }
}

TEST(ResizableDialogEx, BackgroundPictureAndFit)
{
    const QImage picture = CoordinatePicture(120, 80);
    const QImage unreadable;
    TestDialog dialog;
    dialog.SetStaticBrush(Qt::green);
    EXPECT_TRUE(dialog.SetBackgroundBitmap(&picture, RGB(1, 2, 3)));
    EXPECT_FALSE(dialog.StaticBrush()) << "the brush is dropped with the picture";
    RECT fitted;
    dialog.FitToBackground(&fitted);
    EXPECT_EQ(fitted, (RECT{0, 0, 120, 80}));
    EXPECT_EQ(dialog.size(), QSize(120, 80));
    EXPECT_FALSE(dialog.SetBackgroundBitmap(&unreadable, 0)) << "a picture that cannot be read";
    dialog.FitToBackground(&fitted);
    EXPECT_EQ(fitted, (RECT{0, 0, 0, 0})) << "and the background is cleared";
    EXPECT_TRUE(dialog.SetBackgroundBitmap(nullptr, 0)) << "null clears the background";
}

TEST(ResizableDialogEx, NineGridKeepsCornersUnscaledAtSeveralSizes)
{
    const QImage picture = CoordinatePicture(400, 167);
    const QSize sizes[] = {{400, 167}, {500, 200}, {80, 90}, {1000, 600}, {431, 171}};
    for (const QSize size : sizes) {
        TestDialog dialog;
        dialog.resize(size);
        dialog.SetBackgroundBitmap(&picture, 0);
        dialog.SetNineGridRects(kCells);
        dialog.SetBackgroundMode(CResizableDialogEx::kModeNineGrid);
        const QImage image = Background(dialog);
        const int W = size.width();
        const int H = size.height();
        // Corner pixels come 1:1 from the picture's corners.
        const struct {
            QPoint target;
            QPoint source;
        } samples[] = {
            {{0, 0}, {0, 0}},           {{24, 33}, {24, 33}},         {{7, 19}, {7, 19}},
            {{W - 1, 0}, {399, 0}},     {{W - 50, 33}, {350, 33}},    {{W - 13, 5}, {387, 5}},
            {{0, H - 1}, {0, 166}},     {{24, H - 54}, {24, 113}},    {{11, H - 30}, {11, 137}},
            {{W - 1, H - 1}, {399, 166}}, {{W - 50, H - 54}, {350, 113}}, {{W - 20, H - 9}, {380, 158}},
        };
        for (const auto& s : samples)
            EXPECT_EQ(image.pixelColor(s.target), picture.pixelColor(s.source))
                << size.width() << "x" << size.height() << " at " << s.target.x() << "," << s.target.y();
        if (W > 400 && H > 167) {
            // Edges are tiled at the source's size: the top band repeats every 325 pixels.
            EXPECT_EQ(image.pixelColor(26, 1), picture.pixelColor(26, 1));
            EXPECT_EQ(image.pixelColor(25 + 325, 1), picture.pixelColor(25, 1)) << "the second tile starts over";
            EXPECT_EQ(image.pixelColor(3, 34 + 79), picture.pixelColor(3, 34)) << "left column tiled downwards";
        }
    }
}

TEST(ResizableDialogEx, DraggingAnEdgeShowsAFrameAndTrimsOddSizes)
{
    TestDialog dialog;
    dialog.setGeometry(100, 100, 280, 180);
    dialog.EnableResize(TRUE);
    dialog.show();

    // The four edges, the four corners, the middle, and the two ends of a corner band.
    const struct {
        QPoint at;
        int hit;
    } hot[] = {{{140, 1}, HTTOP},     {{140, 178}, HTBOTTOM}, {{2, 90}, HTLEFT},         {{278, 90}, HTRIGHT},
               {{3, 3}, HTTOPLEFT},   {{275, 175}, HTBOTTOMRIGHT}, {{275, 3}, HTTOPRIGHT}, {{3, 175}, HTBOTTOMLEFT},
               {{140, 90}, -1},       {{8, 5}, HTTOPLEFT},    {{9, 3}, HTTOP}};
    for (const auto& h : hot) {
        MoveTo(&dialog, h.at);
        EXPECT_EQ(dialog.GetHoverHitCode(), h.hit) << h.at.x() << "," << h.at.y();
    }

    // Bottom-right corner to (301, 201): a 301 x 201 rectangle leaves a 300 x 200 window.
    MoveTo(&dialog, {277, 177});
    ASSERT_EQ(dialog.GetHoverHitCode(), HTBOTTOMRIGHT);
    Mouse(&dialog, QEvent::MouseButtonPress, {277, 177});
    EXPECT_EQ(dialog.GetDragHitCode(), HTBOTTOMRIGHT);
    EXPECT_EQ(dialog.GetHoverHitCode(), -1);
    EXPECT_FALSE(dialog.IsFrameDrawn());
    MoveTo(&dialog, {301, 201}, Qt::LeftButton);
    EXPECT_TRUE(dialog.IsFrameDrawn());
    EXPECT_EQ(dialog.GetTrackingRect(), (RECT{0, 0, 301, 201}));
    EXPECT_EQ(dialog.geometry(), QRect(100, 100, 280, 180)) << "the window waits for the release";
    Mouse(&dialog, QEvent::MouseButtonRelease, {301, 201});
    EXPECT_EQ(dialog.GetDragHitCode(), -1);
    EXPECT_FALSE(dialog.IsFrameDrawn());
    EXPECT_EQ(dialog.geometry(), QRect(100, 100, 300, 200));

    // The top edge upwards: the window grows up and keeps its bottom.
    MoveTo(&dialog, {150, 1});
    Mouse(&dialog, QEvent::MouseButtonPress, {150, 1});
    MoveTo(&dialog, {150, -40}, Qt::LeftButton);
    Mouse(&dialog, QEvent::MouseButtonRelease, {150, -40});
    EXPECT_EQ(dialog.geometry(), QRect(100, 60, 300, 240));
}

TEST(ResizableDialogEx, MinimumSizeStopsTheDraggedEdge)
{
    TestDialog dialog;
    dialog.setGeometry(50, 50, 400, 300);
    dialog.EnableResize(TRUE);
    dialog.SetMinimum(200, 150);
    dialog.show();
    MoveTo(&dialog, {1, 150});
    ASSERT_EQ(dialog.GetHoverHitCode(), HTLEFT);
    Mouse(&dialog, QEvent::MouseButtonPress, {1, 150});
    MoveTo(&dialog, {250, 150}, Qt::LeftButton);  // within 150 pixels of the right edge
    EXPECT_EQ(dialog.GetTrackingRect().left, 200) << "stops 200 pixels from the right edge";
    Mouse(&dialog, QEvent::MouseButtonRelease, {250, 150});
    EXPECT_EQ(dialog.geometry(), QRect(250, 50, 200, 300));

    // Top-left corner past both minimums: the vertical rule, then the horizontal one.
    MoveTo(&dialog, {2, 2});
    ASSERT_EQ(dialog.GetHoverHitCode(), HTTOPLEFT);
    Mouse(&dialog, QEvent::MouseButtonPress, {2, 2});
    MoveTo(&dialog, {190, 290}, Qt::LeftButton);
    EXPECT_EQ(dialog.GetTrackingRect(), (RECT{0, 150, 200, 300}));
    Mouse(&dialog, QEvent::MouseButtonRelease, {190, 290});
}

TEST(ResizableDialogEx, APressAwayFromTheEdgesIsTheDialogsOwn)
{
    TestDialog dialog;
    dialog.setGeometry(0, 0, 200, 100);
    dialog.EnableResize(TRUE);
    dialog.show();
    MoveTo(&dialog, {100, 50});
    Mouse(&dialog, QEvent::MouseButtonPress, {100, 50});
    EXPECT_EQ(dialog.GetDragHitCode(), -1);
    MoveTo(&dialog, {150, 80}, Qt::LeftButton);
    Mouse(&dialog, QEvent::MouseButtonRelease, {150, 80});
    EXPECT_EQ(dialog.geometry(), QRect(0, 0, 200, 100));

    // Without resizing switched on, edges are not hot.
    TestDialog plain;
    plain.setGeometry(0, 0, 200, 100);
    MoveTo(&plain, {100, 1});
    EXPECT_EQ(plain.GetHoverHitCode(), -1);
}

TEST(ResizableDialogEx, StaticBrushGoesToCentredAndRightAlignedLabelsOverASkin)
{
    const QImage picture = CoordinatePicture(50, 50);
    TestDialog dialog;
    auto* left = new QLabel(QStringLiteral("left"), &dialog);
    auto* centre = new QLabel(QStringLiteral("centre"), &dialog);
    centre->setAlignment(Qt::AlignCenter);
    auto* right = new QLabel(QStringLiteral("right"), &dialog);
    right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* slider = new QSlider(&dialog);
    const QColor brush(244, 245, 247);

    dialog.SetStaticBrush(brush);
    EXPECT_FALSE(dialog.OnCtlColor(centre, CTLCOLOR_STATIC)) << "no skin, no brush";
    dialog.SetBackgroundBitmap(&picture, 0);
    dialog.SetStaticBrush(brush);
    EXPECT_FALSE(dialog.OnCtlColor(left, CTLCOLOR_STATIC)) << "SS_LEFT keeps the default";
    EXPECT_EQ(dialog.OnCtlColor(centre, CTLCOLOR_STATIC), brush);
    EXPECT_EQ(dialog.OnCtlColor(right, CTLCOLOR_STATIC), brush);
    EXPECT_FALSE(dialog.OnCtlColor(slider, CTLCOLOR_STATIC)) << "a trackbar paints its own";
    EXPECT_FALSE(dialog.OnCtlColor(centre, 1)) << "only static colour requests";

    dialog.show();
    EXPECT_TRUE(centre->autoFillBackground());
    EXPECT_EQ(centre->palette().color(centre->backgroundRole()), brush);
    EXPECT_FALSE(left->autoFillBackground()) << "left-aligned text stays transparent over the skin";
}

TEST(ResizableDialogEx, ModalRunBuildsAndDestroysTheDialogEachTime)
{
    int asked = 0;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        ++asked;
        EXPECT_EQ(request.kind, platform::ModalRequest::Kind::Dialog);
        EXPECT_NE(request.dialog, nullptr);
        return IDOK;
    });
    TestDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(asked, 2);
    const std::vector<std::string> expected = {"PreInitDialog", "OnInitDialog", "OnDestroy",
                                               "PreInitDialog", "OnInitDialog", "OnDestroy"};
    EXPECT_EQ(dialog.calls, expected);
}

TEST(BaseDlg, EnterEscAndTheOkAndCancelCommandsDoNothing)
{
    platform::ScopedModalAnswerer answer([](platform::ModalRequest& request) {
        QWidget* dialog = request.dialog;
        Key(dialog, Qt::Key_Return);
        Key(dialog, Qt::Key_Escape);
        auto* window = dynamic_cast<platform::MessageWindow*>(dialog);
        platform::SendMessage(window->GetSafeHwnd(), WM_COMMAND, IDOK, 0);
        platform::SendMessage(window->GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
        dialog->close();
        EXPECT_TRUE(dialog->isVisible()) << "still open";
        static_cast<CBaseDlg*>(dialog)->EndDialog(42);
        return IDCANCEL;
    });
    CBaseDlg dialog(100, nullptr);
    EXPECT_EQ(dialog.DoModal(), 42) << "only EndDialog ends it";
}

namespace {

template <class Base>
class OpenFrame : public Base {
public:
    OpenFrame() : Base(100, nullptr) {}
    using Base::m_captionFormat;
    using Base::m_staticBrush;
};

}  // namespace

TEST(CommonBoxAndPopup, SkinCaptionAndRoundedShape)
{
    LoadBoardSkin();
    OpenFrame<CCommonBox> box;
    box.setWindowTitle(QStringLiteral("상자"));
    box.Create();
    box.resize(300, 160);
    EXPECT_EQ(box.GetCaptionRect(), (RECT{24, 5, 276, 28}));
    EXPECT_EQ(box.GetBackgroundMode(), CResizableDialogEx::kModeNineGrid);
    EXPECT_EQ(box.m_captionFormat, DT_LEFT);
    EXPECT_EQ(box.m_staticBrush, QColor(244, 245, 247));
    EXPECT_FALSE(box.mask().contains(QPoint(0, 0))) << "rounded corner";
    EXPECT_TRUE(box.mask().contains(QPoint(150, 80)));
    const QImage image = Render(box);
    EXPECT_EQ(image.pixelColor(150, 15), QColor(Qt::white)) << "the box skin's title band";
    EXPECT_EQ(image.pixelColor(150, 120), QColor(244, 245, 247)) << "the body, tiled";

    OpenFrame<CCommonPopup> popup;
    popup.Create();
    popup.resize(420, 200);
    EXPECT_EQ(popup.GetCaptionRect(), (RECT{24, 6, 396, 28}));
    EXPECT_EQ(Render(popup).pixelColor(200, 1), QColor(59, 115, 217)) << "the popup skin's accent stripe";
}

TEST(CommonBoxAndPopup, TheTitleBandDragsTheWindow)
{
    LoadBoardSkin();
    for (const int y : {32, 33, -3}) {
        CCommonBox box(100, nullptr);
        box.Create();
        box.setGeometry(100, 100, 300, 160);
        Mouse(&box, QEvent::MouseButtonPress, {150, y});
        QApplication::processEvents();  // the posted caption press
        MoveTo(&box, {200, y + 30}, Qt::LeftButton);
        Mouse(&box, QEvent::MouseButtonRelease, {200, y + 30});
        MoveTo(&box, {250, y + 60});
        if (y < 33)
            EXPECT_EQ(box.pos(), QPoint(150, 130)) << "y = " << y;
        else
            EXPECT_EQ(box.pos(), QPoint(100, 100)) << "y = " << y;
    }
}

TEST(ResizableDialogEx, AlphaMakesTheWindowLayeredAndZeroTakesItBack)
{
    TestDialog dialog;
    EXPECT_FALSE(dialog.IsLayered());
    EXPECT_TRUE(dialog.SetAlpha(0)) << "never layered: stays opaque";
    EXPECT_FALSE(dialog.IsLayered());
    EXPECT_EQ(dialog.windowOpacity(), 1.0);
    EXPECT_TRUE(dialog.SetAlpha(255));
    EXPECT_TRUE(dialog.IsLayered());
    EXPECT_EQ(dialog.windowOpacity(), 1.0) << "layered but opaque";
    dialog.SetAlpha(128);
    EXPECT_NEAR(dialog.windowOpacity(), 128 / 255.0, 0.01);
    EXPECT_TRUE(dialog.SetAlpha(0));
    EXPECT_FALSE(dialog.IsLayered());
    EXPECT_EQ(dialog.windowOpacity(), 1.0) << "0 is opaque, not invisible";
}

TEST(CommonBoxAndPopup, AModuleSetsItsOwnFramesAndAPanelItsBrush)
{
    LoadBoardSkin();
    const CBaseDlg::FrameSkin boxDefault = CCommonBox::ModuleFrameSkin();
    const CBaseDlg::FrameSkin popupDefault = CCommonPopup::ModuleFrameSkin();
    // A module whose box wears the popup picture with a bold caption lower down.
    CCommonBox::SetModuleFrameSkin({kSkinCommonPopupBg, 1, 7});
    CCommonPopup::SetModuleFrameSkin({kSkinCommonBoxBg, 2, 4});
    OpenFrame<CCommonBox> box;
    box.Create();
    box.resize(300, 160);
    OpenFrame<CCommonPopup> popup;
    popup.Create();
    popup.resize(300, 160);
    CCommonBox::SetModuleFrameSkin(boxDefault);
    CCommonPopup::SetModuleFrameSkin(popupDefault);
    EXPECT_EQ(box.GetCaptionRect(), (RECT{24, 7, 276, 28}));
    EXPECT_EQ(Render(box).pixelColor(150, 1), QColor(59, 115, 217)) << "the popup picture's stripe";
    EXPECT_EQ(popup.GetCaptionRect(), (RECT{24, 4, 276, 28}));
    EXPECT_EQ(Render(popup).pixelColor(150, 15), QColor(Qt::white)) << "the box picture's band";

    // A dialog used as a child panel shows its parent unless it has a brush.
    QWidget parent;
    parent.resize(200, 100);
    CBaseDlg panel(104, &parent);
    panel.setWindowFlags(Qt::Widget);
    panel.setGeometry(10, 10, 100, 50);
    EXPECT_EQ(Render(panel).pixelColor(50, 25).alpha(), 0);
    panel.SetPanelBrush(QColor(247, 245, 244));
    EXPECT_EQ(Render(panel).pixelColor(50, 25), QColor(247, 245, 244));
}

namespace {

// A window that notes the keys that reach it.
class KeyWindow : public QWidget {
public:
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

}  // namespace

TEST(ResizableDialogEx, AChildPanelNeverEndsOnEnterOrEscAndPassesThemToItsWindow)
{
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {{Qt::Key_Escape, Qt::NoModifier}, {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
    for (const auto& c : cases) {
        KeyWindow window;
        window.resize(300, 200);
        auto* panel = new CResizableDialogEx(100, &window);
        panel->setWindowFlags(Qt::Widget);
        panel->setGeometry(10, 10, 200, 150);
        auto* focus = new QLabel(panel);
        focus->setFocusPolicy(Qt::StrongFocus);
        window.show();
        focus->setFocus();
        Key(focus, c.key, c.modifiers);
        EXPECT_TRUE(panel->isVisible()) << "key " << c.key;
        EXPECT_EQ(panel->result(), 0) << "key " << c.key;
        EXPECT_EQ(window.keys, std::vector<int>{c.key});
    }

    // A dialog that is a window of its own still ends on Esc.
    CResizableDialogEx dialog(100, nullptr);
    dialog.show();
    Key(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), IDCANCEL);
}
