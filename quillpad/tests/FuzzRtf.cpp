// The RTF reader on arbitrary bytes: it must end without a crash, leak or overflow,
// and whatever it reads must be written and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "quillpad/rtf/RtfCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto text = rtf::ReadRtf(bytes);
    if (!text)
        return 0;
    // Control characters other than line breaks and tabs are not written.
    std::wstring kept;
    for (wchar_t c : *text)
        if (c == L'\n' || c == L'\t' || static_cast<std::uint32_t>(c) >= 0x20)
            kept.push_back(c);
    // Lone surrogates come back as replacements; leave those out of the comparison.
    for (wchar_t c : kept)
        if (c >= 0xD800 && c <= 0xDFFF)
            return 0;
    const auto back = rtf::ReadRtf(rtf::WriteRtf(kept, L"굴림", 24));
    if (!back || *back != kept)
        std::abort();
    return 0;
}
