// The capture list against a private PulseAudio daemon: names as the wave-in list cuts
// them (31 characters) find their endpoint, letter case counts, and an endpoint that
// has gone since the list was filled is skipped.
#include <gtest/gtest.h>

#include <string>

#include "inkvale/record/AudioDeviceList.h"
#include "platform/TextCodec.h"
#include "testing/PulseAudioServer.h"

namespace {

int PositionOf(const CAudioDeviceList& list, const std::wstring& name)
{
    for (const stAUDIO_ENDPOINT& entry : list.Capture())
        if (entry.name == name)
            return entry.index;
    return -1;
}

TEST(AudioDeviceListTest, MicrophonesMatchByCaseSensitivePrefixAmongActiveEndpoints)
{
    PulseAudioServer pulse;
    ASSERT_TRUE(pulse.Running()) << pulse.Error();
    pulse.UseInThisProcess();
    // Two microphones whose names share their first 31 characters.
    const std::string common = "Classroom_Microphone_Array_Left";  // 31 characters
    ASSERT_EQ(common.size(), 31u);
    const auto first = pulse.Pactl({"load-module", "module-null-source", "source_name=mic_first",
                                    "description=" + common + "_One"});
    const auto second = pulse.Pactl({"load-module", "module-null-source", "source_name=mic_second",
                                     "description=" + common + "_Two"});
    ASSERT_TRUE(first && second);

    CAudioDeviceList list;
    ASSERT_TRUE(list.EnumerateEndpoints(CAudioDeviceList::kCapture));
    ASSERT_TRUE(list.EnumerateEndpoints(CAudioDeviceList::kRender));
    EXPECT_EQ(list.Render().size(), 1u);  // the null sink; its monitor is no microphone
    const int one = PositionOf(list, platform::FromUtf8(common + "_One"));
    const int two = PositionOf(list, platform::FromUtf8(common + "_Two"));
    ASSERT_GE(one, 0);
    ASSERT_GE(two, 0);
    ASSERT_LT(one, two);

    const std::wstring prefix = platform::FromUtf8(common);
    EXPECT_EQ(list.MikeNameToIndex(prefix), one);
    EXPECT_EQ(list.MikeNameToIndex(platform::FromUtf8("classroom_microphone_array_left")), -1);
    EXPECT_EQ(list.MikeNameToIndex(platform::FromUtf8(common + "_Two")), two);

    // The first one goes: the lookup passes over it to the second.
    ASSERT_TRUE(pulse.Pactl({"unload-module", *first}));
    EXPECT_EQ(list.MikeNameToIndex(prefix), two);
    EXPECT_EQ(list.Capture()[static_cast<std::size_t>(one)].state, DEVICE_STATE_NOTPRESENT);
}

TEST(AudioDeviceListTest, WithoutASoundServerTheListsAreEmpty)
{
    ::setenv("PULSE_SERVER", "unix:/nonexistent/native", 1);
    CAudioDeviceList list;
    EXPECT_FALSE(list.EnumerateEndpoints(CAudioDeviceList::kCapture));
    EXPECT_TRUE(list.Capture().empty());
    EXPECT_EQ(list.MikeNameToIndex(L"x"), -1);
}

}  // namespace
