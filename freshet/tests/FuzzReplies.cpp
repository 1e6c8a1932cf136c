// Fuzz target: the reply stream reader, the reply tokenizer and the Base64 and percent
// decoders, fed with arbitrary server or page input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/PktParser.h"
#include "freshet/Base64.h"
#include "freshet/UpdateCommands.h"
#include "freshet/UrlCoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The stream arrives in chunks whose sizes the first byte chooses.
    const std::size_t chunk = size ? (data[0] % 64) + 1 : 1;
    std::size_t bodyBytes = 0;
    CCmdPktReader reader([&](const stCMD_PKT& packet) {
        if (packet.length > CMD_PKT_BODY_MAX)
            std::abort();
        bodyBytes += packet.length;
        CPktParserA parser;
        parser.Parse(reinterpret_cast<const char*>(packet.body), packet.length);
        for (int i = 0; i < parser.GetCount(); ++i)
            if (std::string(parser.GetAt(i)).size() > CPktParserA::kMaxToken)
                std::abort();
    });
    for (std::size_t at = 0; at < size; at += chunk)
        reader.Feed(data + at, size - at < chunk ? size - at : chunk);
    if (bodyBytes > size)
        std::abort();

    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string decoded = Base64Coder::DecodeText(text);
    if (decoded.size() > size)
        std::abort();
    if (Base64Coder::DecodeText(Base64Coder::EncodeText(text)) != text)
        std::abort();
    if (UrlDecode(text).size() > size || UrlDecode(UrlEncode(text)) != text)
        std::abort();
    return 0;
}
