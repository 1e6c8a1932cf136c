// Feeds arbitrary bytes to the web view's receive entries as a server packet body (also
// through the big-packet buffer) and as a local record, and checks each result against
// the type field as the packet format defines it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "slatehall/contents/web/WebBoardLink.h"
#include "slatehall/contents/web/WebRecords.h"

namespace {

std::vector<BYTE> g_big;

// The decimal type before the first U+0001, leading separators skipped; -1 without one.
long ServerType(const BYTE* data, std::size_t size)
{
    const std::size_t chars = size / 2;
    std::size_t at = 0;
    const auto ch = [&](std::size_t i) { return static_cast<unsigned>(data[2 * i] | (data[2 * i + 1] << 8)); };
    while (at < chars && ch(at) == 1)
        ++at;
    if (at == chars || ch(at) == 0)
        return -1;
    long type = 0;
    for (; at < chars && ch(at) >= '0' && ch(at) <= '9' && type <= 1000000; ++at)
        type = type * 10 + static_cast<long>(ch(at) - '0');
    return type;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WebBoardLink link;
    link.hasPacketPrototype = [](int type) { return type == 22 || type == 23; };
    link.bigPacket = [] { return std::span<const BYTE>(g_big); };
    SetWebBoardLink(link);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 38400)
        return 0;
    const long type = ServerType(data, size);
    const int expected = (type == 22 || type == 23) ? 1 : 0;
    // An exact-size copy, so that any read beyond the body is caught.
    std::vector<BYTE> body(data, data + size);
    if (!body.empty() && webshare::ReceivedServerPacketTo(HWND(), static_cast<int>(size), body.data()) != expected)
        std::abort();
    g_big = body;
    if (webshare::ReceivedServerPacketTo(HWND(), 0, nullptr) != expected)
        std::abort();

    std::vector<BYTE> record(webshare::kLocalRecordBytes, 0);
    std::copy(data, data + std::min<std::size_t>(size, record.size()), record.begin());
    const int recordType = static_cast<std::int16_t>(record[258] | (record[259] << 8));
    if (webshare::DispatchReceivedPacketTo("LOCAL", record.data(), HWND(), 0) !=
        ((recordType == 22 || recordType == 23) ? 1 : 0))
        std::abort();
    return 0;
}
