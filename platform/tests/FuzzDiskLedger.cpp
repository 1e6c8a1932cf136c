// A disk's allowance ledger as any program on the machine may have left it: what reads as
// a ledger keeps no more than its bound and is written back as it was read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/DiskAllowance.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto ledger = platform::DiskLedger::Parse(text);
    if (!ledger)
        return 0;
    if (ledger->kept > ledger->bound || ledger->Text() != text)
        __builtin_trap();
    return 0;
}
