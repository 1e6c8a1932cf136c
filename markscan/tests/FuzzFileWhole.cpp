// Downloaded papers read for whether they are whole: any bytes, with each kind's
// signature in front so that every reader gets them, and after the frame and tables of
// a progressive JPEG, so that its scans are walked.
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
    // A grey 40 x 24 progressive frame (15 blocks), restart markers every 4 units, and
    // tables of DC sizes 0 to 2 and of AC runs and ends of band.
    constexpr std::string_view progressive =
        "\xFF\xD8\xFF\xC2\x00\x0B\x08\x00\x18\x00\x28\x01\x01\x11\x00"
        "\xFF\xC4\x00\x16\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x02"
        "\xFF\xC4\x00\x18\x10\x00\x02\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\xF0\x00\x11\x10"
        "\xFF\xDD\x00\x04\x00\x04"sv;
    for (const std::string_view signature : {"%PDF-"sv, "\x89PNG\r\n\x1A\n"sv, "\xFF\xD8\xFF"sv, "GIF89a"sv, "BM"sv,
                                             "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, "PK\x03\x04"sv, progressive})
        markscan::ReadsWhole(std::string(signature) + std::string(bytes));
    return 0;
}
