// The main program's dialog family on its skin: the message box's buttons, results,
// layout and look on rows 4111 and 4127 to 4132, its id constructor, a box shown
// before the pictures load, the box and popup frames, and the one-call boxes.
#include <gtest/gtest.h>

#include <map>

#include "InkvaleTestSupport.h"
#include "inkvale/ui/MessageBoxes.h"
#include "uikit/CommonBox.h"
#include "uikit/CommonPopup.h"

using namespace inktest;

namespace {

constexpr int kIcon = 4127;
constexpr int kHelp = 4129;
constexpr int kClose = 4130;
constexpr int kOk = 4131;
constexpr int kCancel = 4132;

QAbstractButton* Button(QWidget* box, int id) { return qobject_cast<QAbstractButton*>(platform::GetDlgItem(box, id)); }

// A box whose skin settings a test can read.
class ProbeBox : public CCustMessageBox {
public:
    using CCustMessageBox::CCustMessageBox;
    COLORREF Caption() const { return m_captionColour; }
    COLORREF Caption2() const { return m_captionColour2; }
    SkinBitmap Background() const { return m_bitmap; }
    const std::optional<QFont>& CaptionFont() const { return m_captionFont; }
};

// What a box showed while it was open.
struct Seen {
    QSize size;
    QString title;
    std::map<int, QRect> at;  // visible controls by id
    std::map<int, QString> text;
    QRect textAt;
    QString message;
    int iconFrames = 0;
    const ProbeBox* box = nullptr;
    COLORREF caption = 0;
    COLORREF caption2 = 0;
    SkinBitmap background = nullptr;
    int captionPointSize = 0;
    bool captionBold = false;
    RECT captionRect{};
    platform::ModalRequest request;
};

// Runs `box`; `act` runs while it is open and may end it.
int ShowBox(ProbeBox& box, Seen& seen, const std::function<void(QWidget*)>& act = {})
{
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        auto* open = dynamic_cast<ProbeBox*>(request.dialog);
        if (!open)
            return IDOK;
        seen.request = request;
        seen.size = open->size();
        seen.title = open->windowTitle();
        for (const int id : {kIcon, kHelp, kClose, kOk, kCancel}) {
            if (auto* w = Button(open, id); w && w->isVisible()) {
                seen.at[id] = w->geometry();
                seen.text[id] = w->text();
            }
        }
        auto* label = static_cast<CStaticColorEx*>(platform::GetDlgItem(open, CCustMessageBox::kTextControlId));
        seen.textAt = label->geometry();
        seen.message = label->GetWindowText();
        seen.caption = open->Caption();
        seen.caption2 = open->Caption2();
        seen.background = open->Background();
        if (open->CaptionFont()) {
            seen.captionPointSize = open->CaptionFont()->pixelSize();
            seen.captionBold = open->CaptionFont()->bold();
        }
        seen.captionRect = open->GetCaptionRect();
        if (act)
            act(open);
        return -1;
    });
    return box.DoModal();
}

int ShowBox(UINT style, const wchar_t* text, Seen& seen, const std::function<void(QWidget*)>& act = {})
{
    ProbeBox box(nullptr, text, L"수업", style);
    return ShowBox(box, seen, act);
}

RECT Measure(const wchar_t* text)
{
    return CalcTextRect(*GetSkinFont(kInkFontNormal).font, QString::fromWCharArray(text), RECT{},
                        DT_CALCRECT | DT_EDITCONTROL | DT_EXTERNALLEADING);
}

class DialogFamilyTest : public ::testing::Test {
protected:
    void SetUp() override { LoadInkvaleSkin(1042); }
};

}  // namespace

TEST_F(DialogFamilyTest, EachStyleGivesItsButtonsAndResults)
{
    const struct {
        UINT style;
        UINT okText;
        UINT cancelText;  // 0: no second button
        bool icon;
        int ok;      // the first button and Enter
        int cancel;  // the close button and Esc (and the second button)
    } cases[] = {
        {0x0, 272, 0, false, IDOK, IDOK},
        {0x1, 272, 254, false, IDOK, IDCANCEL},
        {0x24, 271, 269, true, IDYES, IDNO},
        {0x3, 272, 254, false, IDOK, IDOK},  // no caller uses it; every way out gives IDOK
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "style 0x" << std::hex << c.style);
        Seen seen;
        EXPECT_EQ(ShowBox(c.style, L"저장할까요?", seen, [](QWidget* box) { Button(box, kOk)->click(); }), c.ok);
        EXPECT_EQ(seen.text[kOk], LangQString(c.okText));
        EXPECT_EQ(seen.at.count(kCancel) == 1, c.cancelText != 0);
        if (c.cancelText) {
            EXPECT_EQ(seen.text[kCancel], LangQString(c.cancelText));
        }
        EXPECT_EQ(seen.at.count(kIcon) == 1, c.icon);
        const int W = seen.size.width();
        const int H = seen.size.height();
        // A lone OK button takes the Cancel button's place.
        EXPECT_EQ(seen.at[kOk], QRect(W - (c.cancelText ? 183 : 98), H - 45, 78, 23));
        EXPECT_EQ(seen.at[kClose], QRect(W - 23, 9, 16, 16));

        EXPECT_EQ(ShowBox(c.style, L"저장할까요?", seen, [](QWidget* box) { Key(box, Qt::Key_Return); }), c.ok);
        EXPECT_EQ(ShowBox(c.style, L"저장할까요?", seen, [](QWidget* box) { Key(box, Qt::Key_Escape); }), c.cancel);
        EXPECT_EQ(ShowBox(c.style, L"저장할까요?", seen, [](QWidget* box) { Button(box, kClose)->click(); }), c.cancel);
        if (c.cancelText) {
            EXPECT_EQ(ShowBox(c.style, L"저장할까요?", seen, [](QWidget* box) { Button(box, kCancel)->click(); }),
                      c.cancel);
        }
    }
}

TEST_F(DialogFamilyTest, TheBoxSizesItselfToItsTextOnTheProgramsRows)
{
    // Without an icon the text sits at row 4128's (15, 50); the width is the text plus
    // 15 or the minimum, the height the text plus the button row and 50.
    Seen seen;
    const wchar_t* line = L"수업 자료를 서버에 올렸습니다. 학생들이 지금 내려받을 수 있습니다.";
    RECT t = Measure(line);
    ShowBox(MB_OK, line, seen);
    EXPECT_EQ(seen.textAt, QRect(15, 50, t.Width(), t.Height()));
    EXPECT_EQ(seen.size, QSize(std::max<int>(15 + t.Width() + 15, 78 + 2 * 15 + 15), 50 + t.Height() + 23 + 50));
    EXPECT_EQ(seen.message, QString::fromWCharArray(line));

    // A short text next to the question icon with two buttons: the minimum width
    // counts both buttons, the icon, the margins and the gap; the line is centred on
    // the icon, 15 pixels right of it.
    const wchar_t* shortText = L"예";
    t = Measure(shortText);
    ShowBox(MB_YESNO | MB_ICONQUESTION, shortText, seen);
    ASSERT_EQ(seen.at.count(kIcon), 1u);
    EXPECT_EQ(seen.at[kIcon], QRect(18, 45, 32, 32));
    EXPECT_EQ(seen.size.width(), 78 + 78 + 32 + 2 * 15 + 15);
    EXPECT_EQ(seen.textAt, QRect(18 + 32 + 15, 45 + (32 - t.Height()) / 2, t.Width(), t.Height()));

    // Help button at row 4129.
    ShowBox(MB_OK | MB_HELP | MB_ICONWARNING, shortText, seen);
    EXPECT_EQ(seen.at[kHelp].topLeft(), QPoint(seen.size.width() - 42, 7));
}

TEST_F(DialogFamilyTest, TheBoxWearsTheProgramsFrameAndCaption)
{
    Seen seen;
    ShowBox(MB_OK | MB_ICONINFORMATION, L"저장했습니다.", seen);
    EXPECT_EQ(seen.title, QStringLiteral("수업"));
    EXPECT_EQ(seen.caption, 0x7D4B2Fu);
    EXPECT_EQ(seen.caption2, 0xC0C0C0u);
    EXPECT_EQ(seen.background, GetSkinImage(kInkSkinCommonBoxBg).bitmap);
    ASSERT_NE(seen.background, nullptr);
    EXPECT_EQ(seen.captionPointSize, GetSkinFont(kInkFontBold).font->pixelSize());
    EXPECT_TRUE(seen.captionBold);
    EXPECT_EQ(seen.captionRect, (RECT{24, 5, seen.size.width() - 24, 28}));

    // A popup of the program: its own picture, a 9 point caption 6 pixels down.
    class Popup : public CCommonPopup {
    public:
        Popup() : CCommonPopup(103, nullptr) {}
        SkinBitmap Background() const { return m_bitmap; }
        bool CaptionBold() const { return m_captionFont && m_captionFont->bold(); }
    } popup;
    popup.resize(300, 120);
    popup.Create();
    EXPECT_EQ(popup.Background(), GetSkinImage(kInkSkinCommonPopupBg).bitmap);
    EXPECT_FALSE(popup.CaptionBold());
    EXPECT_EQ(popup.GetBackgroundMode(), CResizableDialogEx::kModeNineGrid);
    EXPECT_EQ(popup.GetCaptionRect(), (RECT{24, 6, 300 - 24, 28}));
    popup.DestroyWindow();
}

TEST_F(DialogFamilyTest, TheIdConstructorLoadsItsTexts)
{
    Seen seen;
    ProbeBox box(nullptr, 286u, 272u, MB_OK);
    ShowBox(box, seen);
    EXPECT_EQ(seen.message, LangQString(286));
    EXPECT_EQ(seen.title, LangQString(272));

    // Text id 0 gives no text; caption id 0 an empty caption; an id the language
    // module does not hold an empty text.
    ProbeBox empty(nullptr, 0u, 0u, MB_OK);
    ShowBox(empty, seen);
    EXPECT_TRUE(seen.message.isEmpty());
    EXPECT_TRUE(seen.request.text.empty());
    EXPECT_TRUE(seen.title.isEmpty());
    ProbeBox unknown(nullptr, 59999u, 272u, MB_OK);
    ShowBox(unknown, seen);
    EXPECT_TRUE(seen.message.isEmpty());
}

TEST_F(DialogFamilyTest, ABoxBeforeThePicturesLoadStillShowsItsButtons)
{
    UseInkvaleSkin();  // tables without pictures: every row has zero frames
    ASSERT_EQ(GetSkinLayout(4131).frames, 0);
    Seen seen;
    EXPECT_EQ(ShowBox(MB_YESNO | MB_ICONSTOP, L"프로그램이 이미 실행 중입니다.", seen,
                  [](QWidget* box) { Button(box, kCancel)->click(); }),
              IDNO);
    // The buttons take one small button's size; the icon has none.
    EXPECT_EQ(seen.at[kOk].size(), QSize(78, 23));
    EXPECT_EQ(seen.at[kCancel].size(), QSize(78, 23));
    EXPECT_GE(seen.size.width(), 78 + 78 + 2 * 15 + 15);
    EXPECT_EQ(seen.text[kOk], LangQString(271));
}

TEST_F(DialogFamilyTest, OneCallBoxes)
{
    std::vector<platform::ModalRequest> asked;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        asked.push_back(request);
        Button(request.dialog, kOk)->click();
        return -1;
    });
    EXPECT_EQ(ShowInfoMessageBox(L"녹화 파일을 저장했습니다.", L"녹화", nullptr), IDOK);
    EXPECT_EQ(ShowQuestionBox(286, nullptr), IDOK);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].style, 0x40040u);
    EXPECT_EQ(asked[0].text, L"녹화 파일을 저장했습니다.");
    EXPECT_EQ(asked[1].style, 0x21u);
    EXPECT_EQ(asked[1].text, LangText(286));
    EXPECT_EQ(asked[1].caption, LangText(332));
    EXPECT_FALSE(asked[1].caption.empty()) << "caption text 332 is in the language tables";
}
