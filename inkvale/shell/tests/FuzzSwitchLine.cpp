// Switch lines and profile struct values come from outside (a launch page, a file):
// whatever they hold, every text field stays within its width and a struct reads back
// only at its exact length.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "inkvale/shell/ProfileStruct.h"
#include "inkvale/shell/SwitchLine.h"
#include "platform/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring text = platform::FromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<std::wstring> args = {L"Inkvale"};
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find(L'\n', start), text.size());
        args.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    CClientConfig config;
    ParseCommandLine(config, args);
    if (config.m_szUserId.size() > 39 || config.m_szPassword.size() > 59 || config.m_szServerAddr.size() > 99 ||
        config.m_szCaption.size() > 259 || config.m_nStoragePort != kStoragePort ||
        config.m_szStorageAddr.str() != config.m_szServerAddr.str())
        __builtin_trap();

    const auto record = ParseProfileStruct(text, 92);
    if (record && (record->size() != 92 || ProfileStructText(*record).size() != text.size()))
        __builtin_trap();
    return 0;
}
