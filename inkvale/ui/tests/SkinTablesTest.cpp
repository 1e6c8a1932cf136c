// The main program's skin tables with the pictures the build draws: every picture
// installed and cut into its frames, the rows that name them, the login picture that
// follows the UI language, and what happens without pictures.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>

#include "InkvaleTestSupport.h"
#include "platform/SpecialFolders.h"
#include "testing/TestFolder.h"

using namespace inktest;

namespace {

const SkinImageEntry& Entry(int slot) { return InkvaleSkinTables().images[static_cast<std::size_t>(slot)]; }

// The program folder points elsewhere while it lives.
class ProgramFolderOverride {
public:
    explicit ProgramFolderOverride(const std::filesystem::path& folder)
    {
        if (const char* old = std::getenv("VARSK_PROGRAM_DIR"))
            m_old = old;
        setenv("VARSK_PROGRAM_DIR", folder.c_str(), 1);
    }
    ~ProgramFolderOverride()
    {
        if (m_old.empty())
            unsetenv("VARSK_PROGRAM_DIR");
        else
            setenv("VARSK_PROGRAM_DIR", m_old.c_str(), 1);
    }

private:
    std::string m_old;
};

}  // namespace

TEST(InkvaleSkinTables, EveryPictureIsInstalledAndCutsIntoItsFrames)
{
    LoadInkvaleSkin(1042);
    const auto& images = InkvaleSkinTables().images;
    ASSERT_EQ(images.size(), 197u);
    for (int slot = 0; slot < kInkSkinPictureCount; ++slot) {
        const SkinImageEntry& entry = Entry(slot);
        SCOPED_TRACE(QString::fromWCharArray(entry.path).toStdString());
        EXPECT_EQ(entry.index, slot);
        EXPECT_EQ(entry.colour, kSkinNoColour);
        const SkinImage& image = GetSkinImage(slot);
        ASSERT_NE(image.bitmap, nullptr) << "not installed";
        EXPECT_EQ(image.frames, entry.frames);
        EXPECT_EQ(image.bitmap->width() % entry.frames, 0) << "frames of equal width";
        EXPECT_GT(image.bitmap->width() / entry.frames, 1);
        // A button strip's frames differ (normal, hover, pressed, disabled).
        if (entry.frames == 4) {
            const int w = image.bitmap->width() / 4;
            const QImage normal = image.bitmap->copy(0, 0, w, image.bitmap->height());
            const QImage disabled = image.bitmap->copy(3 * w, 0, w, image.bitmap->height());
            EXPECT_NE(normal, disabled);
        }
    }
    EXPECT_NE(GetSkinImage(kInkSkinIcon).bitmap, nullptr) << "the icon";
    EXPECT_FALSE(GetSkinIcon().isNull());
    EXPECT_EQ(GetSkinImage(kInkSkinCursor).bitmap, nullptr) << "the cursor slot names no file";
    EXPECT_FALSE(GetSkinCursor().has_value());

    // The sizes the rows imply.
    const struct {
        int slot;
        QSize size;
    } sizes[] = {
        {kInkSkinMainBg, {480, 360}},        {kInkSkinLoginBgKr, {337, 271}}, {kInkSkinLoginBgEn, {337, 271}},
        {kInkSkinCommonBoxBg, {400, 167}},   {kInkSkinCommonPopupBg, {400, 167}},
        {8, {404, 66}},                      // present_bg.png, the presentation bar's size
        {189, {490, 375}},                   // back_image_1.png, the board frame's grid
        {kInkSkinBasicButtonSmall, {312, 23}}, {kInkSkinBasicButton, {376, 27}},
        {kInkSkinClientClose, {64, 16}},
    };
    for (const auto& s : sizes)
        EXPECT_EQ(GetSkinImage(s.slot).bitmap->size(), s.size) << QString::fromWCharArray(Entry(s.slot).path).toStdString();
    // Every button row with a size is as big as its strip.
    for (const SkinLayoutRow& row : InkvaleSkinTables().layout) {
        if (row.image < 0 || Entry(row.image).frames != 4 || row.cx == 0)
            continue;
        EXPECT_EQ(GetSkinImage(row.image).bitmap->size(), QSize(row.cx, row.cy)) << row.id;
    }
}

TEST(InkvaleSkinTables, TheModuleDirectoryIsTheProgramFolder)
{
    TestFolder folder;
    const std::filesystem::path program = folder / "A" / "B";
    ProgramFolderOverride override(program);
    wchar_t buffer[260];
    EXPECT_EQ(GetModuleDirectory(buffer), static_cast<int>(program.wstring().size()));
    EXPECT_EQ(std::wstring(buffer), program.wstring());
    EXPECT_EQ(GetModuleDirectory(nullptr), static_cast<int>(program.wstring().size() + 1 + 25))
        << "the whole program path: the folder, a slash and inkvale_skin_tables_tests";
}

TEST(InkvaleSkinTables, RowsAndFonts)
{
    LoadInkvaleSkin(1042);
    const SkinLayoutItem& main = GetSkinLayout(4099);
    EXPECT_EQ(main.id, 4099);
    EXPECT_EQ(QSize(main.cx, main.cy), QSize(1024, 734));
    EXPECT_EQ(main.bitmap, GetSkinImage(kInkSkinMainBg).bitmap);
    EXPECT_EQ(main.frames, 1);
    EXPECT_EQ(main.captionColour, RGB(47, 75, 125));

    const SkinLayoutItem& ok = GetSkinLayout(4131);
    EXPECT_EQ(ok.Anchors(), (RECT{3, 4, 0, 0}));
    EXPECT_EQ(ok.Offsets(), (RECT{183, 45, 0, 0}));
    EXPECT_EQ(ok.bitmap, GetSkinImage(kInkSkinBasicButtonSmall).bitmap);
    EXPECT_EQ(ok.frames, 4);
    const SkinLayoutItem& drop = GetSkinLayout(4388);
    EXPECT_EQ(drop.bitmap, GetSkinImage(kInkSkinToolDropBtn).bitmap);
    EXPECT_EQ(drop.captionColour2, RGB(204, 223, 253));
    EXPECT_EQ(GetSkinLayout(4493).id, 4493) << "the last row";
    EXPECT_EQ(GetSkinLayout(4098).bitmap, nullptr) << "a row no window asks for is zero";
    EXPECT_EQ(GetSkinLayout(4494).id, 0) << "beyond the table";
    RECT content = CalcAnchoredRect(RECT{0, 0, 1024, 734}, GetSkinLayout(4125));
    EXPECT_EQ(content, (RECT{1, 66, 1023, 699}));

    // Fonts: 8, 9, 9 bold, 10 bold, 13 bold, made once.
    const int expected[][2] = {{8, 400}, {9, 400}, {9, 700}, {10, 700}, {13, 700}};
    for (int i = 0; i < 5; ++i) {
        const SkinFont& font = GetSkinFont(i);
        EXPECT_EQ(font.pointSize, expected[i][0]);
        EXPECT_EQ(font.weight, expected[i][1]);
        ASSERT_TRUE(font.font.has_value());
    }
    EXPECT_LT(GetSkinFont(0).font->pixelSize(), GetSkinFont(1).font->pixelSize());
    EXPECT_EQ(&GetSkinFont(1), &GetSkinFont(1));
    EXPECT_EQ(GetSkinFont(1).font->family().toStdWString(), LangText(200));
}

TEST(InkvaleSkinTables, TheLoginPictureFollowsTheLanguageWhileOtherRowsStay)
{
    LoadInkvaleSkin(1042);
    const SkinLayoutItem& login = GetSkinLayout(4097);
    EXPECT_EQ(login.bitmap, GetSkinImage(kInkSkinLoginBgKr).bitmap);
    EXPECT_EQ(QSize(login.cx, login.cy), QSize(337, 271));
    for (const LANGID language : {1033, 1041, 2052}) {
        UILanguageId() = language;
        EXPECT_EQ(GetSkinLayout(4097).bitmap, GetSkinImage(kInkSkinLoginBgEn).bitmap) << language;
    }
    UILanguageId() = 1042;
    EXPECT_EQ(GetSkinLayout(4097).bitmap, GetSkinImage(kInkSkinLoginBgKr).bitmap);

    EXPECT_EQ(GetSkinLayout(4099).bitmap, GetSkinImage(kInkSkinMainBg).bitmap) << "other rows stay";
}

TEST(InkvaleSkinTables, ALookupBeforeThePicturesLoadKeepsEveryRowEmpty)
{
    UseInkvaleSkin();
    ChangeSkinLanguage(1042);
    EXPECT_EQ(GetSkinLayout(4131).frames, 0);
    InitSkinResources();
    EXPECT_EQ(GetSkinLayout(4131).bitmap, nullptr) << "filled for the rest of the run";
    EXPECT_EQ(GetSkinLayout(4131).frames, 0);
    EXPECT_NE(GetSkinLayout(4097).bitmap, nullptr) << "the login row follows the pictures";
}

TEST(InkvaleSkinTables, AMissingPictureLeavesItsSlotAndRowsEmpty)
{
    TestFolder folder;
    const std::filesystem::path program = platform::MovableProgramFolder();
    std::filesystem::copy(program / "skins", folder / "skins", std::filesystem::copy_options::recursive);
    ASSERT_TRUE(std::filesystem::remove(folder / "skins/button/client/client_close.png"));
    {
        ProgramFolderOverride override(folder.Path());
        LoadInkvaleSkin(1042);
    }
    EXPECT_EQ(GetSkinImage(kInkSkinClientClose).bitmap, nullptr);
    EXPECT_EQ(GetSkinImage(kInkSkinClientClose).frames, 0);
    for (const int row : {4130, 4142, 4298, 4468, 4471, 4473}) {
        EXPECT_EQ(GetSkinLayout(row).bitmap, nullptr) << row;
        EXPECT_EQ(GetSkinLayout(row).frames, 0) << row;
    }
    EXPECT_NE(GetSkinImage(kInkSkinBasicButtonSmall).bitmap, nullptr) << "the others load";

    // A message box still shows, with an image-less close button.
    platform::ScopedModalAnswerer answer([](platform::ModalRequest& request) {
        QWidget* close = platform::GetDlgItem(request.dialog, 4130);
        EXPECT_NE(close, nullptr);
        return IDOK;
    });
    CCustMessageBox box(nullptr, L"닫기 단추 그림이 없습니다.", L"확인", MB_OK);
    EXPECT_EQ(box.DoModal(), IDOK);
}
