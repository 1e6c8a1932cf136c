// A document as anyone may have written it, looked at before LibreOffice reads it: the
// look ends, an RTF text never grows, and what is left of it has no field left to take
// out (a second look changes nothing).
#include <cstddef>
#include <cstdint>
#include <string>

#include "kits/docrender/OfficeInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    docrender::SniffOfficeInput(text);
    const std::string kept = docrender::WithoutLinkingFields(text);
    if (kept.size() > text.size() || docrender::WithoutLinkingFields(kept) != kept)
        __builtin_trap();
    return 0;
}
