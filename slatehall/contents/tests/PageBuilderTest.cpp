#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <utility>

#include "platform/WinGdi.h"
#include "slatehall/engine/model/ContentItem.h"
#include "slatehall/contents/PageBuilder.h"
#include "ContentsTestSupport.h"

namespace {

QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

TEST(PageBuilder, PageSizesPerContent)
{
    RecordingView view;
    const COLORREF paleBlue = RGB(200, 220, 255);
    stCONTENT_ITEM board;
    board.view = view.GetViewWindow();
    ASSERT_EQ(BuildWhiteboardPage(board, paleBlue), 1);
    ASSERT_TRUE(board.PageImage() && board.BakedBuffer() && board.pageLayer);
    EXPECT_EQ(board.pageImage->size(), QSize(2000, 1143));
    EXPECT_EQ(board.pageLayer->size(), QSize(2000, 1143));
    for (const QImage* picture : {board.pageImage.get(), board.bakedBuffer.get(), board.pageLayer.get()}) {
        EXPECT_EQ(picture->format(), QImage::Format_RGB32);
        EXPECT_EQ(At(*picture, 0, 0), qRgb(200, 220, 255) & 0xFFFFFF);
        EXPECT_EQ(At(*picture, 1999, 1142), qRgb(200, 220, 255) & 0xFFFFFF);
    }

    struct Case {
        const wchar_t* name;
        QSize size;
    } const notes[] = {{L"BRLHNote", {1168, 826}}, {L"GreenNote", {826, 1143}}, {L"brlhnote", {826, 1143}}};
    for (const Case& c : notes) {
        stCONTENT_ITEM note;
        note.view = view.GetViewWindow();
        ASSERT_EQ(BuildNotePage(note, c.name, 0xFFFFFF), 1);
        ASSERT_TRUE(note.PageImage());
        EXPECT_EQ(note.pageImage->size(), c.size);
        EXPECT_EQ(note.pageLayer->size(), c.size);
    }
}

TEST(PageBuilder, ImagePageGrowsToTheWhiteboardSize)
{
    RecordingView view;
    QTemporaryDir dir;
    QImage picture(3000, 900, QImage::Format_RGB32);
    picture.fill(QColor(10, 120, 30));
    const QString path = dir.filePath("wide.png");
    ASSERT_TRUE(picture.save(path));

    stCONTENT_ITEM item;
    item.view = view.GetViewWindow();
    item.key = path.toStdWString();
    ASSERT_EQ(BuildImagePage(item, RGB(255, 255, 0)), 1);
    ASSERT_TRUE(item.pageImage);
    EXPECT_EQ(item.pageImage->size(), QSize(3000, 1143));
    EXPECT_EQ(At(*item.pageImage, 2999, 899), qRgb(10, 120, 30) & 0xFFFFFF);
    EXPECT_EQ(At(*item.pageImage, 2999, 900), qRgb(255, 255, 0) & 0xFFFFFF);  // the band below in the page colour
    EXPECT_EQ(At(*item.pageLayer, 0, 1142), qRgb(255, 255, 0) & 0xFFFFFF);

    stCONTENT_ITEM missing;
    missing.view = view.GetViewWindow();
    missing.key = dir.filePath("gone.png").toStdWString();
    ASSERT_EQ(BuildImagePage(missing, 0xFFFFFF), 1);
    EXPECT_EQ(missing.pageImage->size(), QSize(2000, 1143));
}

TEST(PageBuilder, OnlyMissingPicturesAreMadeAndAViewIsNeeded)
{
    RecordingView view;
    stCONTENT_ITEM item;
    EXPECT_EQ(BuildWhiteboardPage(item, 0xFFFFFF), 0);  // no view
    EXPECT_FALSE(item.pageImage);

    item.view = view.GetViewWindow();
    ASSERT_EQ(BuildWhiteboardPage(item, 0xFFFFFF), 1);
    // A plain page paints only its layer; the page image and the baked buffer are
    // painted when first asked for, and the baked buffer shares the page image's pixels
    // until it is drawn on.
    ASSERT_TRUE(item.pageLayer);
    EXPECT_FALSE(item.pageImage);
    EXPECT_FALSE(item.bakedBuffer);
    ASSERT_TRUE(item.BakedBuffer());
    EXPECT_EQ(std::as_const(*item.bakedBuffer).constBits(), std::as_const(*item.pageImage).constBits());
    item.pageLayer->fill(Qt::red);  // drawn on
    EXPECT_EQ(At(*item.bakedBuffer, 5, 5), 0xFFFFFFu);
    item.pageImage.reset();
    ASSERT_EQ(BuildWhiteboardPage(item, 0xFFFFFF), 1);
    EXPECT_EQ(At(*item.pageLayer, 5, 5), qRgb(255, 0, 0) & 0xFFFFFF);  // kept
    ASSERT_TRUE(item.PageImage());
    EXPECT_EQ(At(*item.pageImage, 5, 5), 0xFFFFFFu);

    // Freed with its work, a plain page has nothing left to paint from.
    item.FreePageImages();
    EXPECT_FALSE(item.PageImage());
    EXPECT_FALSE(item.BakedBuffer());
    EXPECT_FALSE(item.pageLayer);

    // An image page's copies share its page image until they are drawn on.
    stCONTENT_ITEM image;
    image.view = view.GetViewWindow();
    ASSERT_EQ(BuildImagePage(image, 0xFFFFFF), 1);
    ASSERT_TRUE(image.pageImage && image.bakedBuffer && image.pageLayer);
    EXPECT_EQ(std::as_const(*image.pageLayer).constBits(), std::as_const(*image.pageImage).constBits());
    EXPECT_EQ(std::as_const(*image.bakedBuffer).constBits(), std::as_const(*image.pageImage).constBits());
}

TEST(PageBuilder, ThumbnailsFit71AndAreCentred)
{
    struct Case {
        QSize image;
        QSize thumb;
    } const cases[] = {{{300, 150}, {71, 35}}, {{150, 300}, {35, 71}}, {{40, 20}, {40, 20}},
                       {{71, 71}, {71, 71}},   {{72, 10}, {71, 9}},    {{1000, 1000}, {71, 71}}};
    for (const Case& c : cases)
        EXPECT_EQ(ThumbnailSize(c.image), c.thumb) << c.image.width() << "x" << c.image.height();

    QImage picture(300, 150, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QImage tile = MakeThumbnailTile(picture);
    ASSERT_EQ(tile.size(), QSize(73, 73));
    // 71 x 35 at ((73 - 71) / 2, (73 - 35) / 2) = (1, 19).
    EXPECT_EQ(At(tile, 36, 36), qRgb(0, 0, 255) & 0xFFFFFF);
    EXPECT_EQ(At(tile, 36, 10), 0xFFFFFFu);
    EXPECT_EQ(At(tile, 0, 36), 0xFFFFFFu);
    EXPECT_TRUE(MakeThumbnailTile(QImage()).isNull());
}

}  // namespace
