// The board library and the geometry board in one process, as the main program has them:
// libSlatehall.so, which links libPlaniform.so, driven through the board's exports only.
// The geometry viewer is found among the windows by its controls, the library's
// dialogs by theirs; the picture editor (libPagetint.so) is confirmed with its OK.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "planiform/Planiform.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"
#include "slatehall/Slatehall.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Control ids of the geometry board's windows.
constexpr int kWaitButton = 4106;
constexpr int kTitleEdit = 22000;
constexpr int kTitleOk = 4114;
constexpr int kCaptureMenu = 4103;
constexpr int kSelector = 4105;
constexpr UINT kCaptureIntoNewDocument = 32774;
constexpr UINT kNewDocument2D = 32775;
// The page's toolbar band, which a capture leaves out, and a little more.
constexpr int kPageToolbar = 63;

template <typename T>
T* Child(QWidget* parent, int id)
{
    return qobject_cast<T*>(platform::GetDlgItem(parent, id));
}

// The geometry viewer: the window that holds the capture button and the selector.
QWidget* FindViewer()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (Child<QAbstractButton>(window, kCaptureMenu) && Child<QComboBox>(window, kSelector))
            return window;
    return nullptr;
}

// Whether the viewer's page has reported itself started.
bool PageReported()
{
    QWidget* viewer = FindViewer();
    auto* page = viewer ? viewer->findChild<QWebEngineView*>() : nullptr;
    if (!page)
        return false;
    auto reported = std::make_shared<std::optional<bool>>();
    static const QString script = QStringLiteral(
        "(function () { var v = document.getElementById('ggbvalue'); return !!v && v.value === 'GGBInit'; })()");
    page->page()->runJavaScript(script, [reported](const QVariant& value) { *reported = value.toBool(); });
    PumpUntil([&] { return reported->has_value(); }, 30s);
    return reported->value_or(false);
}

// Waits out the wait dialog, types the title into the title dialog, confirms the
// picture editor; boxes are answered OK. Each dialog is then left to end by itself.
class Answers {
public:
    std::wstring title;
    int waits = 0;
    int titles = 0;
    int editors = 0;

private:
    int Answer(platform::ModalRequest& request)
    {
        // The board's own boxes (its file sharing finds no server here) are confirmed.
        if (request.kind == platform::ModalRequest::Kind::MessageBox || !request.dialog)
            return IDOK;
        QDialog& dialog = *request.dialog;
        if (Child<QAbstractButton>(&dialog, kWaitButton)) {
            ++waits;
            // The wait takes a silent page for ready after ten seconds; on a loaded
            // machine the page may take longer, and the test means the started page.
            PumpUntil(PageReported, 60s);
        } else if (auto* edit = Child<QLineEdit>(&dialog, kTitleEdit)) {
            ++titles;
            edit->setText(QString::fromStdWString(title));
            Child<QAbstractButton>(&dialog, kTitleOk)->click();
        } else if (auto* ok = Child<QAbstractButton>(&dialog, IDOK)) {
            ++editors;
            ok->click();
        }
        PumpUntil([&] { return !dialog.isVisible(); }, 60s);
        return IDCANCEL;
    }

    platform::ScopedModalAnswerer m_answerer{[this](platform::ModalRequest& request) { return Answer(request); }};
};

int ContentsCount()
{
    wchar_t buffer[4096] = {};
    int count = 0;
    int current = 0;
    return SLATEHALL_GetContentsList(buffer, 4096, count, current) ? count : -1;
}

int DarkPixels(const QImage& picture)
{
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            dark += qAlpha(picture.pixel(x, y)) == 255 && qGray(picture.pixel(x, y)) < 96;
    return dark;
}

}  // namespace

TEST(GeometryOnTheBoard, NewDocumentsAndACaptureMadeIntoABoardPage)
{
    TestFolder folder;
    setenv("VARSK_LOCAL_APPDATA", (folder / "local").c_str(), 1);
    setenv("VARSK_COMMON_APPDATA", (folder / "common").c_str(), 1);
    Answers answers;
    QWidget window;
    window.resize(1100, 700);
    auto* list = new QWidget(&window);
    list->setGeometry(0, 0, 200, 700);
    auto* board = new QWidget(&window);
    board->setGeometry(200, 0, 900, 700);
    window.show();
    RECT boardRect{0, 0, 900, 700};
    RECT listRect{0, 0, 200, 700};
    ASSERT_EQ(SLATEHALL_Initialize(platform::HandleOf(board), &boardRect, platform::HandleOf(list), &listRect, HWND(),
                                   nullptr),
              1);
    // Room 1 of the teacher t01: the geometry board's common board.
    SLATEHALL_SetFileServerInfo(L"127.0.0.1", 2121, 7, 1, L"t01", L"Teacher");
    SLATEHALL_SetAuthorityMode(AUTHORITY_FULL);
    SLATEHALL_ChangeView(VIEW_BOARD);

    SLATEHALL_ShowGGBBoard(TRUE);
    EXPECT_EQ(answers.waits, 1);
    QWidget* viewer = FindViewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(viewer->isVisible());

    // The board's new-document command hides the viewer first, as every board command
    // does: the title is asked and the template copied, and nothing is opened.
    answers.title = L"shapes";
    EXPECT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_OPEN_EMPTY_GGB, nullptr), 1);
    EXPECT_EQ(answers.titles, 1);
    EXPECT_FALSE(viewer->isVisible());
    const fs::path boardFiles = folder / "local" / "VarskGGBBoard" / "BoardFiles";
    EXPECT_TRUE(fs::exists(boardFiles / "shapes.ggb"));
    EXPECT_FALSE(fs::exists(boardFiles / "LUMORAPLUS4_COMMON_GGB_shapes.ggb_ggb.dat"));

    // The viewer's own new document, on screen.
    SLATEHALL_ShowGGBBoard(TRUE);
    ASSERT_TRUE(viewer->isVisible());
    EXPECT_EQ(answers.waits, 1);
    answers.title = L"circle";
    platform::SendMessage(platform::HandleOf(viewer), WM_COMMAND, MAKEWPARAM(kNewDocument2D, 0), 0);
    EXPECT_EQ(answers.titles, 2);
    EXPECT_EQ(Child<QComboBox>(viewer, kSelector)->currentText(), QStringLiteral("circle.ggb"));
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("circle.ggb"));
    EXPECT_TRUE(fs::exists(boardFiles / "LUMORAPLUS4_COMMON_GGB_circle.ggb_ggb.dat"));

    // Something to see on the page, drawn through the page's own input.
    auto* page = viewer->findChild<QWebEngineView*>();
    ASSERT_NE(page, nullptr);
    bool drawn = false;
    page->page()->runJavaScript(QStringLiteral("applyInputBoxValue('A = (0, 0)'); applyInputBoxValue('B = (3, 0)');"
                                               "applyInputBoxValue('c = Circle(A, B)'); ggbPageState().items.length"),
                                [&](const QVariant& items) { drawn = items.toInt() == 3; });
    ASSERT_TRUE(PumpUntil([&] { return drawn; }));
    // The drawing reaches the screen: the page below its toolbar shows the circle.
    ASSERT_TRUE(PumpUntil([&] {
        const QImage shown = page->grab().toImage();
        return DarkPixels(shown.copy(0, kPageToolbar, shown.width(), shown.height())) > 100;
    }));

    const int pages = ContentsCount();
    ASSERT_GE(pages, 1);
    platform::SendMessage(platform::HandleOf(viewer), WM_COMMAND, MAKEWPARAM(kCaptureIntoNewDocument, 0), 0);
    EXPECT_EQ(answers.editors, 1);
    EXPECT_FALSE(viewer->isVisible());
    ASSERT_TRUE(PumpUntil([&] { return ContentsCount() == pages + 1; }));

    const fs::path saved = folder / "page.jpg";
    ASSERT_EQ(SLATEHALL_SavePageEx(platform::FromUtf8(saved.string()).c_str()), 1);
    const QImage picture(QString::fromStdString(saved.string()));
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(DarkPixels(picture), 100) << "the circle is on the new page";
    // The capture of the person's board and the board's documents are this account's alone.
    EXPECT_EQ(fs::status(boardFiles).permissions() & fs::perms::all, fs::perms::owner_all);
    int captures = 0;
    for (const auto& entry : fs::directory_iterator(boardFiles)) {
        if (entry.path().filename().string().rfind("GGB_", 0) != 0)
            continue;
        ++captures;
        EXPECT_EQ(entry.status().permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
            << entry.path();
    }
    EXPECT_EQ(captures, 1);

    EXPECT_EQ(SLATEHALL_Finalize(), 1);
    EXPECT_EQ(FindViewer(), nullptr) << "the viewer goes with the board";
    unsetenv("VARSK_LOCAL_APPDATA");
    unsetenv("VARSK_COMMON_APPDATA");
}
