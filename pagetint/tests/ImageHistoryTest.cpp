// The edit history and its operations, without widgets.
#include <gtest/gtest.h>

#include <QImageReader>

#include <filesystem>
#include <set>

#include "pagetint/ImageHistory.h"
#include "pagetint/ImageTempPath.h"
#include "pagetint/tests/PictureFiles.h"
#include "platform/TextCodec.h"
#include "testing/PlantedFifo.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;

namespace {

std::wstring W(const fs::path& path) { return platform::FromUtf8(path.string()); }
fs::path P(const std::wstring& path) { return fs::path(platform::ToUtf8(path)); }

QByteArray FormatOf(const std::wstring& path)
{
    QImageReader reader(QString::fromStdWString(path));
    reader.setDecideFormatFromContent(true);
    return reader.format();
}

class History : public ::testing::Test {
protected:
    History() : history([this] { return W(folder.Path()); }) {}

    // Adds a w x h quadrant picture written as `format`.
    const QImage* AddPicture(int w, int h, const char* format = "PNG")
    {
        const fs::path file = folder / ("source" + std::to_string(sources++) + "." + format);
        EXPECT_TRUE(pictures::Write(pictures::Quadrants(w, h), file, format));
        return history.AddHistoryImage(W(file), nullptr);
    }

    std::vector<std::wstring> Paths() const
    {
        std::vector<std::wstring> paths;
        for (std::size_t i = 0; i < history.GetCount(); ++i)
            paths.push_back(history.GetEntry(i).path);
        return paths;
    }

    TestFolder folder;
    CImageEditHistory history;
    int sources = 0;
};

}  // namespace

TEST_F(History, AddKeepsThePictureAndMarksIt)
{
    const QImage* first = AddPicture(40, 20);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->size(), QSize(40, 20));
    EXPECT_EQ(first->pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(first->pixelColor(35, 15), QColor(Qt::white));
    EXPECT_EQ(history.FindCurrentIndex(), 0);
    EXPECT_EQ(history.CurrentEntry()->image.get(), first);

    const fs::path missing = folder / "missing.png";
    const QImage* empty = history.AddHistoryImage(W(missing), nullptr);
    ASSERT_NE(empty, nullptr) << "an unreadable file still gets an entry";
    EXPECT_TRUE(empty->isNull());
    EXPECT_EQ(history.GetCount(), 2u);
    EXPECT_EQ(history.FindCurrentIndex(), 1);
    EXPECT_EQ(history.RotateFlipCurrentImage(nullptr, kTurnClockwise), nullptr);
    EXPECT_EQ(history.CropCurrentImage(nullptr, 0, 0, 5, 5), nullptr);
    EXPECT_EQ(history.ResizeCurrentImage(nullptr, kResizePercent, 50, 50), nullptr);
    EXPECT_EQ(history.GetCount(), 2u) << "nothing is added for an empty picture";
}

TEST_F(History, NoCurrentEntryMeansNoOperation)
{
    EXPECT_EQ(history.FindCurrentIndex(), -1);
    EXPECT_EQ(history.RotateFlipCurrentImage(nullptr, 0), nullptr);
    EXPECT_EQ(history.CropCurrentImage(nullptr, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(history.ResizeCurrentImage(nullptr, kResizePixels, 1, 1), nullptr);
    EXPECT_EQ(history.UndoImageEdit(), nullptr);
    EXPECT_EQ(history.RedoImageEdit(), nullptr);
    std::wstring result = L"untouched";
    EXPECT_FALSE(history.WriteResultFile(L"/x/1.jpg", result));
    EXPECT_EQ(result, L"untouched");
    EXPECT_TRUE(fs::is_empty(folder.Path()));
}

// Each turn code as the pixel that lands in the top-left corner of a 40 x 20 picture
// (red top left, green top right, blue bottom left, white bottom right).
TEST_F(History, TurnCodes)
{
    struct Case {
        int code;
        QSize size;
        QColor topLeft;
        QColor topRight;
    };
    const Case cases[] = {
        {kTurnClockwise, {20, 40}, Qt::blue, Qt::red},
        {kTurnCounterClockwise, {20, 40}, Qt::green, Qt::white},
        {kTurn180, {40, 20}, Qt::white, Qt::blue},
        {kFlipVertically, {40, 20}, Qt::blue, Qt::white},
        {kFlipHorizontally, {40, 20}, Qt::green, Qt::red},
        {7, {40, 20}, Qt::red, Qt::green},  // unknown code: written unturned
    };
    for (const Case& c : cases) {
        history.ClearEditHistory();
        AddPicture(40, 20);
        const QImage* turned = history.RotateFlipCurrentImage(nullptr, c.code);
        ASSERT_NE(turned, nullptr) << c.code;
        EXPECT_EQ(turned->size(), c.size) << c.code;
        EXPECT_TRUE(pictures::Near(turned->pixelColor(2, 2), c.topLeft)) << c.code << " " << turned->pixelColor(2, 2).name().toStdString();
        EXPECT_TRUE(pictures::Near(turned->pixelColor(turned->width() - 3, 2), c.topRight)) << c.code;
        EXPECT_EQ(history.GetCount(), 2u);
        EXPECT_EQ(history.FindCurrentIndex(), 1);
        const std::wstring& path = history.CurrentEntry()->path;
        EXPECT_EQ(P(path).parent_path(), folder.Path());
        EXPECT_EQ(P(path).extension(), ".jpg");
        EXPECT_EQ(FormatOf(path), "jpeg") << "every edit is written as a JPEG";
    }
}

TEST_F(History, CropCopiesTheRectangleAndPaintsOutsideBlack)
{
    AddPicture(40, 20);
    const QImage* inside = history.CropCurrentImage(nullptr, 20, 0, 40, 10);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->size(), QSize(20, 10));
    EXPECT_TRUE(pictures::Near(inside->pixelColor(10, 5), Qt::green));

    history.UndoImageEdit();
    // Reaches 10 pixels past the left and bottom edges of the picture.
    const QImage* outside = history.CropCurrentImage(nullptr, -10, 10, 10, 30);
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(outside->size(), QSize(20, 20)) << "the rectangle's full size";
    EXPECT_TRUE(pictures::Near(outside->pixelColor(2, 2), Qt::black));
    EXPECT_TRUE(pictures::Near(outside->pixelColor(15, 5), Qt::blue));
    EXPECT_TRUE(pictures::Near(outside->pixelColor(15, 15), Qt::black));

    // Wholly outside: all black, still a picture of that size.
    const QImage* away = history.CropCurrentImage(nullptr, 100, 100, 110, 105);
    ASSERT_NE(away, nullptr);
    EXPECT_EQ(away->size(), QSize(10, 5));
    EXPECT_TRUE(pictures::Near(away->pixelColor(5, 2), Qt::black));

    const std::size_t count = history.GetCount();
    EXPECT_EQ(history.CropCurrentImage(nullptr, 5, 5, 5, 9), nullptr) << "empty rectangle";
    EXPECT_EQ(history.GetCount(), count);
}

TEST_F(History, ResizeSizes)
{
    struct Case {
        QSize source;
        int mode;
        int w;
        int h;
        QSize expected;  // empty: refused
    };
    const Case cases[] = {
        {{101, 101}, kResizePercent, 50, 50, {50, 50}},  // truncated toward zero
        {{40, 20}, kResizePercent, 200, 150, {80, 30}},
        {{40, 20}, kResizePixels, 1, 1, {1, 1}},
        {{40, 20}, kResizePixels, 333, 7, {333, 7}},
        {{40, 20}, kResizePercent, 1, 1, {}},           // 0.4 x 0.2 pixels: nothing to draw
        {{40, 20}, 2, 50, 50, {}},                      // unknown mode
        {{40, 20}, kResizePercent, 2000000000, 100, {}},  // beyond any bitmap
    };
    for (const Case& c : cases) {
        history.ClearEditHistory();
        AddPicture(c.source.width(), c.source.height());
        const QImage* resized = history.ResizeCurrentImage(nullptr, c.mode, c.w, c.h);
        if (c.expected.isEmpty()) {
            EXPECT_EQ(resized, nullptr) << c.mode << " " << c.w;
            EXPECT_EQ(history.GetCount(), 1u);
            continue;
        }
        ASSERT_NE(resized, nullptr) << c.w;
        EXPECT_EQ(resized->size(), c.expected);
        EXPECT_EQ(history.GetCount(), 2u);
    }
    // The content is scaled, not cut: the top-left quarter stays red.
    history.ClearEditHistory();
    AddPicture(40, 20);
    const QImage* doubled = history.ResizeCurrentImage(nullptr, kResizePercent, 200, 200);
    ASSERT_NE(doubled, nullptr);
    EXPECT_TRUE(pictures::Near(doubled->pixelColor(10, 10), Qt::red));
    EXPECT_TRUE(pictures::Near(doubled->pixelColor(70, 30), Qt::white));
}

// Undo and redo only move the mark; an edit after an undo goes directly behind the
// current entry and the undone picture stays behind it.
TEST_F(History, UndoRedoAndInsertion)
{
    const QImage* first = AddPicture(40, 20);
    EXPECT_EQ(history.UndoImageEdit(), first) << "undo on the first entry returns it again";
    EXPECT_EQ(history.FindCurrentIndex(), 0);
    EXPECT_EQ(history.RedoImageEdit(), nullptr) << "redo on the last entry";
    EXPECT_EQ(history.FindCurrentIndex(), 0);

    const QImage* second = history.RotateFlipCurrentImage(nullptr, kTurn180);
    const QImage* undone = history.RotateFlipCurrentImage(nullptr, kFlipVertically);
    ASSERT_TRUE(second && undone);
    const std::wstring undonePath = history.GetEntry(2).path;
    EXPECT_EQ(history.UndoImageEdit(), second);
    EXPECT_EQ(history.FindCurrentIndex(), 1);
    const QImage* third = history.ResizeCurrentImage(nullptr, kResizePixels, 10, 10);
    ASSERT_NE(third, nullptr);

    const auto paths = Paths();
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_EQ(history.FindCurrentIndex(), 2) << "inserted behind the second picture";
    EXPECT_EQ(history.GetEntry(2).image.get(), third);
    EXPECT_EQ(paths[3], undonePath) << "the undone picture stays behind";
    EXPECT_EQ(history.RedoImageEdit(), undone) << "redo from the third shows the undone picture";
    EXPECT_EQ(history.RedoImageEdit(), nullptr);
    EXPECT_EQ(history.FindCurrentIndex(), 3);

    for (int i = 0; i < 5; ++i)
        history.UndoImageEdit();
    EXPECT_EQ(history.FindCurrentIndex(), 0);
    int marks = 0;
    for (std::size_t i = 0; i < history.GetCount(); ++i)
        marks += history.GetEntry(i).current;
    EXPECT_EQ(marks, 1);

    history.ClearEditHistory();
    EXPECT_EQ(history.GetCount(), 0u);
    EXPECT_EQ(history.UndoImageEdit(), nullptr);
    for (const std::wstring& path : paths)
        EXPECT_TRUE(fs::exists(P(path))) << "files stay on disk";
}

TEST_F(History, ResultFileIsTheFirstCopysName)
{
    // The run's first copy keeps the source's bytes (a PNG) under its ".jpg" name.
    const fs::path source = folder / "picture.png";
    ASSERT_TRUE(pictures::Write(pictures::Quadrants(30, 30), source, "PNG"));
    const std::wstring working = MakeImageTempPath(W(folder.Path()), 1000);
    fs::copy_file(source, P(working), fs::copy_options::overwrite_existing);
    ASSERT_NE(history.AddHistoryImage(working, nullptr), nullptr);

    std::wstring result;
    ASSERT_TRUE(history.WriteResultFile(working, result));
    EXPECT_EQ(result, working);
    EXPECT_EQ(TestFolder::Read(P(result)), TestFolder::Read(source)) << "no edit: the source's bytes";

    history.RotateFlipCurrentImage(nullptr, kTurnClockwise);
    const std::wstring edited = history.CurrentEntry()->path;
    ASSERT_NE(edited, working);
    ASSERT_TRUE(history.WriteResultFile(working, result));
    EXPECT_EQ(result, working);
    EXPECT_EQ(TestFolder::Read(P(result)), TestFolder::Read(P(edited)));
    EXPECT_EQ(FormatOf(result), "jpeg");
}

// A FIFO planted at an entry's name (in the person's temporary folder) is no picture and
// gives no result, at once: the result that cannot be written is said (FALSE) and the
// edits stay. A read that waited there for a writer would hold the editor for ever
// (PlantedFifo lets it go on past a bound, and the test fails).
TEST_F(History, AFifoAtAnEntrysNameIsNoPictureAndNoResultAtOnce)
{
    const std::wstring working = MakeImageTempPath(W(folder.Path()), 2000);
    ASSERT_TRUE(pictures::Write(pictures::Quadrants(30, 30), P(working), "PNG"));
    ASSERT_NE(history.AddHistoryImage(working, nullptr), nullptr);
    history.RotateFlipCurrentImage(nullptr, kTurnClockwise);
    const fs::path edited = P(history.CurrentEntry()->path);
    fs::remove(edited);
    PlantedFifo fifo(edited);
    ASSERT_TRUE(fifo.Planted());
    const bool pictureRead = !ReadPictureFile(W(edited)).isNull();
    std::wstring result;
    const BOOL written = history.WriteResultFile(working, result);
    EXPECT_FALSE(fifo.Waited()) << "a picture was waited for at a FIFO";
    EXPECT_FALSE(pictureRead);
    EXPECT_FALSE(written);
    EXPECT_EQ(history.GetCount(), 2u);
    EXPECT_EQ(ReadPictureFile(working).size(), QSize(30, 30)) << "the first copy stays as it was";
}

TEST_F(History, JpegIsWrittenAtQuality100)
{
    // A fine checkerboard survives a quality-100 save almost exactly; lower
    // qualities smear it.
    QImage checker(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            checker.setPixelColor(x, y, (x + y) % 2 ? Qt::black : Qt::white);
    const fs::path source = folder / "checker.png";
    ASSERT_TRUE(pictures::Write(checker, source, "PNG"));
    history.AddHistoryImage(W(source), nullptr);
    const QImage* same = history.RotateFlipCurrentImage(nullptr, 9);
    ASSERT_NE(same, nullptr);
    int off = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            off += !pictures::Near(same->pixelColor(x, y), checker.pixelColor(x, y), 60);
    EXPECT_LT(off, 64 * 64 / 100);
}

TEST(ImageTempPath, NamesFollowTheTickAndNeverCollide)
{
    TestFolder folder;
    const std::wstring dir = W(folder.Path());
    const std::wstring a = MakeImageTempPath(dir, 12345);
    const std::wstring b = MakeImageTempPath(dir, 12345);  // the same tick
    EXPECT_EQ(a, dir + L"/12345.jpg");
    EXPECT_EQ(b, dir + L"/12346.jpg");
    EXPECT_TRUE(fs::exists(P(a)));
    EXPECT_TRUE(fs::exists(P(b)));
    // The tick as a signed number, as the names have always been.
    EXPECT_EQ(MakeImageTempPath(dir, 0xFFFFFFFFu), dir + L"/-1.jpg");
    EXPECT_EQ(MakeImageTempPath(dir, 0xFFFFFFFFu), dir + L"/0.jpg");

    std::set<std::wstring> names;
    for (int i = 0; i < 50; ++i)
        names.insert(MakeImageTempPath(dir));
    EXPECT_EQ(names.size(), 50u);
    EXPECT_FALSE(names.count(L""));

    EXPECT_EQ(MakeImageTempPath(L"", 5), L"") << "never relative to the root";
    EXPECT_EQ(MakeImageTempPath(dir + L"/missing", 5), L"");
}

// Two quick edits: each keeps its own file and its own picture.
TEST_F(History, EveryEditKeepsItsOwnFile)
{
    AddPicture(40, 20);
    const QImage* a = history.RotateFlipCurrentImage(nullptr, kTurnClockwise);
    const QImage* b = history.RotateFlipCurrentImage(nullptr, kTurnClockwise);
    ASSERT_TRUE(a && b);
    EXPECT_NE(history.GetEntry(1).path, history.GetEntry(2).path);
    EXPECT_EQ(ReadPictureFile(history.GetEntry(1).path).size(), QSize(20, 40));
    EXPECT_EQ(ReadPictureFile(history.GetEntry(2).path).size(), QSize(40, 20));
}

TEST(ImageHistoryFolder, NoFolderNoEdit)
{
    TestFolder folder;
    CImageEditHistory history([] { return std::wstring(); });
    const fs::path source = folder / "p.png";
    ASSERT_TRUE(pictures::Write(pictures::Quadrants(8, 8), source, "PNG"));
    ASSERT_NE(history.AddHistoryImage(W(source), nullptr), nullptr);
    EXPECT_EQ(history.RotateFlipCurrentImage(nullptr, 0), nullptr);
    EXPECT_EQ(history.CropCurrentImage(nullptr, 0, 0, 4, 4), nullptr);
    EXPECT_EQ(history.ResizeCurrentImage(nullptr, kResizePixels, 4, 4), nullptr);
    EXPECT_EQ(history.GetCount(), 1u);
}
