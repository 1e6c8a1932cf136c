// The message box: buttons, texts and results of each style, how it grows with its
// text, where its controls go, and how it runs through the modal service.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>

#include "KitTestSupport.h"
#include "uikit/CustMessageBox.h"

using namespace kittest;

namespace {

constexpr int kFirst = 4102;
constexpr int kSecond = 4103;
constexpr int kClose = 4101;
constexpr int kHelp = 4100;
constexpr int kIcon = 4098;

// What the answerer saw of the box while it was open.
struct Seen {
    bool hasSecond = false;
    bool hasHelp = false;
    bool hasIcon = false;
    QString first;
    QString second;
    QString text;
    QSize size;
    QRect firstAt;
    QRect secondAt;
    QRect closeAt;
    QRect helpAt;
    QRect iconAt;
    QRect textAt;
    QWidget* focus = nullptr;
    QWidget* secondWidget = nullptr;
    QWidget* firstWidget = nullptr;
    QString title;
    platform::ModalRequest request;
};

QAbstractButton* Button(QWidget* box, int id) { return qobject_cast<QAbstractButton*>(platform::GetDlgItem(box, id)); }

// Shows a box; `act` runs while it is open (clicks, keys) and may end it.
int Show(UINT style, const wchar_t* text, Seen& seen, const std::function<void(QWidget*)>& act,
         const wchar_t* caption = L"판서")
{
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        if (request.kind != platform::ModalRequest::Kind::MessageBox || !request.dialog ||
            !dynamic_cast<CCustMessageBox*>(request.dialog))
            return IDOK;  // a nested standard box
        QWidget* box = request.dialog;
        seen.request = request;
        seen.size = box->size();
        seen.title = box->windowTitle();
        const auto place = [&](int id, bool& exists, QRect& at) {
            QWidget* w = platform::GetDlgItem(box, id);
            exists = w != nullptr && w->isVisible();
            if (w)
                at = w->geometry();
        };
        bool first = false;
        bool close = false;
        place(kFirst, first, seen.firstAt);
        place(kSecond, seen.hasSecond, seen.secondAt);
        place(kClose, close, seen.closeAt);
        place(kHelp, seen.hasHelp, seen.helpAt);
        place(kIcon, seen.hasIcon, seen.iconAt);
        EXPECT_TRUE(first && close);
        seen.first = Button(box, kFirst)->text();
        if (seen.hasSecond)
            seen.second = Button(box, kSecond)->text();
        auto* label = static_cast<CStaticColorEx*>(platform::GetDlgItem(box, CCustMessageBox::kTextControlId));
        seen.text = label->GetWindowText();
        seen.textAt = label->geometry();
        seen.focus = box->focusWidget();
        seen.firstWidget = Button(box, kFirst);
        seen.secondWidget = seen.hasSecond ? Button(box, kSecond) : nullptr;
        act(box);
        return -1;  // the box's own result counts when `act` ended it
    });
    CCustMessageBox box(nullptr, text, caption, style);
    return box.DoModal();
}

class CustMessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override { LoadBoardSkin(1042); }
};

}  // namespace

TEST_F(CustMessageBoxTest, EachStyleGivesItsButtonsAndResults)
{
    const struct {
        UINT style;
        bool second;
        UINT firstText;
        UINT secondText;
        int firstResult;   // first button and Enter
        int secondResult;  // second button, close button and Esc
    } cases[] = {
        {MB_OK, false, 272, 0, IDOK, IDOK},
        {MB_OKCANCEL, true, 272, 254, IDOK, IDCANCEL},
        {MB_ABORTRETRYIGNORE, false, 272, 0, IDOK, IDOK},
        {MB_YESNOCANCEL, true, 272, 254, IDOK, IDOK},
        {MB_YESNO, true, 271, 269, IDYES, IDNO},
        {MB_RETRYCANCEL, true, 270, 254, IDRETRY, IDCANCEL},
        {0x6, true, 272, 254, IDOK, IDOK},
        {MB_YESNO | MB_ICONQUESTION | MB_TOPMOST, true, 271, 269, IDYES, IDNO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "style 0x" << std::hex << c.style);
        Seen seen;
        EXPECT_EQ(Show(c.style, L"계속할까요?", seen, [](QWidget* box) { Button(box, kFirst)->click(); }),
                  c.firstResult);
        EXPECT_EQ(seen.hasSecond, c.second);
        EXPECT_EQ(seen.first, LangQString(c.firstText));
        if (c.second) {
            EXPECT_EQ(seen.second, LangQString(c.secondText));
        }
        EXPECT_EQ(seen.focus, seen.firstWidget);

        EXPECT_EQ(Show(c.style, L"계속할까요?", seen, [](QWidget* box) { Key(box, Qt::Key_Return); }), c.firstResult)
            << "Enter";
        EXPECT_EQ(Show(c.style, L"계속할까요?", seen, [](QWidget* box) { Key(box, Qt::Key_Escape); }), c.secondResult)
            << "Esc";
        EXPECT_EQ(Show(c.style, L"계속할까요?", seen, [](QWidget* box) { Button(box, kClose)->click(); }),
                  c.secondResult)
            << "close button";
        if (c.second) {
            EXPECT_EQ(Show(c.style, L"계속할까요?", seen, [](QWidget* box) { Button(box, kSecond)->click(); }),
                      c.secondResult)
                << "second button";
        }
    }
}

TEST_F(CustMessageBoxTest, LayoutOfTheButtonsAndTheSecondButtonsFocus)
{
    Seen seen;
    Show(MB_OKCANCEL | MB_DEFBUTTON2 | MB_HELP | MB_ICONINFORMATION, L"저장했습니다.", seen, [](QWidget*) {});
    const int W = seen.size.width();
    const int H = seen.size.height();
    EXPECT_EQ(seen.firstAt, QRect(W - 183, H - 45, 78, 23));
    EXPECT_EQ(seen.secondAt, QRect(W - 98, H - 45, 78, 23));
    EXPECT_EQ(seen.closeAt.topLeft(), QPoint(W - 23, 9));
    EXPECT_EQ(seen.closeAt.size(), QSize(16, 16)) << "one frame of the close strip";
    EXPECT_TRUE(seen.hasHelp);
    EXPECT_EQ(seen.helpAt.topLeft(), QPoint(W - 42, 7));
    EXPECT_EQ(seen.iconAt, QRect(18, 45, 32, 32));
    EXPECT_EQ(seen.focus, seen.secondWidget) << "MB_DEFBUTTON2";
    EXPECT_EQ(seen.title, QStringLiteral("판서"));

    Show(MB_OK | 0xC000, L"저장했습니다.", seen, [](QWidget*) {});
    EXPECT_FALSE(seen.hasHelp) << "0x4000 with 0x8000 gives no help button";
    EXPECT_FALSE(seen.hasIcon);
    EXPECT_EQ(seen.firstAt.topLeft(), QPoint(seen.size.width() - 98, seen.size.height() - 45))
        << "a lone first button takes the second button's place";
}

TEST_F(CustMessageBoxTest, TheBoxGrowsWithItsText)
{
    const QFont font = *GetSkinFont(0).font;
    const auto measure = [&](const wchar_t* text) {
        return CalcTextRect(font, QString::fromWCharArray(text), RECT{}, DT_CALCRECT | DT_EDITCONTROL);
    };

    // No icon, one button, a short line: the minimum width, the text at (18, 50).
    Seen seen;
    const wchar_t* shortText = L"예";
    RECT t = measure(shortText);
    Show(MB_OK, shortText, seen, [](QWidget*) {});
    EXPECT_EQ(seen.textAt, QRect(18, 50, t.Width(), t.Height()));
    EXPECT_EQ(seen.size, QSize(std::max(18 + t.Width() + 18, 78 + 2 * 18 + 10), 50 + t.Height() + 23 + 42));
    EXPECT_EQ(seen.text, QStringLiteral("예"));

    // A long line widens the box past the buttons, as far as the screen's free width
    // allows less a margin at each edge; there it wraps.
    const std::wstring longerThanButtons(30, L'가');
    t = measure(longerThanButtons.c_str());
    Show(MB_OKCANCEL, longerThanButtons.c_str(), seen, [](QWidget*) {});
    EXPECT_EQ(seen.size.width(), 18 + t.Width() + 18);
    EXPECT_GT(seen.size.width(), 78 + 78 + 2 * 18 + 10);
    EXPECT_EQ(seen.textAt.height(), t.Height()) << "one line";

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const int room = area.width() - 2 * CCustMessageBox::kScreenMargin - 18 - 18;
    const std::wstring longText(200, L'가');
    ASSERT_GT(measure(longText.c_str()).Width(), room);
    const RECT wrapped = CalcTextRect(font, QString::fromStdWString(longText), RECT{0, 0, room, 0},
                                      DT_CALCRECT | DT_EDITCONTROL | DT_WORDBREAK);
    Show(MB_OKCANCEL, longText.c_str(), seen, [](QWidget*) {});
    EXPECT_EQ(seen.size.width(), area.width() - 2 * CCustMessageBox::kScreenMargin);
    EXPECT_EQ(seen.textAt, QRect(18, 50, room, wrapped.Height()));
    EXPECT_GE(wrapped.Height(), 3 * t.Height()) << "wrapped into several lines";

    // Next to an icon a single line is centred on the icon's height...
    const wchar_t* oneLine = L"파일을 열 수 없습니다.";
    t = measure(oneLine);
    Show(MB_OK | MB_ICONSTOP, oneLine, seen, [](QWidget*) {});
    ASSERT_LT(t.Height(), 32);
    EXPECT_EQ(seen.textAt, QRect(18 + 32 + 10, 45 + (32 - t.Height()) / 2, t.Width(), t.Height()));
    // ...and ten lines start at the icon's top and make the box taller.
    const wchar_t* tenLines = L"1\n2\n3\n4\n5\n6\n7\n8\n9\n10";
    t = measure(tenLines);
    Show(MB_OK | MB_ICONWARNING, tenLines, seen, [](QWidget*) {});
    EXPECT_EQ(seen.textAt.topLeft(), QPoint(60, 45));
    EXPECT_EQ(seen.size.height(), 45 + t.Height() + 23 + 42);
    EXPECT_EQ(seen.size.width(), std::max(60 + t.Width() + 18, 78 + 32 + 2 * 18 + 10));

    // No text at all: an empty text area in a box of the minimum width.
    Show(MB_YESNO, nullptr, seen, [](QWidget*) {});
    EXPECT_EQ(seen.size.width(), 78 + 78 + 2 * 18 + 10);
    EXPECT_TRUE(seen.text.isEmpty());
}

TEST_F(CustMessageBoxTest, RunsAsAMessageBoxRequestAndItsHelpShowsTheStandardBox)
{
    std::vector<std::wstring> nested;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        if (!dynamic_cast<CCustMessageBox*>(request.dialog)) {
            nested.push_back(request.text);
            return IDOK;
        }
        EXPECT_EQ(request.kind, platform::ModalRequest::Kind::MessageBox);
        EXPECT_EQ(request.text, L"도움이 필요하신가요?");
        EXPECT_EQ(request.caption, L"도움말");
        EXPECT_EQ(request.style, static_cast<UINT>(MB_YESNO | MB_HELP));
        Button(request.dialog, kHelp)->click();
        EXPECT_TRUE(request.dialog->isVisible()) << "the help button leaves the box open";
        return IDNO;  // the answer ends it
    });
    CCustMessageBox box(nullptr, L"도움이 필요하신가요?", L"도움말", MB_YESNO | MB_HELP);
    EXPECT_EQ(box.DoModal(), IDNO);
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0], CCustMessageBox::kHelpText);
}

TEST_F(CustMessageBoxTest, WithoutAnAnswererTheBoxGetsItsCancelAnswer)
{
    CCustMessageBox box(nullptr, L"텍스트", nullptr, MB_YESNO);
    EXPECT_EQ(box.DoModal(), IDNO);
}

TEST_F(CustMessageBoxTest, MissingSkinPicturesGiveImagelessButtons)
{
    InitSkinTables(BoardSkinTables());  // tables without pictures
    ChangeSkinLanguage(1033);
    Seen seen;
    EXPECT_EQ(Show(MB_OKCANCEL | MB_ICONSTOP, L"No pictures", seen, [](QWidget* box) { Key(box, Qt::Key_Escape); }),
              IDCANCEL);
    EXPECT_EQ(seen.firstAt.size(), QSize(0, 0));
    EXPECT_EQ(seen.first, QStringLiteral("OK"));
    EXPECT_GT(seen.size.width(), 0);
}

// Whatever its text, the box stays inside its screen's free area with its buttons: a long
// path wraps anywhere, a text taller than the screen scrolls over all of its lines, and a
// box centred on an owner that reaches past the screen's edge is moved back inside.
TEST_F(CustMessageBoxTest, TheBoxStaysOnTheScreenWithItsButtonsAndItsWholeText)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    std::wstring path = L"/home/hanbit-t01/.local/share/Inkvale/Record/";
    for (int i = 0; i < 6; ++i)
        path += L"[1학년 3반]박서연(HANBIT-S02)_HANBIT-T01/";
    path += L"lesson.mp4";
    std::wstring tall = L"다음 파일을 올리지 못했습니다.";
    for (int i = 1; i <= 120; ++i)
        tall += L"\nDocFiles\\_NOTE_\\HANBIT-T01\\수업-" + std::to_wstring(i) + L".mp4";

    QWidget owner;
    owner.setGeometry(area.right() - 100, area.bottom() - 80, 400, 300);  // mostly off the screen
    const struct {
        const char* name;
        const std::wstring& text;
        QWidget* parent;
        bool scrolls;
    } cases[] = {
        {"path", path, nullptr, false},
        {"tall", tall, nullptr, true},
        {"owner off the screen", path, &owner, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QRect frame;
        QRect first;
        QRect second;
        QString scrolled;
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
            QWidget* box = request.dialog;
            frame = box->frameGeometry();
            first = QRect(Button(box, kFirst)->mapToGlobal(QPoint(0, 0)), Button(box, kFirst)->size());
            second = QRect(Button(box, kSecond)->mapToGlobal(QPoint(0, 0)), Button(box, kSecond)->size());
            CStaticColorEx* label = nullptr;  // the kit's controls have no meta-object of their own
            for (QWidget* child : box->findChildren<QWidget*>())
                label = label ? label : dynamic_cast<CStaticColorEx*>(child);
            if (!label) {
                ADD_FAILURE() << "no text control";
                return IDCANCEL;
            }
            EXPECT_EQ(label->GetWindowText(), QString::fromStdWString(c.text));
            const RECT drawn = CalcTextRect(label->font(), label->GetWindowText(), RECT{0, 0, label->width(), 0},
                                            DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_EXTERNALLEADING);
            EXPECT_LE(drawn.Height(), label->height()) << "every line inside the text's rectangle";
            auto* pane = box->findChild<QScrollArea*>();
            const bool scrolls = pane && pane->isVisible();
            EXPECT_EQ(scrolls, c.scrolls);
            if (scrolls) {
                EXPECT_TRUE(box->rect().contains(pane->geometry()));
                EXPECT_EQ(pane->verticalScrollBar()->maximum(), label->height() - pane->viewport()->height())
                    << "the pane scrolls over the whole text";
                EXPECT_LE(label->width(), pane->viewport()->width());
            } else {
                EXPECT_TRUE(box->rect().contains(label->geometry()));
            }
            Key(box, Qt::Key_Return);
            return -1;
        });
        CCustMessageBox box(c.parent, c.text.c_str(), L"판서", MB_OKCANCEL | MB_ICONWARNING);
        EXPECT_EQ(box.DoModal(), IDOK);
        EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height();
        EXPECT_TRUE(frame.contains(first) && frame.contains(second));
    }
}
