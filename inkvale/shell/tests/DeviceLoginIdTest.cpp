// The device login id from injected sources, and from the system's.
#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <vector>

#include "inkvale/shell/DeviceLoginId.h"

namespace {

DeviceIdSources Sources(std::vector<NetworkAdapter> adapters, std::wstring machineGuid, std::wstring newGuid)
{
    return {[adapters] { return adapters; }, [machineGuid] { return machineGuid; }, [newGuid] { return newGuid; }};
}

const NetworkAdapter kLoopback{L"lo", {0, 0, 0, 0, 0, 0}, true};
const NetworkAdapter kTunnel{L"tun0", {}, false};
const NetworkAdapter kSitTunnel{L"sit0", {0, 0, 0, 0}, false};
const NetworkAdapter kEthernet{L"eth0", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, false};
const NetworkAdapter kWireless{L"wlan0", {0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5}, false};
constexpr const wchar_t* kGuid = L"6F9619FF-8B86-D011-B42D-00C04FC964FF";

}  // namespace

TEST(DeviceLoginId, SourcesInTheirOrder)
{
    const struct {
        const char* name;
        DeviceIdSources sources;
        std::wstring id;
    } cases[] = {
        {"loopback skipped", Sources({kLoopback, kEthernet, kWireless}, kGuid, L"{x}"), L"001a2b3c4d5e"},
        {"adapters without an address skipped", Sources({kTunnel, kSitTunnel, kWireless}, kGuid, L"{x}"),
         L"a0b1c2d3e4f5"},
        {"dashed machine GUID", Sources({kLoopback}, kGuid, L"{x}"), L"6f9619ff8b86d011b42d00c04fc964"},
        {"new GUID", Sources({}, L"", L"{6F9619FF-8B86-D011-B42D-00C04FC964FF}"), L"6f9619ff8b86d011b42d00c04fc964"},
        {"short machine id", Sources({}, L"AB-CD", L"{x}"), L"abcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeviceLoginId(c.sources), c.id);
    }
}

TEST(DeviceLoginId, BecomesUserOwnerAndPassword)
{
    CClientConfig config;
    config.m_szUserId = L"before";
    MakeDeviceLoginId(config, Sources({kEthernet}, kGuid, L""));
    EXPECT_EQ(config.m_szUserId, L"001a2b3c4d5e");
    EXPECT_EQ(config.m_szOwnerId, L"001a2b3c4d5e");
    EXPECT_EQ(config.m_szPassword, L"001a2b3c4d5e");
    EXPECT_TRUE(IsOwner(config));

    // A 20-byte (InfiniBand) address is cut to the user id's field, the same in all three.
    const NetworkAdapter infiniband{L"ib0", std::vector<std::uint8_t>(20, 0xAB), false};
    MakeDeviceLoginId(config, Sources({infiniband}, kGuid, L""));
    std::wstring ab;
    for (int i = 0; i < 20; ++i)
        ab += L"ab";
    EXPECT_EQ(config.m_szUserId.str(), ab.substr(0, 39));
    EXPECT_EQ(config.m_szPassword.str(), config.m_szUserId.str());
    EXPECT_EQ(config.m_szOwnerId.str(), config.m_szUserId.str());
}

TEST(DeviceLoginId, SystemSourcesGiveAStableLowerCaseId)
{
    const std::wstring id = DeviceLoginId(SystemDeviceIdSources());
    ASSERT_FALSE(id.empty());
    EXPECT_LE(id.size(), 40u);
    for (wchar_t c : id)
        EXPECT_TRUE(std::iswxdigit(static_cast<wint_t>(c)) && !std::iswupper(static_cast<wint_t>(c))) << int(c);
    EXPECT_EQ(DeviceLoginId(SystemDeviceIdSources()), id);

    // Without adapters and machine id, every run draws a new one.
    DeviceIdSources guidOnly = SystemDeviceIdSources();
    guidOnly.adapters = nullptr;
    guidOnly.machineGuid = nullptr;
    const std::wstring first = DeviceLoginId(guidOnly);
    EXPECT_EQ(first.size(), 30u);
    EXPECT_NE(DeviceLoginId(guidOnly), first);
}
