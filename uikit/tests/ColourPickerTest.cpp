// The colour button and its popup: the item chosen at opening, keyboard navigation,
// the order of the notifications, the colour dialog row and the popup's placement.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QHelpEvent>
#include <QPointer>
#include <QScreen>
#include <QToolTip>

#include "KitTestSupport.h"
#include "platform/ui/ModalService.h"
#include "uikit/ColorButton.h"

using namespace kittest;

namespace {

constexpr int kDefault = CColourPopup::kItemDefault;
constexpr int kCustom = CColourPopup::kItemCustom;

// A popup told to a recorder.
struct OpenPopup {
    OpenPopup(COLORREF colour, const QString& defaultText = QStringLiteral("자동"),
              const QString& customText = QStringLiteral("다른 색..."), POINT at = {100, 100})
        : popup(new CColourPopup(at, colour, owner.GetSafeHwnd(), defaultText, customText))
    {
    }
    ~OpenPopup()
    {
        if (popup)
            delete popup.data();
    }

    Recorder owner;
    QPointer<CColourPopup> popup;
};

void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// A dialog holding a colour button, recording what the button tells it.
struct ButtonOnDialog {
    ButtonOnDialog()
    {
        parent.resize(300, 200);
        button.Create(QString(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, {10, 10, 32, 32}, &parent, 1122);
        parent.show();
    }
    ~ButtonOnDialog()
    {
        if (CColourPopup* popup = button.GetPopup())
            delete popup;
    }

    std::vector<UINT> Messages() const
    {
        std::vector<UINT> kinds;
        for (const Message& m : parent.messages)
            if (m.message >= WM_COLORPICK_CHANGED && m.message <= WM_COLORPICK_CANCELLED)
                kinds.push_back(m.message);
        return kinds;
    }

    Recorder parent;
    CColorButton button;
};

}  // namespace

TEST(ColourPopup, TheChosenItemAtOpening)
{
    const struct {
        COLORREF colour;
        bool defaultRow;
        bool customRow;
        int chosen;
    } cases[] = {
        {RGB(255, 0, 0), true, true, 16},
        {RGB(255, 255, 255), true, true, 39},
        {CLR_DEFAULT, true, true, kDefault},
        {CLR_DEFAULT, false, true, kCustom},
        {RGB(1, 2, 3), true, true, kCustom},
        {RGB(1, 2, 3), true, false, CColourPopup::kItemNone},
    };
    for (const auto& c : cases) {
        OpenPopup open(c.colour, c.defaultRow ? QStringLiteral("자동") : QString(),
                       c.customRow ? QStringLiteral("다른 색...") : QString());
        EXPECT_EQ(open.popup->GetChosenItem(), c.chosen) << std::hex << c.colour;
        EXPECT_EQ(open.popup->GetCurrentItem(), c.chosen);
    }
}

TEST(ColourPopup, LayoutAndColourNames)
{
    OpenPopup open(RGB(0, 0, 0));
    CColourPopup& popup = *open.popup;
    const QRect first = popup.ItemRect(0);
    EXPECT_EQ(first.size(), QSize(18, 18));
    EXPECT_EQ(popup.ItemRect(1).left() - first.left(), 18);
    EXPECT_EQ(popup.ItemRect(8).top() - first.top(), 18) << "eight to a row";
    EXPECT_GT(first.top(), popup.ItemRect(kDefault).bottom()) << "the grid below the automatic row";
    EXPECT_GT(popup.ItemRect(kCustom).top(), popup.ItemRect(39).bottom()) << "the custom row below the grid";
    EXPECT_GE(popup.width(), 8 * 18 + 4);
    for (const int item : {0, 7, 16, 39, kDefault, kCustom})
        EXPECT_EQ(popup.ItemAt(popup.ItemRect(item).center()), item);
    EXPECT_EQ(popup.ItemAt({popup.width() - 1, first.top() + 1}), CColourPopup::kItemNone);

    // One tooltip per colour box, with the colour's name.
    EXPECT_EQ(popup.GetToolTip().TextAt(popup.ItemRect(16).center()), QStringLiteral("Red"));
    EXPECT_EQ(popup.GetToolTip().TextAt(popup.ItemRect(35).center()), QStringLiteral("Pale green "));
    EXPECT_TRUE(popup.GetToolTip().TextAt(popup.ItemRect(kDefault).center()).isEmpty());
    QHelpEvent help(QEvent::ToolTip, popup.ItemRect(9).center(), popup.mapToGlobal(popup.ItemRect(9).center()));
    QApplication::sendEvent(&popup, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Orange"));
    QToolTip::hideText();
}

TEST(ColourPopup, KeyboardNavigation)
{
    const struct {
        bool defaultRow;
        bool customRow;
        int from;
        int key;
        int to;
    } cases[] = {
        // In the grid.
        {true, true, 9, Qt::Key_Left, 8},
        {true, true, 8, Qt::Key_Left, 7},  // first column: the last box of the row above
        {true, true, 0, Qt::Key_Left, kDefault},
        {false, true, 0, Qt::Key_Left, kCustom},
        {false, false, 0, Qt::Key_Left, 39},
        {true, true, 7, Qt::Key_Right, 8},  // last column: the first box of the next row
        {true, true, 39, Qt::Key_Right, kCustom},
        {true, false, 39, Qt::Key_Right, kDefault},
        {false, false, 39, Qt::Key_Right, 0},
        {true, true, 12, Qt::Key_Up, 4},
        {true, true, 4, Qt::Key_Up, kDefault},
        {false, true, 4, Qt::Key_Up, kCustom},
        {false, false, 4, Qt::Key_Up, 39},
        {true, true, 4, Qt::Key_Down, 12},
        {true, true, 36, Qt::Key_Down, kCustom},
        {true, false, 36, Qt::Key_Down, kDefault},
        {false, false, 36, Qt::Key_Down, 0},
        // On the automatic row.
        {true, true, kDefault, Qt::Key_Left, kCustom},
        {true, false, kDefault, Qt::Key_Left, 39},
        {true, true, kDefault, Qt::Key_Right, 0},
        {true, true, kDefault, Qt::Key_Up, kCustom},
        {true, false, kDefault, Qt::Key_Up, 39},
        {true, true, kDefault, Qt::Key_Down, 0},
        // On the custom row.
        {true, true, kCustom, Qt::Key_Left, 39},
        {true, true, kCustom, Qt::Key_Right, kDefault},
        {false, true, kCustom, Qt::Key_Right, 0},
        {true, true, kCustom, Qt::Key_Up, 39},
        {true, true, kCustom, Qt::Key_Down, kDefault},
        {false, true, kCustom, Qt::Key_Down, 0},
    };
    for (const auto& c : cases) {
        // Open on the starting item's colour, then reach `from` with the mouse.
        OpenPopup open(RGB(1, 2, 3), c.defaultRow ? QStringLiteral("자동") : QString(),
                       c.customRow ? QStringLiteral("다른 색...") : QString());
        CColourPopup& popup = *open.popup;
        MoveTo(&popup, popup.ItemRect(c.from).center());
        ASSERT_EQ(popup.GetCurrentItem(), c.from);
        open.owner.messages.clear();
        Key(&popup, c.key);
        EXPECT_EQ(popup.GetCurrentItem(), c.to) << "from " << c.from << " key " << std::hex << c.key;
        ASSERT_EQ(open.owner.messages.size(), 1u) << "one change told";
        EXPECT_EQ(open.owner.messages[0].message, WM_COLORPICK_CHANGED);
    }
}

TEST(ColourPopup, ChangesCarryTheItemsColour)
{
    OpenPopup open(RGB(9, 9, 9));
    CColourPopup& popup = *open.popup;
    MoveTo(&popup, popup.ItemRect(16).center());
    MoveTo(&popup, popup.ItemRect(16).center() + QPoint(1, 1));  // the same item: nothing new
    MoveTo(&popup, popup.ItemRect(kDefault).center());
    MoveTo(&popup, popup.ItemRect(kCustom).center());
    const std::vector<Message> expected = {
        {WM_COLORPICK_CHANGED, RGB(255, 0, 0), 0},
        {WM_COLORPICK_CHANGED, CLR_DEFAULT, 0},
        {WM_COLORPICK_CHANGED, RGB(9, 9, 9), 0},  // the custom row tells the starting colour
    };
    EXPECT_EQ(open.owner.messages, expected);
}

TEST(ColourButton, AcceptingAColourTellsTheParentInOrder)
{
    ButtonOnDialog dialog;
    dialog.button.SetColour(RGB(0, 0, 0));
    dialog.button.click();
    ASSERT_TRUE(dialog.button.IsPopupOpen());
    QPointer<CColourPopup> popup = dialog.button.GetPopup();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->pos(), dialog.button.mapToGlobal(QPoint(0, dialog.button.height())))
        << "at the button's bottom-left corner";
    MoveTo(popup, popup->ItemRect(13).center());
    Key(popup, Qt::Key_Right);
    Key(popup, Qt::Key_Return);
    FlushDeletes();
    EXPECT_FALSE(popup) << "the popup deletes itself";
    EXPECT_FALSE(dialog.button.IsPopupOpen());
    EXPECT_EQ(dialog.button.GetColour(), RGB(123, 123, 192));
    const std::vector<UINT> order = {WM_COLORPICK_OPENED, WM_COLORPICK_CHANGED, WM_COLORPICK_CHANGED,
                                     WM_COLORPICK_CLOSED, WM_COLORPICK_ACCEPTED, WM_COLORPICK_CHANGED};
    EXPECT_EQ(dialog.Messages(), order);
    for (const Message& m : dialog.parent.messages)
        EXPECT_EQ(m.lParam, 1122) << "the button's control id";
    EXPECT_EQ(dialog.parent.messages.front().wParam, RGB(0, 0, 0)) << "opened with the colour it had";
    EXPECT_EQ(dialog.parent.messages.back().wParam, RGB(123, 123, 192));
}

TEST(ColourButton, AcceptingTheHeldColourSendsNoChangeAfterwards)
{
    ButtonOnDialog dialog;
    dialog.button.SetColour(RGB(255, 0, 0));
    dialog.button.click();
    Key(dialog.button.GetPopup(), Qt::Key_Space);
    const std::vector<UINT> order = {WM_COLORPICK_OPENED, WM_COLORPICK_CLOSED, WM_COLORPICK_ACCEPTED};
    EXPECT_EQ(dialog.Messages(), order);
    EXPECT_EQ(dialog.button.GetColour(), RGB(255, 0, 0));
}

TEST(ColourButton, EscAndAClickOutsideCancelWithTheStartingColour)
{
    for (const bool byKey : {true, false}) {
        ButtonOnDialog dialog;
        dialog.button.SetColour(RGB(0, 85, 0));
        dialog.button.SetTrackSelection(TRUE);
        dialog.button.click();
        CColourPopup* popup = dialog.button.GetPopup();
        MoveTo(popup, popup->ItemRect(26).center());
        EXPECT_EQ(dialog.button.GetColour(), RGB(255, 255, 0)) << "tracking follows the item";
        if (byKey) {
            Key(popup, Qt::Key_Escape);
        } else {
            Mouse(popup, QEvent::MouseButtonPress, {-20, -20});
            Mouse(popup, QEvent::MouseButtonRelease, {-20, -20});
        }
        EXPECT_EQ(dialog.button.GetColour(), RGB(0, 85, 0));
        const std::vector<UINT> order = {WM_COLORPICK_OPENED, WM_COLORPICK_CHANGED, WM_COLORPICK_CLOSED,
                                         WM_COLORPICK_CANCELLED};
        EXPECT_EQ(dialog.Messages(), order);
        EXPECT_EQ(dialog.parent.messages.back().wParam, RGB(0, 85, 0));
        EXPECT_FALSE(dialog.button.IsPopupOpen());
    }
}

TEST(ColourButton, TheCustomRowAsksTheColourDialog)
{
    for (const bool confirm : {true, false}) {
        int asked = 0;
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
            ++asked;
            auto* dialog = qobject_cast<QColorDialog*>(request.dialog);
            EXPECT_NE(dialog, nullptr);
            if (!dialog)
                return IDCANCEL;
            EXPECT_EQ(dialog->currentColor(), QColor(0, 0, 139)) << "starts from the starting colour";
            dialog->setCurrentColor(QColor(10, 20, 30));
            return confirm ? IDOK : IDCANCEL;
        });
        ButtonOnDialog dialog;
        dialog.button.SetColour(RGB(0, 0, 139));
        dialog.button.click();
        CColourPopup* popup = dialog.button.GetPopup();
        MoveTo(popup, popup->ItemRect(kCustom).center());
        Click(popup, popup->ItemRect(kCustom).center());
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(dialog.button.GetColour(), confirm ? RGB(10, 20, 30) : RGB(0, 0, 139));
        EXPECT_EQ(dialog.Messages().back(), confirm ? WM_COLORPICK_CHANGED : WM_COLORPICK_CANCELLED);
    }
}

TEST(ColourButton, SwatchShowsTheColourOrTheDefault)
{
    ButtonOnDialog dialog;
    dialog.button.resize(22, 22);
    dialog.button.SetDefaultColour(RGB(1, 1, 1));
    EXPECT_EQ(Render(dialog.button).pixelColor(5, 15), QColor(1, 1, 1)) << "automatic shows the default colour";
    dialog.button.SetColour(RGB(255, 104, 32));
    const QImage image = Render(dialog.button);
    EXPECT_EQ(image.pixelColor(3, 13), QColor(255, 104, 32));
    EXPECT_EQ(image.pixelColor(13, 18), QColor(255, 104, 32));
    EXPECT_NE(image.pixelColor(14, 19), QColor(255, 104, 32)) << "(14, 19) lies outside";
    dialog.button.setEnabled(false);
    EXPECT_NE(Render(dialog.button).pixelColor(5, 15), QColor(255, 104, 32)) << "no swatch when disabled";
}

TEST(ColourPopup, OpensAboveAButtonNearTheBottomOfTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    Recorder button;
    button.resize(20, 22);
    const POINT below{-30, screen.bottom() - 10};
    CColourPopup* popup = new CColourPopup(below, RGB(0, 0, 0), button.GetSafeHwnd(), QStringLiteral("자동"),
                                           QStringLiteral("다른 색..."));
    EXPECT_EQ(popup->x(), screen.left()) << "moved right onto the screen";
    EXPECT_EQ(popup->y(), below.y - popup->height() - 22) << "above the button";
    delete popup;
}
