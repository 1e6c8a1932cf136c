// The library's exports, as a board uses them: loaded by name, the editor answered
// through the modal service, the library unloaded at the end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <functional>

#include "pagetint/Pagetint.h"
#include "pagetint/tests/PictureFiles.h"
#include "platform/Module.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"
#include "testing/PlantedFifo.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;

namespace {

using ConvertFn = decltype(&Pagetint_Convert);
using VoidFn = decltype(&Pagetint_Init);

fs::path P(const wchar_t* path) { return fs::path(platform::ToUtf8(path)); }
std::wstring W(const fs::path& path) { return platform::FromUtf8(path.string()); }

// What the editor does when shown: press buttons and keys, as a person would.
using Drive = std::function<void(QDialog&)>;

void Press(QDialog& dialog, int id)
{
    QTest::mouseClick(qobject_cast<QPushButton*>(platform::GetDlgItem(&dialog, id)), Qt::LeftButton);
}

void AltKey(QDialog& dialog, Qt::Key key)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget*>(&dialog);
    QTest::keyClick(target, key, Qt::AltModifier);
}

class PagetintExports : public ::testing::Test {
protected:
    void SetUp() override
    {
        local = folder / "local";
        fs::create_directories(local);
        setenv("VARSK_LOCAL_APPDATA", local.c_str(), 1);
        Load();
        png = folder / "photo.png";
        ASSERT_TRUE(pictures::Write(pictures::Quadrants(64, 32), png, "PNG"));
    }
    void TearDown() override
    {
        module.reset();
        unsetenv("VARSK_LOCAL_APPDATA");
    }

    void Load()
    {
        module = platform::Module::Load("Pagetint");
        ASSERT_NE(module, nullptr);
        convert = module->ResolveAs<ConvertFn>("_Z16Pagetint_ConvertPKwPw");
        init = module->ResolveAs<VoidFn>("_Z13Pagetint_Initv");
        release = module->ResolveAs<VoidFn>("_Z16Pagetint_Releasev");
        ASSERT_TRUE(convert && init && release);
    }

    // Runs Pagetint_Convert with the editor driven by `drive` and ended with `answer`
    // unless it ends itself.
    int Convert(const fs::path& source, wchar_t* buffer, const Drive& drive, int answer = IDCANCEL)
    {
        platform::ScopedModalAnswerer answerer([&](platform::ModalRequest& request) {
            ++editorsShown;
            QTest::qWait(10);
            if (drive)
                drive(*request.dialog);
            return answer;
        });
        return convert(W(source).c_str(), buffer);
    }

    fs::path TempFolder() const { return local / "Inkvale" / "ImageTemp"; }

    TestFolder folder;
    fs::path local;
    fs::path png;
    std::unique_ptr<platform::Module> module;
    ConvertFn convert = nullptr;
    VoidFn init = nullptr;
    VoidFn release = nullptr;
    int editorsShown = 0;
};

const Drive kOk = [](QDialog& dialog) { Press(dialog, IDOK); };

}  // namespace

TEST_F(PagetintExports, OkWithoutEditsGivesACopyOfTheSourceBytes)
{
    const fs::path bmp = folder / "photo.bmp";
    ASSERT_TRUE(pictures::Write(pictures::Quadrants(16, 16), bmp, "BMP"));
    for (const fs::path& source : {png, bmp}) {
        wchar_t buffer[MAX_PATH] = {};
        ASSERT_EQ(Convert(source, buffer, kOk), 1);
        const fs::path result = P(buffer);
        EXPECT_EQ(result.parent_path(), TempFolder());
        EXPECT_EQ(fs::status(TempFolder()).permissions() & fs::perms::all, fs::perms::owner_all)
            << "the person's pictures are readable beyond this account";
        EXPECT_EQ(result.extension(), ".jpg");
        const std::string stem = result.stem().string();
        EXPECT_FALSE(stem.empty());
        EXPECT_EQ(stem.find_first_not_of("-0123456789"), std::string::npos) << "named by the tick count";
        EXPECT_EQ(TestFolder::Read(result), TestFolder::Read(source)) << "the source's bytes, unchanged";
    }
    EXPECT_EQ(editorsShown, 2);
}

// Cancel leaves the buffer and empties the history: the next run starts with its own
// picture only, so redo there has nothing to show.
TEST_F(PagetintExports, CancelLeavesTheBufferAndEmptiesTheHistory)
{
    wchar_t buffer[MAX_PATH] = L"caller's text";
    EXPECT_EQ(Convert(png, buffer, [](QDialog& dialog) {
                  AltKey(dialog, Qt::Key_R);
                  AltKey(dialog, Qt::Key_Z);
                  Press(dialog, IDCANCEL);
              }),
              0);
    EXPECT_STREQ(buffer, L"caller's text");

    // Closed by the modal service's cancel answer as well.
    EXPECT_EQ(Convert(png, buffer, nullptr, IDCANCEL), 0);
    EXPECT_STREQ(buffer, L"caller's text");

    ASSERT_EQ(Convert(png, buffer, [](QDialog& dialog) {
                  AltKey(dialog, Qt::Key_Y);
                  Press(dialog, IDOK);
              }),
              1);
    EXPECT_EQ(TestFolder::Read(P(buffer)), TestFolder::Read(png)) << "no picture of the earlier run came back";
}

TEST_F(PagetintExports, EditedResultIsAJpegInTheTempFolder)
{
    wchar_t buffer[MAX_PATH] = {};
    ASSERT_EQ(Convert(png, buffer, [](QDialog& dialog) {
                  AltKey(dialog, Qt::Key_R);
                  Press(dialog, IDOK);
              }),
              1);
    const QImage result = QImage(QString::fromWCharArray(buffer), "JPG");
    EXPECT_EQ(result.size(), QSize(32, 64)) << "turned";
    EXPECT_EQ(P(buffer).parent_path(), TempFolder());
    EXPECT_EQ(buffer[std::wcslen(buffer)], L'\0');
}

// Two runs give two files; both stay until the library unloads, which removes the
// temporary folder.
TEST_F(PagetintExports, ResultsLiveUntilUnload)
{
    wchar_t first[MAX_PATH] = {};
    wchar_t second[MAX_PATH] = {};
    ASSERT_EQ(Convert(png, first, kOk), 1);
    ASSERT_EQ(Convert(png, second, [](QDialog& dialog) {
                  AltKey(dialog, Qt::Key_T);
                  Press(dialog, IDOK);
              }),
              1);
    EXPECT_STRNE(first, second);
    EXPECT_EQ(TestFolder::Read(P(first)), TestFolder::Read(png));
    EXPECT_FALSE(QImage(QString::fromWCharArray(second)).isNull());

    for (int i = 0; i < 3; ++i) {
        release();
        init();
    }
    EXPECT_TRUE(fs::exists(P(first)));
    EXPECT_TRUE(fs::exists(P(second)));

    module.reset();
    EXPECT_FALSE(fs::exists(TempFolder())) << "the folder goes with the library";
    EXPECT_TRUE(fs::exists(png)) << "the source is never touched";
}

TEST_F(PagetintExports, BadInputAndMissingFilesReportFailure)
{
    wchar_t buffer[MAX_PATH] = L"keep";
    EXPECT_EQ(convert(nullptr, buffer), 0);
    EXPECT_EQ(convert(W(png).c_str(), nullptr), 0);
    EXPECT_EQ(editorsShown, 0);

    // A source that cannot be copied: the editor shows an empty picture, and OK
    // reports failure instead of a path to a file that does not exist.
    EXPECT_EQ(Convert(folder / "missing.png", buffer, kOk), 0);
    EXPECT_EQ(editorsShown, 1);
    EXPECT_STREQ(buffer, L"keep");
}

// A FIFO planted at the source's name (the picture the person chose) is refused at once:
// the editor shows an empty picture, OK reports failure and no copy is left. A copy that
// waited there for a writer would hold the board for ever (PlantedFifo lets it go on
// past a bound, and the test fails).
TEST_F(PagetintExports, AFifoAtTheSourcesNameIsRefusedAtOnce)
{
    PlantedFifo fifo(folder / "planted.png");
    ASSERT_TRUE(fifo.Planted());
    wchar_t buffer[MAX_PATH] = L"keep";
    const int converted = Convert(fifo.Path(), buffer, kOk);
    EXPECT_FALSE(fifo.Waited()) << "the source was waited for at a FIFO";
    EXPECT_EQ(converted, 0);
    EXPECT_EQ(editorsShown, 1);
    EXPECT_STREQ(buffer, L"keep");
    EXPECT_TRUE(fs::is_empty(TempFolder())) << "a copy was left of a source that is no file";
}

// Without a local data folder nothing is written, least of all at the file-system root.
TEST_F(PagetintExports, NoLocalDataFolderNoFiles)
{
    const bool rootHadFolder = fs::exists("/Inkvale");
    const fs::path notAFolder = folder / "file";
    TestFolder::Write(notAFolder, "x");
    setenv("VARSK_LOCAL_APPDATA", notAFolder.c_str(), 1);
    wchar_t buffer[MAX_PATH] = L"keep";
    EXPECT_EQ(Convert(png, buffer, kOk), 0);
    EXPECT_STREQ(buffer, L"keep");
    EXPECT_EQ(editorsShown, 0);
    EXPECT_EQ(fs::exists("/Inkvale"), rootHadFolder);
    EXPECT_EQ(TestFolder::Read(notAFolder), "x");
}
