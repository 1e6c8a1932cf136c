#include "inkvale/shell/DeviceLoginId.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string_view>

#include "inkvale/shell/ShellText.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/TextCodec.h"

namespace {

constexpr std::size_t kGuidIdChars = 30;
constexpr const char* kMachineIdFile = "/etc/machine-id";

std::wstring Without(std::wstring_view text, std::wstring_view dropped)
{
    std::wstring kept;
    for (wchar_t c : text)
        if (dropped.find(c) == std::wstring_view::npos)
            kept += c;
    return kept;
}

std::wstring GuidId(std::wstring_view guid, std::wstring_view dropped)
{
    std::wstring id = Without(guid, dropped);
    id.resize(std::min(id.size(), kGuidIdChars));
    return id;
}

std::wstring AddressText(const std::vector<std::uint8_t>& address)
{
    std::wstring text;
    for (std::uint8_t b : address)
        text += platform::FormatW(L"%.2X", b);
    return text;
}

// Tunnels list an address of zeros (or none): that names no device.
bool HasAddress(const NetworkAdapter& adapter)
{
    return std::any_of(adapter.address.begin(), adapter.address.end(), [](std::uint8_t b) { return b != 0; });
}

std::vector<NetworkAdapter> SystemAdapters()
{
    std::vector<NetworkAdapter> adapters;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return adapters;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET)
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        const std::size_t length = std::min<std::size_t>(link->sll_halen, sizeof link->sll_addr);
        adapters.push_back({platform::FromUtf8(entry->ifa_name ? entry->ifa_name : ""),
                            std::vector<std::uint8_t>(link->sll_addr, link->sll_addr + length),
                            (entry->ifa_flags & IFF_LOOPBACK) != 0});
    }
    ::freeifaddrs(list);
    return adapters;
}

std::wstring SystemMachineGuid()
{
    std::ifstream in(kMachineIdFile);
    std::string line;
    std::getline(in, line);
    line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; }),
               line.end());
    return platform::FromUtf8(line);
}

std::wstring NewGuid()
{
    std::random_device random;
    std::uint8_t bytes[16];
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(random());
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    std::wstring hex;
    for (std::uint8_t b : bytes)
        hex += platform::FormatW(L"%.2X", b);
    return L"{" + hex.substr(0, 8) + L"-" + hex.substr(8, 4) + L"-" + hex.substr(12, 4) + L"-" + hex.substr(16, 4) +
           L"-" + hex.substr(20) + L"}";
}

}  // namespace

DeviceIdSources SystemDeviceIdSources() { return {SystemAdapters, SystemMachineGuid, NewGuid}; }

std::wstring DeviceLoginId(const DeviceIdSources& sources)
{
    std::wstring id;
    if (sources.adapters) {
        for (const NetworkAdapter& adapter : sources.adapters()) {
            if (!adapter.loopback && HasAddress(adapter)) {
                id = AddressText(adapter.address);
                break;
            }
        }
    }
    if (id.empty() && sources.machineGuid)
        id = GuidId(sources.machineGuid(), L"-");
    if (id.empty() && sources.newGuid)
        id = GuidId(sources.newGuid(), L"-{}");
    return LowerCase(id);
}

bool WorksWithoutAccount(const CClientConfig& config)
{
    return !config.m_bUserIdGiven && config.m_bAutoLogin;
}

void MakeDeviceLoginId(CClientConfig& config, const DeviceIdSources& sources)
{
    config.m_szUserId = DeviceLoginId(sources);
    config.m_szPassword = config.m_szUserId;
    config.m_szOwnerId = config.m_szUserId;
    platform::LogWriteln(FALSE, L"login.new_id=%s", config.m_szUserId.c_str());
}
