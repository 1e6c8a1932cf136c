// A disk's allowance ledger, or a record of a user's live shares beside it, as any program
// on the machine may have left it: what reads as one keeps no more than its bound, holds
// no entry past the last, and is written back as it was read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/DiskLedgerFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto ledger = platform::DiskLedger::Parse(text))
        if (ledger->kept > ledger->bound || ledger->Text() != text)
            __builtin_trap();
    if (const auto record = platform::DiskLiveRecord::Parse(text))
        if (record->kept > record->bound || record->Text() != text ||
            (!record->entries.empty() && record->entries.rbegin()->first >= platform::DiskLedger::kMostShares))
            __builtin_trap();
    return 0;
}
