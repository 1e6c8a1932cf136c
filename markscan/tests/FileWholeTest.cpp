// Whether a downloaded paper reads whole by its own structure: each kind whole, and the
// same file cut at many points (every sector and 64 KiB boundary, right after every
// byte that could pass for an end mark), which must never pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "markscan/FileWhole.h"
#include "markscan/tests/PaperFiles.h"

namespace {

// A long pattern that is no structure of any kind.
std::string Filler(std::size_t size, int seed)
{
    std::string bytes(size, '\0');
    std::uint32_t x = 2463534242u + static_cast<std::uint32_t>(seed);
    for (char& byte : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = static_cast<char>(x);
    }
    return bytes;
}

// Where `bytes` is cut in the table: at 300 even steps, at every 512-byte and 64 KiB
// boundary, and right after every ';', every 0xFF 0xD9 and every "%%EOF".
std::vector<std::size_t> CutPoints(const std::string& bytes)
{
    std::vector<std::size_t> cuts;
    for (std::size_t at = 1; at < bytes.size(); at += std::max<std::size_t>(1, bytes.size() / 300))
        cuts.push_back(at);
    for (std::size_t at = 512; at < bytes.size(); at += 512)
        cuts.push_back(at);
    for (std::size_t at = 0; at + 1 < bytes.size(); ++at) {
        if (bytes[at] == ';' || (at > 0 && bytes[at - 1] == '\xFF' && bytes[at] == '\xD9'))
            cuts.push_back(at + 1);
    }
    for (std::size_t at = bytes.find("%%EOF"); at != std::string::npos; at = bytes.find("%%EOF", at + 1))
        cuts.push_back(at + 5);
    return cuts;
}

bool OnlyPadding(std::string_view rest)
{
    return rest.find_first_not_of(std::string_view("\0\r\n \t", 5)) == std::string_view::npos;
}

TEST(FileWhole, EachKindReadsWholeOnlyWhenWhole)
{
    using paperfiles::Le32;
    struct Case {
        const char* kind;
        std::string bytes;
    } cases[] = {
        {"PDF", paperfiles::WholePdf(2000)},
        {"PDF with padding after its end", paperfiles::WholePdf(467) + "\r\n\n"},
        {"PNG", paperfiles::HugePng(4)},
        {"JPEG with a thumbnail", paperfiles::JpegWithThumbnail()},
        {"GIF of three pictures", paperfiles::Gif(3)},
        {"BMP", "BM" + Le32(2 + 4 + 4 + 4 + 186) + Le32(0) + Le32(14) + std::string(186, 'b')},
        {"ZIP (HWPX, DOCX)", paperfiles::Zip("word/document.xml", Filler(5000, 1))},
        {"compound document (DOC)",
         paperfiles::Compound({{"WordDocument", Filler(300000, 2)},
                               {"1Table", Filler(6000, 3)},
                               {"\x05SummaryInformation", Filler(400, 4)},
                               {"CompObj", Filler(100, 5)}})},
        {"compound document of small streams (HWP)",
         paperfiles::Compound({{"FileHeader", Filler(256, 6)}, {"DocInfo", Filler(3000, 7)}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_TRUE(markscan::ReadsWhole(c.bytes));
        std::vector<std::size_t> passed;
        const std::string_view bytes(c.bytes);
        for (const std::size_t cut : CutPoints(c.bytes)) {
            // Padding after the end mark may go, nothing else may.
            if (!OnlyPadding(bytes.substr(cut)) && markscan::ReadsWhole(bytes.substr(0, cut)))
                passed.push_back(cut);
        }
        EXPECT_EQ(passed, std::vector<std::size_t>{}) << "cuts that passed for whole, of " << c.bytes.size();
    }
}

// Structures that name what is not there, though no byte is missing at the end.
TEST(FileWhole, StructureThatNamesWhatIsNotThereIsNoWholePaper)
{
    std::string longerStream = paperfiles::Compound({{"WordDocument", Filler(20000, 8)}});
    // The directory's first stream (entry 1, in the sector after the table) claims 40000 bytes.
    longerStream.replace(512 + 512 + 128 + 0x78, 4, paperfiles::Le32(40000));
    std::string pdfObjectMissing = paperfiles::WholePdf(600);
    pdfObjectMissing.replace(pdfObjectMissing.find("2 0 obj"), 7, "2 0 xyz");
    std::string gifBadBlock = paperfiles::Gif(1);
    gifBadBlock.insert(gifBadBlock.size() - 1, "\x42");
    for (const std::string& bytes : {longerStream, pdfObjectMissing, gifBadBlock})
        EXPECT_FALSE(markscan::ReadsWhole(bytes));
}

TEST(FileWhole, KindsWhoseEndCannotBeToldNeverReadWhole)
{
    for (const std::string& bytes : {std::string("plain text paper\n"), std::string(), std::string("%PDF"),
                                    std::string("\x89PNG\r\n\x1A\n", 8), std::string("PK\x05\x06", 4) + std::string(18, '\0')})
        EXPECT_FALSE(markscan::ReadsWhole(bytes)) << bytes;
}

}  // namespace
