// The editor dialog, its view and the size dialog, driven headless through the modal
// service.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "pagetint/ImageEditDlg.h"
#include "pagetint/ImageViewer.h"
#include "pagetint/PagetintModule.h"
#include "pagetint/PagetintSkin.h"
#include "pagetint/SetSizeDlg.h"
#include "pagetint/tests/PictureFiles.h"
#include "platform/Locale.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"
#include "testing/ReviewPictures.h"
#include "testing/TestFolder.h"
#include "uikit/Language.h"
#include "uikit/SkinTables.h"

namespace fs = std::filesystem;

namespace {

std::wstring W(const fs::path& path) { return platform::FromUtf8(path.string()); }
fs::path P(const std::wstring& path) { return fs::path(platform::ToUtf8(path)); }

// The review folder when one is named (testing/ReviewPictures.h), else this test
// program's own temporary folder.
fs::path ArtifactDir()
{
    static const TestFolder own;
    return PictureFolder(own.Path());
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        local = folder / "local";
        fs::create_directories(local);
        setenv("VARSK_LOCAL_APPDATA", local.c_str(), 1);
        InitSkinTables(PagetintSkinTables());
        platform::SetThreadUILanguage(1042);
        source = folder / "source.png";
        ASSERT_TRUE(pictures::Write(pictures::Quadrants(200, 100), source, "PNG"));
    }
    void TearDown() override
    {
        ImageHistory().ClearEditHistory();
        platform::SetThreadUILanguage(0);
        unsetenv("VARSK_LOCAL_APPDATA");
    }

    // Runs the editor on the source; `drive` works the shown dialog and gives the
    // answer to end it with when it did not end itself.
    int Run(const std::function<int(CImageEditDlg&)>& drive, std::wstring* result = nullptr)
    {
        CImageEditDlg dialog(W(source));
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
            if (auto* size = dynamic_cast<CSetSizeDlg*>(request.dialog))
                return sizeAnswer ? sizeAnswer(*size) : IDCANCEL;
            auto* editor = dynamic_cast<CImageEditDlg*>(request.dialog);
            EXPECT_EQ(editor, &dialog);
            QTest::qWait(20);  // the queued focus and the first paints
            return drive(dialog);
        });
        const int ended = dialog.DoModal();
        if (result)
            *result = dialog.GetResultPath();
        return ended;
    }

    static QImage Paint(CImageViewer* view) { return view->grab().toImage(); }

    static QSize Shown(CImageEditDlg& dialog)
    {
        const QImage* image = dialog.GetView()->GetImage();
        return image ? image->size() : QSize();
    }

    static void Alt(CImageEditDlg& dialog, Qt::Key key)
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog.GetView(), key,
                        Qt::AltModifier);
    }

    TestFolder folder;
    fs::path local;
    fs::path source;
    std::function<int(CSetSizeDlg&)> sizeAnswer;
};

QPushButton* Button(QWidget& dialog, int id) { return qobject_cast<QPushButton*>(platform::GetDlgItem(&dialog, id)); }

}  // namespace

TEST_F(EditorTest, StartLayoutAndZoomList)
{
    std::wstring working;
    const int ended = Run([&](CImageEditDlg& dialog) {
        working = dialog.GetWorkingPath();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        EXPECT_EQ(dialog.frameGeometry(), QRect(0, 0, screen.width(), screen.height() - 20));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("이미지 변환"));

        const int cx = dialog.width();
        const int cy = dialog.height();
        QWidget* host = platform::GetDlgItem(&dialog, 30002);
        EXPECT_EQ(host->geometry(), QRect(0, 0, cx, cy - 40));
        EXPECT_EQ(dialog.GetView()->size(), QSize(cx, cy - 40)) << "the view fills its host";
        const std::pair<int, int> places[] = {{3, 110}, {4, 200}, {5, 280}, {1, cx - 160}, {2, cx - 80}};
        for (const auto& [id, x] : places)
            EXPECT_EQ(Button(dialog, id)->pos(), QPoint(x, cy - 30)) << id;
        EXPECT_EQ(platform::GetDlgItem(&dialog, 21000)->pos(), QPoint(10, cy - 30));
        EXPECT_EQ(Button(dialog, 3)->text(), QStringLiteral("편집기능"));

        QComboBox* zoom = dialog.GetZoomList();
        const QStringList expected = {QStringLiteral("화면에 맞춤"), QStringLiteral("너비에 맞춤"),
                                      QStringLiteral("높이에 맞춤"), "10%", "25%", "50%", "75%", "100%", "150%",
                                      "200%"};
        QStringList texts;
        for (int i = 0; i < zoom->count(); ++i)
            texts << zoom->itemText(i);
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(zoom->currentIndex(), 7);
        EXPECT_EQ(dialog.GetView()->GetZoom(), 100);
        EXPECT_EQ(QApplication::focusWidget(), dialog.GetView()) << "the view has the focus";
        EXPECT_EQ(Shown(dialog), QSize(200, 100));
        return IDCANCEL;
    });
    EXPECT_EQ(ended, IDCANCEL);
    EXPECT_EQ(P(working).parent_path(), local / "Inkvale" / "ImageTemp");
    EXPECT_EQ(P(working).extension(), ".jpg");
    EXPECT_EQ(TestFolder::Read(P(working)), TestFolder::Read(source)) << "the first copy keeps the source's bytes";
}

// A fit entry becomes a fixed percentage at its first paint; "100%" copies 1:1.
TEST_F(EditorTest, ZoomEntriesAndThePictureOnScreen)
{
    Run([&](CImageEditDlg& dialog) {
        CImageViewer* view = dialog.GetView();
        QComboBox* zoom = dialog.GetZoomList();
        const QSize client = view->ClientSize();

        // 100 %: centred, grey around it, the quadrants 1:1.
        QImage shot = Paint(view);
        EXPECT_TRUE(view->LastPaintWasDirectCopy());
        const QPoint topLeft((client.width() - 200) / 2, (client.height() - 100) / 2);
        EXPECT_EQ(shot.pixelColor(topLeft + QPoint(10, 10)), QColor(Qt::red));
        EXPECT_EQ(shot.pixelColor(topLeft + QPoint(190, 10)), QColor(Qt::green));
        EXPECT_EQ(shot.pixelColor(topLeft + QPoint(10, 90)), QColor(Qt::blue));
        EXPECT_EQ(shot.pixelColor(5, 5), QColor(128, 128, 128));
        EXPECT_EQ(shot.pixelColor(topLeft + QPoint(202, 50)), QColor(64, 64, 64)) << "shadow on the right";
        shot.save(QString::fromStdString((ArtifactDir() / "pagetint_editor_100.png").string()));

        zoom->setCurrentIndex(0);  // whole picture
        EXPECT_EQ(view->GetZoom(), 996);
        shot = Paint(view);
        EXPECT_FALSE(view->LastPaintWasDirectCopy());
        const int fitted = view->GetZoom();
        const int expectedFit =
            client.height() < client.width() * 100 / 200 ? client.height() : (client.width() * 100 + 100) / 200;
        EXPECT_EQ(fitted, expectedFit) << "a fixed percentage after the first paint";
        EXPECT_EQ(shot.pixelColor(client.width() / 4, client.height() / 2 - 20), QColor(Qt::red));
        dialog.grab().toImage().save(QString::fromStdString((ArtifactDir() / "pagetint_editor_fit.png").string()));

        // Enlarging the window does not refit.
        dialog.resize(dialog.width() + 200, dialog.height() + 100);
        QTest::qWait(1);
        Paint(view);
        EXPECT_EQ(view->GetZoom(), fitted);

        zoom->setCurrentIndex(1);
        Paint(view);
        EXPECT_EQ(view->GetZoom(), (view->ClientSize().width() * 100 + 100) / 200) << "the width fits";
        zoom->setCurrentIndex(7);
        Paint(view);
        EXPECT_TRUE(view->LastPaintWasDirectCopy());
        EXPECT_EQ(view->GetZoom(), 100);

        // 200 %.
        zoom->setCurrentIndex(9);
        Paint(view);
        EXPECT_FALSE(view->LastPaintWasDirectCopy());
        EXPECT_EQ(view->GetTotalSize(), QSize(400, 200)) << "the scaled size";
        EXPECT_EQ(view->ClientSize(), view->size()) << "no scroll bars for a picture smaller than the window";
        return IDCANCEL;
    });
}

TEST_F(EditorTest, ScrollSizesFollowALargePicture)
{
    ASSERT_TRUE(pictures::Write(pictures::Quadrants(2000, 1600), source, "PNG"));
    Run([&](CImageEditDlg& dialog) {
        CImageViewer* view = dialog.GetView();
        Paint(view);
        EXPECT_EQ(view->GetTotalSize(), QSize(2000, 1600));
        EXPECT_LT(view->ClientSize().width(), view->width()) << "scroll bars shown";
        // The picture's top-left is at the client's top-left until scrolled.
        EXPECT_EQ(view->ClientToPicture(POINT{10, 10}).x, 10);
        dialog.GetZoomList()->setCurrentIndex(0);
        Paint(view);
        Paint(view);
        EXPECT_EQ(view->ClientSize(), view->size()) << "a fitted picture needs no scroll bars";
        return IDCANCEL;
    });
}

TEST_F(EditorTest, ShortcutsTurnUndoAndRedo)
{
    Run([&](CImageEditDlg& dialog) {
        CImageViewer* view = dialog.GetView();
        const QImage* first = view->GetImage();
        Alt(dialog, Qt::Key_Z);
        EXPECT_EQ(view->GetImage(), first) << "Alt+Z on the first picture keeps it";
        Alt(dialog, Qt::Key_Y);
        EXPECT_EQ(view->GetImage(), first) << "Alt+Y on the last picture changes nothing";

        struct Step {
            Qt::Key key;
            QSize size;
            QColor topLeft;
        };
        const Step steps[] = {
            {Qt::Key_R, {100, 200}, Qt::blue},  {Qt::Key_L, {200, 100}, Qt::red},
            {Qt::Key_T, {200, 100}, Qt::white}, {Qt::Key_V, {200, 100}, Qt::green},
            {Qt::Key_H, {200, 100}, Qt::red},
        };
        for (const Step& step : steps) {
            Alt(dialog, step.key);
            EXPECT_EQ(Shown(dialog), step.size) << step.key;
            EXPECT_TRUE(pictures::Near(view->GetImage()->pixelColor(3, 3), step.topLeft)) << step.key;
        }
        EXPECT_EQ(ImageHistory().GetCount(), 6u) << "one entry per command";
        Alt(dialog, Qt::Key_Z);
        EXPECT_TRUE(pictures::Near(view->GetImage()->pixelColor(3, 3), Qt::green));
        Alt(dialog, Qt::Key_Y);
        EXPECT_TRUE(pictures::Near(view->GetImage()->pixelColor(3, 3), Qt::red));
        EXPECT_EQ(ImageHistory().GetCount(), 6u);

        // Ctrl+C and Ctrl+V act when the key is released in the view.
        for (int i = 0; i < 5; ++i)
            Alt(dialog, Qt::Key_Z);
        EXPECT_EQ(view->GetImage(), first);
        QTest::keyPress(view, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(view->GetImage(), first) << "nothing on key-down";
        QTest::keyRelease(view, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(Shown(dialog), QSize(100, 200));
        EXPECT_TRUE(pictures::Near(view->GetImage()->pixelColor(3, 3), Qt::blue)) << "clockwise";
        QTest::keyRelease(view, Qt::Key_V, Qt::ControlModifier);
        QTest::keyRelease(view, Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(pictures::Near(view->GetImage()->pixelColor(3, 3), Qt::green)) << "counter-clockwise twice";
        const QImage* turned = view->GetImage();
        QTest::keyRelease(view, Qt::Key_C, Qt::NoModifier);
        EXPECT_EQ(view->GetImage(), turned) << "no Ctrl, no turn";

        // The buttons do the same as the keys.
        const QImage* before = view->GetImage();
        QTest::mouseClick(Button(dialog, 4), Qt::LeftButton);
        EXPECT_NE(view->GetImage(), before);
        QTest::mouseClick(Button(dialog, 5), Qt::LeftButton);
        EXPECT_EQ(view->GetImage(), before);
        return IDCANCEL;
    });
}

// Counts the presses of Alt+R that reach a window.
class AltKeyWatcher : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_R && (key->modifiers() & Qt::AltModifier))
            ++presses;
        return false;
    }
};

// Alt + a command key runs its command once, then the key goes on to the window it was
// pressed in, as any other key does.
TEST_F(EditorTest, AltKeysRunTheirCommandOnceAndGoOnToTheirWindow)
{
    Run([&](CImageEditDlg& dialog) {
        CImageViewer* view = dialog.GetView();
        AltKeyWatcher watcher;
        view->installEventFilter(&watcher);
        QTest::keyClick(view, Qt::Key_R, Qt::AltModifier);
        EXPECT_EQ(watcher.presses, 1);
        EXPECT_EQ(ImageHistory().GetCount(), 2u) << "the picture and one turn";
        EXPECT_EQ(Shown(dialog), QSize(100, 200));
        QTest::keyClick(view, Qt::Key_R, Qt::AltModifier);
        EXPECT_EQ(watcher.presses, 2);
        EXPECT_EQ(ImageHistory().GetCount(), 3u);
        EXPECT_EQ(Shown(dialog), QSize(200, 100));
        view->removeEventFilter(&watcher);
        return IDCANCEL;
    });
}

TEST_F(EditorTest, DragSelectsAndAltCCrops)
{
    Run([&](CImageEditDlg& dialog) {
        CImageViewer* view = dialog.GetView();
        Paint(view);
        const POINT a = view->PictureToClient(POINT{20, 10});
        const POINT b = view->PictureToClient(POINT{120, 60});

        // A click without a drag leaves an empty selection: crop does nothing.
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(a.x, a.y));
        Alt(dialog, Qt::Key_C);
        EXPECT_EQ(ImageHistory().GetCount(), 1u);

        // Dragged from the lower right to the upper left: the selection is normalised.
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(b.x, b.y));
        QMouseEvent move(QEvent::MouseMove, QPointF(a.x, a.y), view->mapToGlobal(QPointF(a.x, a.y)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(a.x, a.y));
        const RECT s = view->GetSelection();
        EXPECT_EQ(s.left, 20);
        EXPECT_EQ(s.top, 10);
        EXPECT_EQ(s.right, 120);
        EXPECT_EQ(s.bottom, 60);
        const QImage shot = Paint(view);
        EXPECT_EQ(shot.pixelColor(view->PictureToClient(POINT{70, 10}).x, view->PictureToClient(POINT{70, 10}).y),
                  QColor(255, 0, 0))
            << "the selection is drawn in red";

        Alt(dialog, Qt::Key_C);
        EXPECT_EQ(Shown(dialog), QSize(100, 50));
        const QImage* cropped = view->GetImage();
        EXPECT_TRUE(pictures::Near(cropped->pixelColor(5, 5), Qt::red));
        EXPECT_TRUE(pictures::Near(cropped->pixelColor(95, 5), Qt::green));
        EXPECT_TRUE(pictures::Near(cropped->pixelColor(5, 45), Qt::blue));
        const RECT cleared = view->GetSelection();
        EXPECT_EQ(cleared.right - cleared.left, 0) << "showing a result clears the selection";
        return IDCANCEL;
    });
}

TEST_F(EditorTest, EditMenuCommands)
{
    Run([&](CImageEditDlg& dialog) {
        QStringList seen;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->title(), QStringLiteral("이미지 편집"));
            for (QAction* action : menu->actions())
                seen << (action->isSeparator() ? QStringLiteral("-") : action->text());
            for (QAction* action : menu->actions())
                if (action->data().toUInt() == CImageEditDlg::kCmdRotate180)
                    menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QTest::mouseClick(Button(dialog, 3), Qt::LeftButton);
        const QStringList expected = {QStringLiteral("선택한 영역 자르기"), "-",
                                      QStringLiteral("오른쪽으로 90도 회전"), QStringLiteral("왼쪽으로 90도 회전"),
                                      QStringLiteral("180도 회전"), QStringLiteral("세로 대칭 이동"),
                                      QStringLiteral("가로 대칭 이동"), "-", QStringLiteral("크기 조절")};
        EXPECT_EQ(seen, expected);
        EXPECT_TRUE(pictures::Near(dialog.GetView()->GetImage()->pixelColor(3, 3), Qt::white)) << "turned 180";
        return IDCANCEL;
    });
}

TEST_F(EditorTest, EnglishTexts)
{
    platform::SetThreadUILanguage(1033);
    Run([&](CImageEditDlg& dialog) {
        EXPECT_EQ(Button(dialog, 3)->text(), QStringLiteral("Editing"));
        EXPECT_EQ(Button(dialog, 4)->text(), QStringLiteral("Undo"));
        EXPECT_EQ(Button(dialog, 5)->text(), QStringLiteral("Redo"));
        EXPECT_EQ(dialog.GetZoomList()->itemText(0), QStringLiteral("Fit to window"));
        std::unique_ptr<QMenu> menu(CImageEditDlg::MakeEditMenu(&dialog));
        EXPECT_EQ(menu->actions().at(2)->text(), QString::fromUtf8("Rotate 90º clockwise"));
        return IDCANCEL;
    });
}

// The size dialog: each unit keeps its own numbers; sizes of 0 or less keep it open.
TEST_F(EditorTest, ResizeThroughTheSizeDialog)
{
    int sizeRuns = 0;
    sizeAnswer = [&](CSetSizeDlg& size) {
        ++sizeRuns;
        auto* percent = qobject_cast<QRadioButton*>(platform::GetDlgItem(&size, 21001));
        auto* pixel = qobject_cast<QRadioButton*>(platform::GetDlgItem(&size, 21002));
        auto* width = qobject_cast<QLineEdit*>(platform::GetDlgItem(&size, 21003));
        auto* height = qobject_cast<QLineEdit*>(platform::GetDlgItem(&size, 21004));
        auto* ok = qobject_cast<QPushButton*>(platform::GetDlgItem(&size, IDOK));
        EXPECT_EQ(size.windowTitle(), QStringLiteral("크기 조절"));
        const QImage shot = size.grab().toImage();
        shot.save(QString::fromStdString((ArtifactDir() / "pagetint_size_dialog.png").string()));
        const QPoint inEdit = size.findChild<QLineEdit*>()->geometry().center() + QPoint(20, 0);
        EXPECT_EQ(shot.pixelColor(inEdit), size.palette().color(QPalette::Base)) << "the edits are painted";
        EXPECT_TRUE(percent->isChecked());
        EXPECT_EQ(width->text(), "100");
        EXPECT_EQ(height->text(), "100");
        const struct {
            QRadioButton* radio;
            const char* w;
            const char* h;
        } toggles[] = {{pixel, "200", "100"}, {percent, "100", "100"}, {percent, "100", "100"}, {pixel, "200", "100"}};
        for (const auto& t : toggles) {
            QTest::mouseClick(t.radio, Qt::LeftButton);
            EXPECT_EQ(width->text(), t.w);
            EXPECT_EQ(height->text(), t.h);
        }
        // Typed pixels are kept when switching away and back.
        width->setText("30");
        QTest::mouseClick(percent, Qt::LeftButton);
        QTest::mouseClick(pixel, Qt::LeftButton);
        EXPECT_EQ(width->text(), "30");

        for (const char* refused : {"0", "-5", "abc", ""}) {
            height->setText(refused);
            QTest::mouseClick(ok, Qt::LeftButton);
            EXPECT_TRUE(size.isVisible()) << refused;
        }
        height->setText("20");
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(size.m_mode, 1);
        EXPECT_EQ(size.m_width, 30);
        EXPECT_EQ(size.m_height, 20);
        return IDCANCEL;  // not used: OK ended the dialog
    };
    Run([&](CImageEditDlg& dialog) {
        platform::SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, CImageEditDlg::kCmdResize, 0);
        EXPECT_EQ(sizeRuns, 1);
        EXPECT_EQ(Shown(dialog), QSize(30, 20));
        EXPECT_EQ(ImageHistory().GetCount(), 2u);

        // Cancel in the size dialog changes nothing; a percentage halves the picture.
        sizeAnswer = [](CSetSizeDlg&) { return IDCANCEL; };
        platform::SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, CImageEditDlg::kCmdResize, 0);
        EXPECT_EQ(ImageHistory().GetCount(), 2u);
        sizeAnswer = [](CSetSizeDlg& size) {
            auto* width = qobject_cast<QLineEdit*>(platform::GetDlgItem(&size, 21003));
            auto* height = qobject_cast<QLineEdit*>(platform::GetDlgItem(&size, 21004));
            width->setText("50");
            height->setText("50");
            QTest::mouseClick(qobject_cast<QPushButton*>(platform::GetDlgItem(&size, IDOK)), Qt::LeftButton);
            return IDCANCEL;
        };
        platform::SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, CImageEditDlg::kCmdResize, 0);
        EXPECT_EQ(Shown(dialog), QSize(15, 10));
        return IDCANCEL;
    });
}

TEST_F(EditorTest, OkWritesTheResultOverTheFirstCopy)
{
    std::wstring result;
    std::wstring working;
    EXPECT_EQ(Run(
                  [&](CImageEditDlg& dialog) {
                      working = dialog.GetWorkingPath();
                      Alt(dialog, Qt::Key_R);
                      QTest::mouseClick(Button(dialog, IDOK), Qt::LeftButton);
                      EXPECT_FALSE(dialog.isVisible()) << "OK ended the dialog";
                      return IDCANCEL;
                  },
                  &result),
              IDOK);
    EXPECT_EQ(result, working);
    EXPECT_EQ(ReadPictureFile(result).size(), QSize(100, 200));
}
