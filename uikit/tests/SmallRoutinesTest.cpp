#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDialog>
#include <QImageReader>
#include <QMimeData>
#include <QPdfWriter>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <filesystem>

#include "platform/TextCodec.h"
#include "testing/TestFolder.h"
#include "platform/ui/ModalService.h"
#include "uikit/DragDropFiles.h"
#include "uikit/FileRoutines.h"
#include "uikit/JpegSave.h"
#include "uikit/ListCtrlContents.h"
#include "uikit/NMemDC.h"

namespace fs = std::filesystem;

namespace {

std::wstring W(const fs::path& path) { return platform::FromUtf8(path.string()); }

}  // namespace

TEST(DeleteFolderTree, RemovesEverythingButFollowsNoLinks)
{
    TestFolder folder;
    const fs::path tree = folder / "tree";
    fs::create_directories(tree / "sub/deeper");
    TestFolder::Write(tree / "a.txt", "a");
    TestFolder::Write(tree / "sub/deeper/b.txt", "b");
    TestFolder::Write(tree / "sub/readonly.txt", "r");
    chmod((tree / "sub/readonly.txt").c_str(), 0444);
    fs::create_directory(folder / "outside");
    TestFolder::Write(folder / "outside/keep.txt", "keep");
    fs::create_directory_symlink(folder / "outside", tree / "sub/link");
    fs::create_symlink(folder / "outside/keep.txt", tree / "filelink");

    EXPECT_TRUE(DeleteFolderTree(W(tree).c_str()));
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_EQ(TestFolder::Read(folder / "outside/keep.txt"), "keep") << "a link is removed, not followed";

    fs::create_directory(folder / "empty");
    EXPECT_TRUE(DeleteFolderTree(W(folder / "empty").c_str()));
    EXPECT_FALSE(DeleteFolderTree(W(folder / "missing").c_str()));
    EXPECT_FALSE(DeleteFolderTree(W(folder / "outside/keep.txt").c_str())) << "not a folder";
    EXPECT_FALSE(DeleteFolderTree(nullptr));
}

TEST(SaveBitmapAsJpeg, WritesQuality100AndReportsAFailedSave)
{
    TestFolder folder;
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    const std::wstring path = W(folder / "page.jpg");
    ASSERT_TRUE(SaveBitmapAsJpeg(image, path.c_str()));
    QImageReader reader(QString::fromStdWString(path));
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage back = reader.read();
    EXPECT_EQ(back.size(), image.size());
    EXPECT_NEAR(back.pixelColor(10, 10).blue(), 200, 3);

    EXPECT_FALSE(SaveBitmapAsJpeg(image, W(folder / "missing/page.jpg").c_str()));
    EXPECT_FALSE(fs::exists(folder / "missing"));
    EXPECT_FALSE(SaveBitmapAsJpeg(QImage(), path.c_str()));
}

TEST(SaveDCImageToJpeg, AsksForAPathWhenNoneIsGiven)
{
    TestFolder folder;
    setenv("VARSK_DOCUMENTS", folder.Path().c_str(), 1);
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    std::vector<platform::ModalRequest> asked;
    std::wstring answer = W(folder / "chosen");
    platform::ScopedModalAnswerer answerer([&](platform::ModalRequest& request) {
        asked.push_back(request);
        if (answer.empty())
            return IDCANCEL;
        request.fileName = answer;
        return IDOK;
    });
    EXPECT_TRUE(SaveDCImageToJpeg(nullptr, &image, nullptr));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, platform::ModalRequest::Kind::SaveFile);
    EXPECT_EQ(asked[0].caption, L"저장");
    EXPECT_EQ(asked[0].filter, L"Jpeg File (*.jpg)|*.jpg||");
    EXPECT_EQ(asked[0].fileName, W(folder / "noname.jpg"));
    EXPECT_TRUE(asked[0].flags & OFN_OVERWRITEPROMPT);
    EXPECT_TRUE(fs::exists(folder / "chosen.jpg")) << "the default extension was added";

    answer.clear();
    EXPECT_FALSE(SaveDCImageToJpeg(nullptr, &image, nullptr)) << "cancelled";
    EXPECT_FALSE(SaveDCImageToJpeg(W(folder / "x.jpg").c_str(), nullptr, nullptr)) << "no drawing";
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(SaveDCImageToJpeg(W(folder / "given.jpg").c_str(), &image, nullptr));
    EXPECT_EQ(asked.size(), 2u) << "a given path is not asked for";
    unsetenv("VARSK_DOCUMENTS");
}

TEST(CNMemDC, DrawsTheTargetsCoordinatesIntoItsOwnBitmap)
{
    QImage target(200, 100, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    {
        const RECT area{50, 20, 150, 80};
        CNMemDC dc(&painter, &area);
        ASSERT_TRUE(dc.IsValid());
        EXPECT_TRUE(dc.IsMemory());
        EXPECT_EQ(dc.Bitmap().size(), QSize(100, 60));
        dc.Painter()->fillRect(QRect(60, 30, 10, 10), Qt::red);
        EXPECT_EQ(dc.Bitmap().pixelColor(10, 10), QColor(Qt::red));
        EXPECT_EQ(dc.Bitmap().pixelColor(9, 9), QColor(Qt::white));
        EXPECT_EQ(target.pixelColor(60, 30), QColor(Qt::white)) << "the target is untouched until copied";
        dc.CopyToTarget();
    }
    painter.end();
    EXPECT_EQ(target.pixelColor(60, 30), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(59, 30), QColor(Qt::white));

    QPainter clipped(&target);
    clipped.setClipRect(QRect(10, 10, 30, 20));
    CNMemDC byClip(&clipped);
    EXPECT_EQ(byClip.Rect(), (RECT{10, 10, 40, 30})) << "the clip box when no rectangle is given";
}

TEST(CNMemDC, PrintsStraightAndSurvivesAnImpossibleBitmap)
{
    TestFolder folder;
    QPdfWriter pdf(QString::fromStdString((folder / "page.pdf").string()));
    QPainter printing(&pdf);
    CNMemDC direct(&printing);
    EXPECT_TRUE(direct.IsValid());
    EXPECT_FALSE(direct.IsMemory());
    EXPECT_EQ(direct.Painter(), &printing);
    printing.end();

    QImage target(10, 10, QImage::Format_RGB32);
    QPainter painter(&target);
    const RECT huge{0, 0, 200000000, 10};
    CNMemDC none(&painter, &huge);
    EXPECT_FALSE(none.IsValid());
    ASSERT_NE(none.Painter(), nullptr);
    EXPECT_FALSE(none.Painter()->isActive()) << "drawing goes nowhere";
    none.CopyToTarget();
}

TEST(RDragDropFiles, GivesEachDroppedFileOnceThenEmptyStrings)
{
    QMimeData drop;
    drop.setUrls({QUrl::fromLocalFile("/tmp/첫째.pdf"), QUrl("https://example.org/page"),
                  QUrl::fromLocalFile("/tmp/second file.hwp")});
    RDragDropFiles files(&drop);
    EXPECT_EQ(files.GetCount(), 2u);
    EXPECT_EQ(files.GetNextFile(), L"/tmp/첫째.pdf");
    EXPECT_EQ(files.GetNextFile(), L"/tmp/second file.hwp");
    EXPECT_EQ(files.GetNextFile(), L"");
    EXPECT_EQ(files.GetNextFile(), L"");
    RDragDropFiles nothing(nullptr);
    EXPECT_EQ(nothing.GetCount(), 0u);
    EXPECT_EQ(nothing.GetNextFile(), L"");
}

TEST(CListCtrlContents, KeepsEnterEscLeftAndUpFromTheDialog)
{
    QDialog dialog;
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    int pressed = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++pressed; });
    auto* list = new CListCtrlContents(&dialog);
    list->setColumnCount(1);
    for (const char* name : {"one", "two", "three"})
        list->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromUtf8(name)}));
    list->setCurrentItem(list->topLevelItem(2));
    std::vector<int> keys;
    list->onKeyDown = [&](int key) { keys.push_back(key); };
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    list->setFocus();

    QTest::keyClick(list, Qt::Key_Return);
    QTest::keyClick(list, Qt::Key_Escape);
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Left);
    EXPECT_EQ(pressed, 0) << "Enter reached the list, not the default button";
    EXPECT_TRUE(dialog.isVisible()) << "Esc did not close the dialog";
    EXPECT_EQ(keys, (std::vector<int>{Qt::Key_Return, Qt::Key_Escape, Qt::Key_Up, Qt::Key_Left}));
    EXPECT_EQ(list->currentItem(), list->topLevelItem(1)) << "Up moved within the list";

    // The same dialog with a plain list: Enter presses the default button.
    auto* plain = new QTreeWidget(&dialog);
    plain->show();
    plain->setFocus();
    QTest::keyClick(plain, Qt::Key_Return);
    EXPECT_EQ(pressed, 1);
}
