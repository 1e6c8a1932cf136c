// Downloaded papers read for whether they are whole: any bytes, with each kind's
// signature in front so that every reader gets them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "markscan/FileWhole.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace std::string_view_literals;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    markscan::ReadsWhole(bytes);
    for (const std::string_view signature : {"%PDF-"sv, "\x89PNG\r\n\x1A\n"sv, "\xFF\xD8\xFF"sv, "GIF89a"sv, "BM"sv,
                                             "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, "PK\x03\x04"sv})
        markscan::ReadsWhole(std::string(signature) + std::string(bytes));
    return 0;
}
