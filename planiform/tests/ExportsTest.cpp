// The exports that need no page on screen: users and boards, the hidden viewer's
// refusals, the new-document title and template copy, the capture path, the browser
// emulation value, and the capture menu's rights (a viewer that is never shown).
#include <gtest/gtest.h>

#include <filesystem>

#include "planiform/GGBViewerDlg.h"
#include "planiform/PlaniformMngr.h"
#include "planiform/tests/PlaniformTestSupport.h"
#include "platform/Registry.h"
#include "platform/SpecialFolders.h"

namespace fs = std::filesystem;
using namespace ggbtest;

namespace {

class ExportsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Planiform_Init(L"Inkvale.exe", &host, RECT{0, 0, 800, 600}), 1); }

    // The 2D template of the program folder copied as a file to open.
    std::wstring Document(const std::string& name) const
    {
        const fs::path file = module.Folder() / name;
        fs::copy_file(platform::MovableProgramFolder() + "/files/nullpage.ggb", file, fs::copy_options::overwrite_existing);
        return W(file);
    }

    ModuleScope module;
    Answers answers;
    HostWindow host;
};

}  // namespace

TEST(PlaniformExports, NothingNeedsTheViewerBeforeInitOrAfterRelease)
{
    ModuleScope module;
    Answers answers;
    HostWindow host;
    for (const bool initialised : {false, true}) {
        if (initialised) {
            ASSERT_EQ(Planiform_Init(L"Inkvale.exe", &host, RECT{0, 0, 800, 600}), 1);
            EXPECT_EQ(Planiform_Init(L"Inkvale.exe", &host, RECT{0, 0, 800, 600}), 0) << "one manager window";
            Planiform_Release();
        }
        Planiform_ShowGGBBoard(1);
        Planiform_OpenEmptyGGBFile();
        Planiform_OpenGGBFile(L"/tmp/none.ggb");
        Planiform_ChangedPosition();
        EXPECT_EQ(PlaniformManager().Viewer(), nullptr);
        EXPECT_EQ(answers.titlePrompts, 0);
    }
    EXPECT_EQ(Planiform_Init(L"Inkvale.exe", nullptr, RECT{}), 0);
}

TEST_F(ExportsTest, TheInitWritesTheBrowserModeUnderTheProgramName)
{
    const auto key = platform::RegistryKey::Open(
        platform::RegistryHive::LocalMachine,
        L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ReadString(L"Inkvale.exe"), L"9000");
}

TEST_F(ExportsTest, TheCommonBoardIsTheOwnersRecordOnceASubRoomIsSet)
{
    EXPECT_EQ(Planiform_ActiveUser(L"LUMORAPLUS4_COMMON_GGB"), 0) << "no record before a sub-room";
    Planiform_SetRoomInfo(L"127.0.0.1", 2121, 7, 1, L"t01");
    EXPECT_EQ(Planiform().ownUserId, L"t01");
    ASSERT_EQ(Planiform_ActiveUser(L"LUMORAPLUS4_COMMON_GGB"), 1);
    const stGGB_USER* active = Planiform().users.GetActiveUser();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->userId, L"OWNER");
    EXPECT_EQ(active->boardName, L"LUMORAPLUS4_COMMON_GGB");
    EXPECT_EQ(Planiform().activeBoardId, L"LUMORAPLUS4_COMMON_GGB");

    // A new owner gets a common record of its own, made active.
    Planiform_SetOwnerID(L"t01");
    ASSERT_NE(Planiform().users.GetActiveUser(), nullptr);
    EXPECT_EQ(Planiform().users.GetActiveUser()->userId, L"t01");
    EXPECT_EQ(Planiform_ActiveUser(L"nobody"), 0);
    EXPECT_EQ(Planiform().activeBoardId, L"LUMORAPLUS4_COMMON_GGB");
}

TEST_F(ExportsTest, AddUserRefusesTheOwnerAndOnAMembersClientEveryOtherId)
{
    Planiform_SetOwnerID(L"t01");
    const struct {
        int userType;
        const wchar_t* id;
        int result;
    } cases[] = {
        {GGB_USERTYPE_OWNER, L"t01", 0}, {GGB_USERTYPE_OWNER, L"T01", 0}, {GGB_USERTYPE_OWNER, L"s1", 1},
        {GGB_USERTYPE_OWNER, L"S1", 0},  {GGB_USERTYPE_OWNER, L"", 0},    {GGB_USERTYPE_MEMBER, L"s2", 0},
        {GGB_USERTYPE_MEMBER, L"OWNER", 1},
    };
    for (const auto& c : cases) {
        Planiform_SetUserType(static_cast<eGGB_UserType>(c.userType));
        EXPECT_EQ(Planiform_AddUser(c.id, L"Name"), c.result) << c.userType << " " << platform::ToUtf8(c.id);
    }
    EXPECT_EQ(Planiform().users.GetCount(), 2);
    EXPECT_EQ(Planiform_RemoveUser(L"s1"), 1);
    EXPECT_EQ(Planiform_RemoveUser(L"s1"), 1);
    EXPECT_EQ(Planiform().users.GetCount(), 1);
}

TEST_F(ExportsTest, AHiddenViewerOpensNothingButANewDocumentStillGetsItsTemplateCopy)
{
    Planiform_SetRoomInfo(L"127.0.0.1", 2121, 7, 1, L"t01");
    Planiform_OpenGGBFile(Document("a.ggb").c_str());
    answers.titles = {L"shapes"};
    Planiform_OpenEmptyGGBFile();
    EXPECT_EQ(answers.titlePrompts, 1);
    const fs::path copy = module.BoardFiles() / "shapes.ggb";
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(TestFolder::Read(copy), TestFolder::Read(platform::MovableProgramFolder() + "/files/nullpage.ggb"));
    EXPECT_TRUE(Planiform().users.GetActiveUser()->documents.empty());
    EXPECT_EQ(PlaniformManager().Viewer(), nullptr);
    EXPECT_TRUE(answers.boxes.empty());
}

TEST_F(ExportsTest, NoCapturePathBeforeACapture)
{
    wchar_t buffer[MAX_PATH] = L"untouched";
    EXPECT_EQ(Planiform_GetCaptureFilePath(buffer), 0);
    EXPECT_EQ(std::wstring(buffer), L"untouched");
    Planiform().captureFilePath = L"/tmp/edited.jpg";
    EXPECT_EQ(Planiform_GetCaptureFilePath(buffer), 1);
    EXPECT_EQ(std::wstring(buffer), L"/tmp/edited.jpg");
}

TEST_F(ExportsTest, WithTheSelectorShownNoViewerIsMade)
{
    Planiform_ChangeView(GGB_VIEW_BOARD);
    Planiform_ShowUserBoardSelector(1);
    Planiform_ShowGGBBoard(1);
    EXPECT_EQ(PlaniformManager().Viewer(), nullptr);
    EXPECT_EQ(answers.waits, 0);
}

TEST(GGBViewerMenus, CaptureItemsNeedTheOwnerOrAnEditingAuthority)
{
    ModuleScope module;
    const struct {
        int userType;
        int authority;
        bool enabled;
    } cases[] = {
        {GGB_USERTYPE_MEMBER, GGB_AUTHORITY_NONE, false}, {GGB_USERTYPE_MEMBER, GGB_AUTHORITY_VIEW, false},
        {GGB_USERTYPE_MEMBER, GGB_AUTHORITY_EDIT, true},  {GGB_USERTYPE_MEMBER, GGB_AUTHORITY_FULL, true},
        {GGB_USERTYPE_OWNER, GGB_AUTHORITY_VIEW, true},   {GGB_USERTYPE_OWNER, GGB_AUTHORITY_NONE, true},
    };
    CGGBViewerDlg viewer(nullptr);
    for (const auto& c : cases) {
        Planiform().userType = c.userType;
        Planiform().authorityMode = c.authority;
        const auto capture = viewer.MakeMenu(CGGBViewerDlg::kCaptureMenu);
        ASSERT_EQ(capture->actions().size(), 2);
        EXPECT_EQ(capture->actions()[0]->data().toUInt(), CGGBViewerDlg::kCmdCapturePaste);
        EXPECT_EQ(capture->actions()[1]->data().toUInt(), CGGBViewerDlg::kCmdCaptureNew);
        for (const QAction* action : capture->actions())
            EXPECT_EQ(action->isEnabled(), c.enabled) << c.userType << " " << c.authority;
        // The document menu is never greyed.
        const auto documents = viewer.MakeMenu(CGGBViewerDlg::kDocumentMenu);
        ASSERT_EQ(documents->actions().size(), 5);
        EXPECT_TRUE(documents->actions()[2]->isSeparator());
        for (const QAction* action : documents->actions())
            EXPECT_TRUE(action->isEnabled());
    }
}
