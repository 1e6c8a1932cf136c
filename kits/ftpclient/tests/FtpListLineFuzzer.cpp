// Listing lines come from the server: any bytes must be read or refused safely.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kits/ftpclient/FtpClient.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kits::FtpEntry entry;
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    if (kits::ParseFtpListLine(line, 1765627200, entry) && (entry.name.empty() || entry.name == L".."))
        __builtin_trap();
    return 0;
}
