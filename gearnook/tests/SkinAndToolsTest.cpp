// The wizard's layout table and pictures, the system version codes, and the outside
// programs the wizard starts.
#include <filesystem>
#include <fstream>

#include "gearnook/CDeviceMainDlg.h"
#include "gearnook/DeviceTools.h"
#include "gearnook/GearnookSkin.h"
#include "gearnook/tests/WizardTestSupport.h"
#include "platform/TextCodec.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"

namespace {

using namespace wizardtest;
using namespace gearnook;
namespace fs = std::filesystem;

constexpr UINT kFirstCard = 4104;
constexpr UINT kLastCard = 4109;

class SkinTest : public WizardTest {};

TEST_F(SkinTest, EveryControlIdHasItsRecordAndImageRecordsFitTheirPictures)
{
    EXPECT_EQ(GetDeviceLayout(4096), nullptr);
    EXPECT_EQ(GetDeviceLayout(4231), nullptr);
    EXPECT_EQ(DeviceLayoutRows().size(), kDeviceLayoutCount);
    int images = 0;
    for (UINT id = kFirstDeviceLayoutId; id <= kLastDeviceLayoutId; ++id) {
        const DeviceLayoutItem* record = GetDeviceLayout(id);
        ASSERT_NE(record, nullptr) << id;
        EXPECT_EQ(record->id, static_cast<int>(id));
        if (!record->bitmap || record->cx == 0)
            continue;
        ++images;
        // A card is drawn from the left of its strip; any other picture is a whole strip.
        const bool card = id >= kFirstCard && id <= kLastCard;
        EXPECT_EQ(record->cx * (card ? record->frames : 1), record->bitmap->width()) << id;
        EXPECT_EQ(record->cy, record->bitmap->height()) << id;
        EXPECT_EQ(record->bitmap->width() % record->frames, 0) << id << ": equal frames";
    }
    EXPECT_EQ(images, 63) << "image records with a picture";
    // The two level meters carry their skin as well.
    EXPECT_EQ(GetDeviceLayout(4142)->bitmap, GetSkinImage(kImgLevelBack).bitmap);
    EXPECT_EQ(GetDeviceLayout(4204)->bitmap, GetSkinImage(kImgLevelBack).bitmap);
}

TEST_F(SkinTest, FreedPicturesLeaveNoRecordBehindAndLoadAgain)
{
    ASSERT_NE(GetDeviceLayout(4098)->bitmap, nullptr);
    FreeDeviceSkin();
    EXPECT_FALSE(IsDeviceSkinLoaded());
    EXPECT_EQ(GetDeviceLayout(4098)->bitmap, nullptr);
    EXPECT_EQ(GetDeviceLayout(4098)->frames, 0);
    LoadDeviceSkin();
    EXPECT_EQ(GetDeviceLayout(4098)->bitmap, GetSkinImage(kImgCancel).bitmap);
    EXPECT_EQ(GetDeviceLayout(4098)->frames, 4);
}

TEST(WindowsVersion, CodesAndTheSoundSettingsChoice)
{
    const struct {
        OsVersionRecord version;
        int code;
        bool nt6;
    } cases[] = {
        {{kPlatformNt, 3, 51, 0}, 101, false},      {{kPlatformNt, 4, 0, 0}, 102, false},
        {{kPlatformNt, 5, 0, 0}, 103, false},       {{kPlatformNt, 5, 1, 2600}, 104, false},
        {{kPlatformNt, 5, 2, 3790}, 105, false},    {{kPlatformNt, 5, 3, 0}, 0, true},
        {{kPlatformNt, 6, 1, 7601}, 0, true},       {{kPlatformNt, 10, 0, 19045}, 0, true},
        {{kPlatformWin9x, 4, 0, 950}, 1, false},    {{kPlatformWin9x, 4, 0, 0x04000000 | 1080}, 2, false},
        {{kPlatformWin9x, 4, 0, 1111}, 3, false},   {{kPlatformWin9x, 4, 0, 949}, 0, false},
        {{kPlatformWin9x, 4, 10, 1998}, 4, false},  {{kPlatformWin9x, 4, 10, 2182}, 5, false},
        {{kPlatformWin9x, 4, 10, 2222}, 6, false},  {{kPlatformWin9x, 4, 90, 3000}, 7, false},
        {{kPlatformCe, 5, 0, 0}, 201, false},       {{0, 0, 0, 0}, 0, false},
    };
    const DeviceTools tools{L"sounds --page", L"mixer", L"camera"};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.version.platformId) + " " + std::to_string(c.version.major) + "." +
                     std::to_string(c.version.minor) + " build " + std::to_string(c.version.build));
        EXPECT_EQ(GetWindowsVersionCode(c.version), c.code);
        EXPECT_EQ(IsNt6OrLater(c.version), c.nt6);
        EXPECT_EQ(SoundSettingsCommand(c.version, tools).program, c.nt6 ? "sounds" : "mixer");
    }
    EXPECT_EQ(GetWindowsVersionCode(HostOsVersion()), 0) << "this system is no Windows";
}

TEST(DeviceToolSettings, DefaultsAndCommandLines)
{
    TestFolder folder;
    const DeviceTools defaults = ReadDeviceTools((folder / "missing.ini").wstring());
    EXPECT_EQ(defaults.mixer, L"pavucontrol");
    EXPECT_EQ(defaults.soundSettings, L"pavucontrol --tab=3");
    EXPECT_EQ(defaults.cameraTool, L"guvcview");

    std::ofstream(folder / "gearnook.ini") << "[Programs]\nMixer=\nCameraTool=\"/opt/my tools/cam\" --device \"video 0\" -f\n";
    const DeviceTools tools = ReadDeviceTools((folder / "gearnook.ini").wstring());
    EXPECT_EQ(tools.mixer, L"pavucontrol") << "an empty value keeps the default";
    const ToolCommand camera = CameraToolCommand(tools);
    EXPECT_EQ(camera.program, "/opt/my tools/cam");
    EXPECT_EQ(camera.arguments, (QStringList{"--device", "video 0", "-f"}));
    EXPECT_TRUE(ParseCommand(L"  ").program.isEmpty());
}

class ToolLaunchTest : public WizardTest {
protected:
    void TearDown() override { unsetenv("VARSK_PROGRAM_DIR"); }
    TestFolder folder;
};

TEST_F(ToolLaunchTest, AMissingProgramIsToldAStartedOneRunsOnItsOwn)
{
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        messages.push_back(request.text);
        return IDOK;
    });
    EXPECT_FALSE(StartTool(ParseCommand(L"/nonexistent/camera-tool --x"), nullptr));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(L"/nonexistent/camera-tool"), std::wstring::npos) << platform::ToUtf8(messages[0]);

    const fs::path mark = folder / "started";
    EXPECT_TRUE(StartTool(ToolCommand{"/bin/sh", {"-c", QString("echo started > '%1'").arg(mark.c_str())}}, nullptr));
    EXPECT_TRUE(PumpUntil([&] { return fs::exists(mark) && fs::file_size(mark) > 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(ToolLaunchTest, TheWizardStartsTheConfiguredPrograms)
{
    const fs::path mark = folder / "mixer-started";
    std::ofstream(folder / "gearnook.ini") << "[Programs]\nMixer=/bin/sh -c \"echo mixer > '" << mark.string()
                                           << "'\"\nCameraTool=/nonexistent/tool\n";
    CDeviceMainDlg wizard(Engine());
    Run(wizard, [&] {
        setenv("VARSK_PROGRAM_DIR", folder.Path().c_str(), 1);
        StepState()->speakerDone = kPassed;
        Click(wizard, kIdMicStep);
        Click(wizard, kIdMic1Yes);
        Click(wizard, kIdMic1Next);
        Click(wizard, kIdVoiceSoundSettings);
        EXPECT_TRUE(PumpUntil([&] { return fs::exists(mark) && fs::file_size(mark) > 0; }, std::chrono::seconds(10)));
        Click(wizard, kIdVideoStep);
        Click(wizard, kIdVideo1No);
        Click(wizard, kIdVideo1Tool);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(L"/nonexistent/tool"), std::wstring::npos);
    });
}

}  // namespace
