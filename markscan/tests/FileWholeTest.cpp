// Whether a downloaded paper reads whole by its own structure: each kind whole, and the
// same file cut at many points (every sector and 64 KiB boundary, right after every
// byte that could pass for an end mark), which must never pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "markscan/FileWhole.h"
#include "markscan/TransferDeadline.h"
#include "markscan/tests/PaperFiles.h"
#include "testing/TestFolder.h"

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

// The same compound document with its allocation table's sectors (the first ones
// after the header) copied to its end and named there, as some writers place them:
// cut before them, the header names table sectors past the end while the directory
// and streams lie inside.
std::string TableLast(std::string compound)
{
    constexpr std::size_t kSector = 512;
    const std::size_t tableSectors = static_cast<unsigned char>(compound[0x2C]);  // fewer than 109
    const std::size_t end = compound.size() / kSector - 1;
    for (std::size_t i = 0; i < tableSectors; ++i) {
        compound += compound.substr((1 + i) * kSector, kSector);
        compound.replace(0x4C + 4 * i, 4, paperfiles::Le32(static_cast<std::uint32_t>(end + i)));
    }
    // The table marks its own sectors.
    for (std::size_t i = 0; i < tableSectors && end + i < tableSectors * kSector / 4; ++i)
        compound.replace((1 + end) * kSector + (end + i) * 4, 4, paperfiles::Le32(0xFFFFFFFDu));
    return compound;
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
        {"JPEG of coded blocks, 4:2:0 with restart markers", paperfiles::CodedJpeg(67, 45, {{2, 2}, {1, 1}, {1, 1}}, 3)},
        {"JPEG of coded grey blocks", paperfiles::CodedJpeg(100, 30, {{1, 1}}, 0)},
        {"progressive JPEG with restart markers", paperfiles::CodedJpeg(67, 45, {{2, 2}, {1, 1}, {1, 1}}, 2, true)},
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
        {"compound document whose allocation table comes last",
         TableLast(paperfiles::Compound({{"WordDocument", Filler(20000, 10)}, {"CompObj", Filler(100, 11)}}))},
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
    // The stream's last sector (40 sectors from sector 2, after the table and the
    // directory) leads back to its first: its chain never ends, though it is longer than
    // the 4096 bytes the entry then claims.
    std::string loopingStream = paperfiles::Compound({{"WordDocument", Filler(20000, 8)}});
    loopingStream.replace(512 + 41 * 4, 4, paperfiles::Le32(2));
    loopingStream.replace(512 + 512 + 128 + 0x78, 4, paperfiles::Le32(4096));
    std::string pdfObjectMissing = paperfiles::WholePdf(600);
    pdfObjectMissing.replace(pdfObjectMissing.find("2 0 obj"), 7, "2 0 xyz");
    std::string gifBadBlock = paperfiles::Gif(1);
    gifBadBlock.insert(gifBadBlock.size() - 1, "\x42");
    // The entry's packed size reaches past the central directory (at 30 + 17 + 5000).
    std::string zipPackedPastDirectory = paperfiles::Zip("word/document.xml", Filler(5000, 1));
    const std::size_t central = 30 + 17 + 5000;
    zipPackedPastDirectory.replace(central + 20, 4, paperfiles::Le32(5000 + 46 + 17 + 1));
    // Cut in the middle of the coded data, and an end mark put after the cut.
    const auto cutInScan = [](const std::string& jpeg) {
        const std::size_t scan = jpeg.find("\xFF\xDA");
        const std::size_t data = scan + 2 + paperfiles::Be16Of(jpeg, scan + 2);
        return jpeg.substr(0, data + (jpeg.size() - data) / 2) + "\xFF\xD9";
    };
    const std::string jpegWithRestarts = paperfiles::CodedJpeg(67, 45, {{2, 2}, {1, 1}, {1, 1}}, 3);
    const std::string jpegCutWithRestarts = cutInScan(jpegWithRestarts);
    const std::string jpegCut = cutInScan(paperfiles::CodedJpeg(100, 30, {{1, 1}}, 0));
    const std::string progressiveCut = cutInScan(paperfiles::CodedJpeg(67, 45, {{2, 2}, {1, 1}, {1, 1}}, 2, true));
    // Its restart markers taken out: the data no longer holds what the frame names.
    std::string jpegWithoutRestarts;
    for (std::size_t at = 0; at < jpegWithRestarts.size(); ++at) {
        const unsigned char next = at + 1 < jpegWithRestarts.size() ? jpegWithRestarts[at + 1] : 0;
        if (jpegWithRestarts[at] == '\xFF' && next >= 0xD0 && next <= 0xD7)
            ++at;
        else
            jpegWithoutRestarts += jpegWithRestarts[at];
    }
    for (const std::string& bytes : {longerStream, loopingStream, pdfObjectMissing, gifBadBlock, zipPackedPastDirectory,
                                     jpegCutWithRestarts, jpegCut, progressiveCut, jpegWithoutRestarts})
        EXPECT_FALSE(markscan::ReadsWhole(bytes));
}

TEST(FileWhole, KindsWhoseEndCannotBeToldNeverReadWhole)
{
    for (const std::string& bytes : {std::string("plain text paper\n"), std::string(), std::string("%PDF"),
                                    std::string("\x89PNG\r\n\x1A\n", 8), std::string("PK\x05\x06", 4) + std::string(18, '\0')})
        EXPECT_FALSE(markscan::ReadsWhole(bytes)) << bytes;
}

// A compound document of about 7 MB whose 27,000 directory entries all name one chain
// of 6,800 sectors, and one of the same size with 40 streams of their own.
struct SharedAndOwnChains {
    std::string shared;
    std::string own;
};
SharedAndOwnChains CompoundsOfOneSize()
{
    constexpr std::size_t kSector = 512;
    std::vector<paperfiles::CompoundStream> streams{{"Chain", Filler(6800 * kSector, 9)}};
    for (int i = 1; i < 27000; ++i)
        streams.push_back({"Entry" + std::to_string(i), "", 0});
    SharedAndOwnChains files{paperfiles::Compound(streams), {}};
    // The same sectors after the header and allocation table, 11 of them the directory.
    const std::size_t tableSectors = static_cast<unsigned char>(files.shared[0x2C]);  // fewer than 109
    const std::size_t data = files.shared.size() / kSector - 1 - tableSectors - 11;
    streams.clear();
    for (std::size_t i = 0; i < 40; ++i) {
        const std::size_t sectors = i < 39 ? data / 40 : data - 39 * (data / 40);
        streams.push_back({"Stream" + std::to_string(i), Filler(sectors * kSector, static_cast<int>(i))});
    }
    files.own = paperfiles::Compound(streams);
    return files;
}

// A PDF of `entries` cross-reference entries that all name one object behind a run of
// `blank` spaces: no reader may read that run once per entry.
std::string PdfOfEntriesBehindOneBlank(std::size_t entries, std::size_t blank)
{
    std::string pdf = "%PDF-1.4\n";
    const std::string at = std::to_string(pdf.size());
    pdf += std::string(blank, ' ') + "1 0 obj\n<< /Type /Catalog >>\nendobj\n";
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(entries + 1) + "\n0000000000 65535 f\r\n";
    for (std::size_t i = 0; i < entries; ++i)
        pdf += std::string(10 - at.size(), '0') + at + " 00000 n\r\n";
    return pdf + "trailer\n<< /Size " + std::to_string(entries + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
}

// The check's time grows with the file's size only, whatever its structure names many
// times: each file is checked in a few times the time of a plain file of its size and
// kind. A compound document's 27,000 entries all naming one chain (each sector is
// followed once), a PDF's 4,000 entries all naming one object behind 256 KiB of spaces.
TEST(FileWhole, TheCheckTakesTimeThatGrowsWithTheFileSizeOnly)
{
    const SharedAndOwnChains compounds = CompoundsOfOneSize();
    const std::string pdf = PdfOfEntriesBehindOneBlank(4000, 256 << 10);
    struct Case {
        const char* kind;
        const std::string& bytes;
        bool whole;
        std::string plain;
    } cases[] = {
        {"compound document", compounds.shared, true, compounds.own},
        {"PDF", pdf, false, paperfiles::WholePdf(pdf.size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_EQ(c.bytes.size(), c.plain.size());
        const auto timed = [](const std::string& bytes, bool whole) {
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(markscan::ReadsWhole(bytes), whole);
            return std::chrono::steady_clock::now() - start;
        };
        // The shortest of a few runs each, taken in turn, so that a busy machine's pauses
        // do not count; a few milliseconds more for the clock and the scheduler.
        auto named = std::chrono::steady_clock::duration::max();
        auto plain = named;
        for (int run = 0; run < 5; ++run) {
            plain = std::min(plain, timed(c.plain, true));
            named = std::min(named, timed(c.bytes, c.whole));
        }
        EXPECT_LT(named, 10 * plain + std::chrono::milliseconds(5))
            << std::chrono::duration<double, std::milli>(named).count() << " ms against "
            << std::chrono::duration<double, std::milli>(plain).count() << " ms";
    }
}

// A transfer's deadline ends the check: it is asked before the check starts and again
// at least once per MiB of the file read and checked, and the check gives up with
// false as soon as it says passed, wherever that falls.
TEST(FileWhole, TheCheckEndsOnceItsDeadlinePassed)
{
    const std::string bytes = CompoundsOfOneSize().shared;
    TestFolder folder;
    const std::filesystem::path file = folder / "paper.hwp";
    TestFolder::Write(file, bytes);
    int asked = 0;
    const auto count = [&asked] {
        ++asked;
        return false;
    };
    ASSERT_TRUE(markscan::FileReadsWhole(file, count));
    const int readAndChecked = asked;
    asked = 0;
    ASSERT_TRUE(markscan::ReadsWhole(bytes, count));
    const int checked = asked;
    EXPECT_GE(checked, static_cast<int>(bytes.size() >> 20)) << "asked while the structure is checked";
    EXPECT_GE(readAndChecked, checked + static_cast<int>(bytes.size() >> 20)) << "asked while the file is read";

    const int readOnly = readAndChecked - checked;
    for (const int passesAt : {1, 2, readOnly / 2, readOnly + 1, readAndChecked - 1, readAndChecked}) {
        SCOPED_TRACE(passesAt);
        asked = 0;
        EXPECT_FALSE(markscan::FileReadsWhole(file, [&] { return ++asked >= passesAt; }));
        EXPECT_EQ(asked, passesAt) << "the check goes on after its deadline";
    }
    const markscan::Deadline passed(std::chrono::milliseconds(0));
    EXPECT_FALSE(markscan::FileReadsWhole(file, [&] { return passed.Passed(); }));
    EXPECT_FALSE(markscan::ReadsWhole(bytes, [&] { return passed.Passed(); }));
}

}  // namespace
