// Whether a downloaded paper reads whole by its own structure: each kind whole, and the
// same file cut short (at half, and a few bytes short), which must never pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "markscan/FileWhole.h"
#include "markscan/tests/PaperFiles.h"

namespace {

std::string Le16(std::uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string Le32(std::uint32_t v) { return Le16(static_cast<std::uint16_t>(v)) + Le16(static_cast<std::uint16_t>(v >> 16)); }

// A ZIP container with one stored file.
std::string Zip()
{
    const std::string name = "content.hpf";
    const std::string data = "hello paper";
    const std::string local = std::string("PK\x03\x04", 4) + std::string(22, '\0') + Le16(name.size()) + Le16(0) + name;
    const std::string central = std::string("PK\x01\x02", 4) + std::string(24, '\0') + Le16(name.size()) +
                                std::string(12, '\0') + Le32(0) + name;
    const std::string end = std::string("PK\x05\x06", 4) + std::string(4, '\0') + Le16(1) + Le16(1) +
                            Le32(central.size()) + Le32(local.size() + data.size()) + Le16(0);
    return local + data + central + end;
}

// A compound document of 512-byte sectors: the header naming one allocation sector
// (sector 1), then four sectors.
std::string Compound()
{
    std::string header = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(0x1E - 8, '\0');
    header += Le16(9);                          // 0x1E: 512-byte sectors
    header += std::string(0x2C - 0x20, '\0');
    header += Le32(1);                          // 0x2C: one allocation sector
    header += std::string(0x4C - 0x30, '\0');
    header += Le32(1);                          // 0x4C: it is sector 1
    for (int i = 1; i < 109; ++i)
        header += Le32(0xFFFFFFFFu);
    header.resize(512, '\0');
    return header + std::string(4 * 512, '\x01');
}

TEST(FileWhole, EachKindReadsWholeOnlyWhenWhole)
{
    struct Case {
        const char* kind;
        std::string bytes;
    } cases[] = {
        {"PDF", paperfiles::WholePdf(467)},
        {"PDF with padding after its end", paperfiles::WholePdf(467) + "\r\n\n"},
        {"PNG", paperfiles::HugePng(4)},
        {"JPEG", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(300, 'j') + "\xFF\xD9"},
        {"GIF", "GIF89a" + std::string(200, 'g') + ";"},
        {"BMP", "BM" + Le32(2 + 4 + 196) + std::string(196, 'b')},
        {"ZIP (HWPX, DOCX)", Zip()},
        {"compound document (HWP, DOC)", Compound()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_TRUE(markscan::ReadsWhole(c.bytes));
        EXPECT_FALSE(markscan::ReadsWhole(c.bytes.substr(0, c.bytes.size() / 2)));
        // A few bytes short: padding after the end mark may go, nothing else may.
        const std::string short3 = c.bytes.substr(0, c.bytes.size() - 3);
        if (std::string(c.kind).find("padding") == std::string::npos)
            EXPECT_FALSE(markscan::ReadsWhole(short3));
        else
            EXPECT_TRUE(markscan::ReadsWhole(short3));
    }
}

TEST(FileWhole, KindsWhoseEndCannotBeToldNeverReadWhole)
{
    for (const std::string& bytes : {std::string("plain text paper\n"), std::string(), std::string("%PDF"),
                                    std::string("\x89PNG\r\n\x1A\n", 8), std::string("PK\x05\x06", 4) + std::string(18, '\0')})
        EXPECT_FALSE(markscan::ReadsWhole(bytes)) << bytes;
}

}  // namespace
