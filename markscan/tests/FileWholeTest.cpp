// Whether a downloaded paper reads whole by its own structure: each kind whole, and the
// same file cut at many points (every sector and 64 KiB boundary, right after every
// byte that could pass for an end mark), which must never pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <sys/stat.h>

#include "markscan/FileWhole.h"
#include "markscan/TransferDeadline.h"
#include "markscan/tests/PaperFiles.h"
#include "testing/HeapInUse.h"
#include "testing/RunCommand.h"
#include "testing/TestFolder.h"

namespace {

using paperfiles::JpegSegment;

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

// A JPEG made by the system's JPEG library, as a scanner's or a camera's software
// writes one: a page of soft shading with lines of dark strokes on it, like a printed
// exam page (or white paper, written on in its upper half or blank), in colour (4:2:0)
// or grey, sequential or progressive (the library's own script: 10 scans for colour, 6
// for grey, first and refining scans of the DC and AC coefficients; or `script`), with
// a restart marker after every `restartInterval` units (0: none).
enum class Paper { kShaded, kHalfWritten, kBlank };
struct LibJpegPicture {
    unsigned width;
    unsigned height;
    bool colour;
    bool progressive;
    unsigned restartInterval;
    Paper paper = Paper::kShaded;
    std::vector<jpeg_scan_info> script = {};
};
std::string LibJpeg(const LibJpegPicture& picture)
{
    jpeg_compress_struct compress{};
    jpeg_error_mgr errors{};
    compress.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compress);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&compress, &out, &outSize);
    const int components = picture.colour ? 3 : 1;
    compress.image_width = picture.width;
    compress.image_height = picture.height;
    compress.input_components = components;
    compress.in_color_space = picture.colour ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, 85, TRUE);
    if (picture.progressive)
        jpeg_simple_progression(&compress);
    if (!picture.script.empty()) {
        compress.scan_info = picture.script.data();
        compress.num_scans = static_cast<int>(picture.script.size());
    }
    compress.restart_interval = picture.restartInterval;
    jpeg_start_compress(&compress, TRUE);
    std::vector<JSAMPLE> row(std::size_t{picture.width} * components);
    while (compress.next_scanline < picture.height) {
        const unsigned y = compress.next_scanline;
        const bool written = picture.paper == Paper::kShaded ||
                             (picture.paper == Paper::kHalfWritten && y < picture.height / 2);
        if (!written)
            std::fill(row.begin(), row.end(), JSAMPLE{255});
        for (unsigned x = 0; written && x < picture.width; ++x) {
            // Lines of strokes 12 rows high, one every 40 rows: a stroke is 4 pixels
            // wide, some with a gap in the middle row.
            std::uint32_t stroke = (y / 40 * 1000 + x / 4) * 2654435761u;
            stroke ^= stroke >> 15;
            const bool ink = y % 40 >= 22 && y % 40 < 34 && stroke % 16 < 5 && !(y % 40 == 28 && (stroke & 64));
            for (int c = 0; c < components; ++c) {
                const int shade = picture.paper != Paper::kShaded
                                      ? 255
                                      : 200 + static_cast<int>(x * (3 + c) / 50 + y / (9 + c)) % 40;
                row[std::size_t{x} * components + c] = static_cast<JSAMPLE>(ink ? 30 + 20 * c : shade);
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&compress, rows, 1);
    }
    jpeg_finish_compress(&compress);
    std::string bytes(reinterpret_cast<const char*>(out), outSize);
    jpeg_destroy_compress(&compress);
    std::free(out);
    return bytes;
}

// Where a JPEG's scans start (their FF DA markers): its coded data stuffs every FF byte.
std::vector<std::size_t> ScanStarts(const std::string& jpeg)
{
    std::vector<std::size_t> starts;
    for (std::size_t at = jpeg.find("\xFF\xDA"); at != std::string::npos; at = jpeg.find("\xFF\xDA", at + 2))
        starts.push_back(at);
    return starts;
}

// Where the JPEG segment whose marker is at `at` ends: for a scan, where its coded data
// starts.
std::size_t SegmentEnd(const std::string& jpeg, std::size_t at) { return at + 2 + paperfiles::Be16Of(jpeg, at + 2); }

// The same JPEG without its scan number `index`: its header and coded data.
std::string WithoutScan(const std::string& jpeg, std::size_t index)
{
    const std::size_t start = ScanStarts(jpeg)[index];
    std::size_t end = SegmentEnd(jpeg, start);
    while (jpeg[end] != '\xFF' || jpeg[end + 1] == '\0' || (jpeg[end + 1] >= '\xD0' && jpeg[end + 1] <= '\xD7'))
        ++end;
    return jpeg.substr(0, start) + jpeg.substr(end);
}

// The start of a progressive grey JPEG of `width` x `height` pixels made by hand: its
// frame, and tables of one code each ("0"): for the DC coefficients a difference of
// size 0, for the AC coefficients an end of band that names a run of 2^14 blocks and
// 14 bits more.
std::string RunsOfBlocksJpegStart(std::uint16_t width, std::uint16_t height)
{
    const auto be16 = [](std::uint16_t v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v)}; };
    const std::string oneCode = std::string("\x01", 1) + std::string(15, '\0');
    return std::string("\xFF\xD8", 2) +
           JpegSegment(0xC2, "\x08" + be16(height) + be16(width) + std::string("\x01\x01\x11\x00", 4)) +
           JpegSegment(0xC4, std::string("\x00", 1) + oneCode + std::string("\x00", 1)) +
           JpegSegment(0xC4, "\x10" + oneCode + "\xE0");
}

// A progressive grey JPEG of 64 x 8 pixels (8 blocks) made by hand, with a restart
// marker every 2 blocks: a DC scan of a bit per block, and an AC scan whose data
// names, in each interval, a run of 32,767 blocks with nothing in their band, though
// the interval ends after 2: a decoder ends the run with the interval and reads the
// next interval's run after the marker.
std::string RunsPastRestartsJpeg()
{
    std::string jpeg = RunsOfBlocksJpegStart(64, 8) + JpegSegment(0xDD, std::string("\x00\x02", 2));
    const auto scan = [&](const std::string& header, const std::string& interval) {
        jpeg += JpegSegment(0xDA, header);
        for (int i = 0; i < 4; ++i)
            jpeg += (i > 0 ? std::string{'\xFF', static_cast<char>(0xD0 + i - 1)} : std::string()) + interval;
    };
    scan(std::string("\x01\x01\x00\x00\x00\x00", 6), "\x3F");                     // 0 0, padding
    scan(std::string("\x01\x01\x00\x01\x3F\x00", 6), std::string("\x7F\xFF\x00", 3));  // 0, 14 ones, padding
    return jpeg + "\xFF\xD9";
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
        {"progressive JPEG with restart markers", LibJpeg({67, 45, true, true, 2})},
        {"progressive JPEG whose runs of blocks end with their restart intervals", RunsPastRestartsJpeg()},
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
        const std::size_t data = SegmentEnd(jpeg, scan);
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
    // All its bytes there, but its only scan codes the first bits of the DC coefficients.
    const std::string progressiveDcOnly = paperfiles::CodedJpeg(67, 45, {{2, 2}, {1, 1}, {1, 1}}, 2, true);
    // A whole progressive picture and then a scan that no decoder reads: of coefficients
    // 1 to 64, one past the last.
    std::string progressiveBadScan = LibJpeg({67, 45, true, true, 0});
    const std::size_t lastScan = ScanStarts(progressiveBadScan).back();
    std::string badScan = progressiveBadScan.substr(lastScan, progressiveBadScan.size() - 2 - lastScan);
    badScan[4 + 1 + 2 * 1 + 1] = '\x40';  // Se, after the count and one component
    ASSERT_EQ(badScan[4], '\x01');
    progressiveBadScan.insert(progressiveBadScan.size() - 2, badScan);
    for (const std::string& bytes : {longerStream, loopingStream, pdfObjectMissing, gifBadBlock, zipPackedPastDirectory,
                                     jpegCutWithRestarts, jpegCut, progressiveCut, jpegWithoutRestarts,
                                     progressiveDcOnly, progressiveBadScan})
        EXPECT_FALSE(markscan::ReadsWhole(bytes));
}

// A JPEG cut short, with an end mark put after the cut as some servers and proxies
// do, reads whole nowhere: not in a scan's coded data (each scan is read unit by unit,
// a progressive refinement with the correction bits of the coefficients that earlier
// scans made non-zero), and not between scans (a progressive picture's scans must
// have coded every coefficient of every component to its last bit), nor before them
// (a frame must come, and a scan of each of its components). The pictures are cut at
// 120 even steps, at 40 in the last scan, at the start of each segment before the
// first scan, at each scan's start and at the start of each scan's coded data.
TEST(FileWhole, JpegsCutAnywhereWithAnEndMarkAfterTheCutNeverReadWhole)
{
    struct Case {
        const char* kind;
        std::string bytes;
        std::size_t scans;
        bool restarts;
    } cases[] = {
        {"progressive colour 1200 x 900", LibJpeg({1200, 900, true, true, 0}), 10, false},
        {"progressive grey 600 x 450", LibJpeg({600, 450, false, true, 0}), 6, false},
        {"progressive colour 203 x 141 with restart markers", LibJpeg({203, 141, true, true, 7}), 10, true},
        {"sequential colour 600 x 450", LibJpeg({600, 450, true, false, 0}), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::vector<std::size_t> scans = ScanStarts(c.bytes);
        ASSERT_EQ(scans.size(), c.scans);
        ASSERT_EQ(c.bytes.find("\xFF\xDD") != std::string::npos, c.restarts) << "a restart interval";
        EXPECT_TRUE(markscan::ReadsWhole(c.bytes));
        const std::size_t end = c.bytes.size() - 2;  // the end mark
        std::vector<std::size_t> cuts;
        for (std::size_t i = 1; i < 120; ++i)
            cuts.push_back(end * i / 120);
        for (std::size_t i = 0; i < 40; ++i)
            cuts.push_back(scans.back() + (end - scans.back()) * i / 40);
        for (std::size_t segment = 2; segment < scans.front(); segment = SegmentEnd(c.bytes, segment))
            cuts.push_back(segment);
        for (const std::size_t scan : scans) {
            cuts.push_back(scan);
            cuts.push_back(SegmentEnd(c.bytes, scan));
        }
        cuts.push_back(end - 1);
        std::vector<std::size_t> passed;
        for (const std::size_t cut : cuts) {
            if (markscan::ReadsWhole(c.bytes.substr(0, cut) + "\xFF\xD9"))
                passed.push_back(cut);
        }
        EXPECT_EQ(passed, std::vector<std::size_t>{}) << "cuts that passed for whole, of " << c.bytes.size();
    }
}

// A progressive JPEG without one of its scans, all the others there, is not whole: its
// coefficients are not all coded to their last bit, or a later scan does not read as
// it would after the missing one.
TEST(FileWhole, ProgressiveJpegsWithoutOneOfTheirScansAreNotWhole)
{
    for (const bool colour : {true, false}) {
        const std::string jpeg = LibJpeg({240, 160, colour, true, 0});
        const std::size_t scans = ScanStarts(jpeg).size();
        ASSERT_EQ(scans, colour ? 10u : 6u);
        for (std::size_t missing = 0; missing < scans; ++missing)
            EXPECT_FALSE(markscan::ReadsWhole(WithoutScan(jpeg, missing))) << "scan " << missing << " of " << scans;
    }
}

// A script of progressive scans as a writer may choose one: the DC coefficients of
// all components in one scan, then each component's AC coefficients in `bands`, first
// down to bit `fromBit`, then refined bit by bit.
std::vector<jpeg_scan_info> BitByBitScript(bool colour, int fromBit, const std::vector<std::pair<int, int>>& bands)
{
    std::vector<jpeg_scan_info> script{colour ? jpeg_scan_info{3, {0, 1, 2, 0}, 0, 0, 0, 0}
                                              : jpeg_scan_info{1, {0}, 0, 0, 0, 0}};
    for (int component = 0; component < (colour ? 3 : 1); ++component) {
        for (int bit = fromBit; bit >= 0; --bit)
            for (const auto& [first, last] : bands)
                script.push_back({1, {component}, first, last, bit == fromBit ? 0 : bit + 1, bit});
    }
    return script;
}

// Scanned pages of A4 at 300 dpi (2480 x 3508 pixels, 136,000 blocks of grey), in grey
// and in colour, half written by the library's own script, and blank by it and by
// scripts that refine the AC coefficients bit by bit: from bit 3, from bit 10 (the
// most the library allows for 8-bit samples), and from bit 10 in two bands. A blank
// page's scans pass each of its blocks up to 21 times in a bit or two of coded data
// per block. Each page reads whole; cut in its last scan, with an end mark after the
// cut, it does not.
TEST(FileWhole, LargeScannedPagesReadWholeWhateverTheirScanScript)
{
    for (const bool colour : {false, true}) {
        const struct {
            const char* kind;
            Paper paper;
            std::vector<jpeg_scan_info> script;
        } cases[] = {
            {"half written", Paper::kHalfWritten, {}},
            {"blank", Paper::kBlank, {}},
            {"blank, from bit 3", Paper::kBlank, BitByBitScript(colour, 3, {{1, 63}})},
            {"blank, from bit 10", Paper::kBlank, BitByBitScript(colour, 10, {{1, 63}})},
            {"blank, from bit 10 in two bands", Paper::kBlank, BitByBitScript(colour, 10, {{1, 5}, {6, 63}})},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(colour ? "colour, " : "grey, ") + c.kind);
            const std::string jpeg = LibJpeg({2480, 3508, colour, true, 0, c.paper, c.script});
            EXPECT_TRUE(markscan::ReadsWhole(jpeg)) << jpeg.size() << " bytes";
            const std::size_t lastScan = ScanStarts(jpeg).back();
            const std::size_t data = SegmentEnd(jpeg, lastScan);
            EXPECT_FALSE(markscan::ReadsWhole(jpeg.substr(0, data + (jpeg.size() - 2 - data) / 2) + "\xFF\xD9"));
        }
    }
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

// What a progressive scan codes: coefficients `first` to `last`, from bit `high` (0: a
// first scan) down to bit `low`.
struct ProgressiveBand {
    unsigned first;
    unsigned last;
    unsigned high;
    unsigned low;
};

// The bits of `bits` ('0' and '1', padded with ones) as coded data, each 0xFF stuffed.
std::string CodedBits(std::string bits)
{
    bits.resize((bits.size() + 7) / 8 * 8, '1');
    std::string data;
    for (std::size_t at = 0; at < bits.size(); at += 8) {
        const char byte = static_cast<char>(std::stoi(bits.substr(at, 8), nullptr, 2));
        data += byte;
        if (byte == '\xFF')
            data += '\0';
    }
    return data;
}

// `jpeg` with application segments of filler after its start, `padding` bytes in all
// (none, or at least 4).
std::string Padded(const std::string& jpeg, std::size_t padding)
{
    std::string segments;
    for (std::size_t left = padding; left > 0;) {
        std::size_t now = std::min<std::size_t>(left, 65000);
        if (left - now > 0 && left - now < 4)
            now -= 4;  // what is left makes a segment of its own
        segments += JpegSegment(0xE2, Filler(now - 4, static_cast<int>(left)));
        left -= now;
    }
    return jpeg.substr(0, 2) + segments + jpeg.substr(2);
}

// A progressive JPEG of `side` x `side` grey pixels made by hand whose `scans` code
// nothing but zeros: a DC scan a bit per block, an AC scan `runs` runs of 32,767 blocks
// with nothing in their band (15 bits each; by default as many as the frame's blocks
// take). `padding` bytes of application segments come first.
std::string RunsOfBlocksJpeg(std::uint16_t side, const std::vector<ProgressiveBand>& scans, std::size_t padding = 0,
                             std::size_t runs = 0)
{
    std::string jpeg = RunsOfBlocksJpegStart(side, side);
    const std::uint64_t blocks = std::uint64_t{(side + 7u) / 8} * ((side + 7u) / 8);
    std::string runBits;
    for (std::size_t run = 0; runs > 0 ? run < runs : run * 32767 < blocks; ++run)
        runBits += "0" + std::string(14, '1');
    const std::string runData = CodedBits(runBits);
    const std::string dcData(static_cast<std::size_t>((blocks + 7) / 8), '\0');
    for (const ProgressiveBand& scan : scans) {
        jpeg += JpegSegment(0xDA, std::string("\x01\x01\x00", 3) + static_cast<char>(scan.first) +
                                      static_cast<char>(scan.last) + static_cast<char>(scan.high << 4 | scan.low));
        jpeg += scan.first == 0 ? dcData : runData;
    }
    return Padded(jpeg + "\xFF\xD9", padding);
}

// The same with application segments that make it `size` bytes long.
std::string RunsOfBlocksJpegOfSize(std::uint16_t side, const std::vector<ProgressiveBand>& scans, std::size_t size)
{
    const std::size_t bare = RunsOfBlocksJpeg(side, scans).size();
    if (size < bare + 4) {
        ADD_FAILURE() << "the scans take " << bare << " bytes, more than " << size;
        return {};
    }
    return RunsOfBlocksJpeg(side, scans, size - bare);
}

// Progressive JPEGs of `size` bytes, each with a DC scan of a bit per block, whose
// scans pass the blocks of their frame again and again in a few bytes each, in runs
// of 32,767 blocks with nothing in their band: an AC refinement of one bit again and
// again (32,761 blocks, a run each); a scan of each coefficient on its own, bit by bit
// from bit 10, each coding what the scans before it left (65,536 blocks); and an AC
// first scan again and again (32,761 blocks).
struct ScansOverAndOver {
    std::string oneBit;
    std::string eachCoefficient;
    std::string firstScans;
};
ScansOverAndOver ScansOverAndOverJpegs(std::size_t size)
{
    const std::vector<ProgressiveBand> dc{{0, 0, 0, 0}};
    // The scans, then `again` as often as it fits.
    const auto filled = [&](std::uint16_t side, std::vector<ProgressiveBand> scans, const ProgressiveBand& again) {
        const std::size_t bare = RunsOfBlocksJpeg(side, scans).size();
        const std::size_t each = RunsOfBlocksJpeg(side, {again}).size() - RunsOfBlocksJpeg(side, {}).size();
        scans.insert(scans.end(), (size - std::min(size, bare + 4)) / each, again);
        return RunsOfBlocksJpegOfSize(side, scans, size);
    };
    std::vector<ProgressiveBand> eachCoefficient = dc;
    for (unsigned k = 1; k < 64; ++k)
        eachCoefficient.push_back({k, k, 0, 10});
    for (unsigned bit = 10; bit > 0; --bit)
        for (unsigned k = 1; k < 64; ++k)
            eachCoefficient.push_back({k, k, bit, bit - 1});
    return {filled(1448, {dc[0], {1, 63, 0, 1}}, {1, 63, 1, 0}), RunsOfBlocksJpegOfSize(2048, eachCoefficient, size),
            filled(1448, dc, {1, 63, 0, 0})};
}

// The check's work grows with the file's size only, whatever its structure names many
// times: a compound document's 27,000 entries all naming one chain (each sector is
// followed once), a PDF's 4,000 entries all naming one object behind 256 KiB of spaces,
// progressive JPEGs whose scans pass their blocks over and over (those that pass them
// more often than a writer's scans would are not whole), each of the size of a page of
// A5 scanned at 100 dpi, are checked in at most a few hundred steps a byte, as the
// plain file of the same size and kind. The work is what the check counts between two
// askings of its stop check (one each 256 KiB of bytes read, blocks passed or sectors
// followed), so a busy machine cannot change it; how long a step takes is the papers'
// benchmark's to say.
TEST(FileWhole, TheCheckTakesWorkThatGrowsWithTheFileSizeOnly)
{
    const SharedAndOwnChains compounds = CompoundsOfOneSize();
    const std::string pdf = PdfOfEntriesBehindOneBlank(4000, 256 << 10);
    const std::string page = LibJpeg({583, 827, false, true, 0});
    const ScansOverAndOver jpegs = ScansOverAndOverJpegs(page.size());
    struct Case {
        const char* kind;
        const std::string& bytes;
        bool whole;
        std::string plain;
    } cases[] = {
        {"compound document", compounds.shared, true, compounds.own},
        {"PDF", pdf, false, paperfiles::WholePdf(pdf.size())},
        {"progressive JPEG refining one bit again and again", jpegs.oneBit, false, page},
        {"progressive JPEG refining each coefficient on its own", jpegs.eachCoefficient, false, page},
        {"progressive JPEG of first scans again and again", jpegs.firstScans, true, page},
    };
    const auto asked = [](const std::string& bytes, bool whole) {
        int count = 0;
        EXPECT_EQ(markscan::ReadsWhole(bytes, [&count] {
                      ++count;
                      return false;
                  }),
                  whole);
        return count;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_EQ(c.bytes.size(), c.plain.size());
        // A writer's progressive scans pass each block up to 21 times, and a block is
        // coded in a byte at most; 300 steps a byte leave room for those and no more.
        const double bound = 300.0 * static_cast<double>(c.bytes.size()) / (256 << 10) + 2;
        const int plain = asked(c.plain, true);
        const int named = asked(c.bytes, c.whole);
        EXPECT_LE(plain, bound) << "the plain file";
        EXPECT_LE(named, bound) << named << " askings against " << plain << " of the plain file";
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

// A page is read only from a regular file: a FIFO or a folder at its name is refused at
// once, never waited on.
TEST(FileWhole, AFileThatIsNoRegularFileIsRefusedAtOnce)
{
    TestFolder folder;
    const std::filesystem::path fifo = folder / "page.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(markscan::FileReadsWhole(fifo));
    std::filesystem::create_directory(folder / "pages.jpg");
    EXPECT_FALSE(markscan::FileReadsWhole(folder / "pages.jpg"));
    EXPECT_FALSE(markscan::FileReadsWhole(folder / "none.jpg"));
}

// A frame of more blocks than its file has bits (16,000 x 16,000 pixels: 4 million
// blocks, in 300 bytes) cannot be all there; one of 65,535 x 65,535 pixels (67 million
// blocks) in a file of 9 MB could, but is larger than any picture the board shows.
// Neither is followed block by block: the check holds no memory for the blocks
// whenever it asks its stop check, and says not whole.
TEST(FileWhole, AProgressiveFrameOfMoreBlocksThanCanBeThereOrBeShownTakesNoMemoryForThem)
{
    struct Case {
        std::uint16_t side;
        std::size_t padding;
    } cases[] = {{16000, 0}, {65535, std::size_t{9} << 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        const std::string jpeg = RunsOfBlocksJpeg(c.side, {{1, 63, 1, 0}}, c.padding, 9);
        const std::size_t before = HeapInUse();
        std::size_t most = 0;
        EXPECT_FALSE(markscan::ReadsWhole(jpeg, [&] {
            most = std::max(most, HeapInUse() - std::min(HeapInUse(), before));
            return false;
        }));
        EXPECT_LT(most, std::size_t{8} << 20);
    }
}

// The walk through a progressive picture's scans asks the stop check as the rest of
// the check does, counting each block it passes, and gives up once it says passed:
// 12 scans that each pass the 250,000 blocks of a 4000 x 4000 grey picture in 8 runs,
// 3 million blocks in all in 40 KB, ask it at least once per 256 Ki blocks.
TEST(FileWhole, TheCheckOfAProgressiveJpegEndsOnceItsDeadlinePassed)
{
    const std::string jpeg = RunsOfBlocksJpeg(4000, std::vector<ProgressiveBand>(12, {1, 63, 1, 0}), 40000);
    int asked = 0;
    EXPECT_FALSE(markscan::ReadsWhole(jpeg, [&asked] {
        ++asked;
        return false;
    }));  // a refinement without the scans it refines
    const int all = asked;
    EXPECT_GE(all, 3000000 >> 18) << "asked while the blocks are passed";
    for (const int passesAt : {1, 2, all / 2, all}) {
        SCOPED_TRACE(passesAt);
        asked = 0;
        EXPECT_FALSE(markscan::ReadsWhole(jpeg, [&] { return ++asked >= passesAt; }));
        EXPECT_EQ(asked, passesAt);
    }
}

// ZIP containers as Python's zipfile writes them: with 65,535 entries the end record
// holds the count at its largest value and no ZIP64 record follows the directory; with
// 65,536 a ZIP64 end record and its locator come before the end record. Both read
// whole, and neither cut short.
TEST(FileWhole, ZipsOfManyEntriesReadWholeWithOrWithoutAZip64Record)
{
    TestFolder folder;
    for (const int entries : {65535, 65536}) {
        SCOPED_TRACE(entries);
        const std::filesystem::path file = folder / ("paper-" + std::to_string(entries) + ".docx");
        int status = -1;
        const std::string output = RunCommand(
            "/usr/bin/python3 -c 'import sys, zipfile\n"
            "with zipfile.ZipFile(sys.argv[1], \"w\") as z:\n"
            "    for i in range(int(sys.argv[2])): z.writestr(\"word/part%05d.xml\" % i, \"<p>%d</p>\" % i)' " +
                file.string() + " " + std::to_string(entries) + " 2>&1",
            status);
        ASSERT_EQ(status, 0) << output;
        const std::string zip = TestFolder::Read(file);
        const std::size_t end = zip.size() - 22;
        ASSERT_EQ(zip.substr(end, 4), "PK\x05\x06");
        EXPECT_EQ(zip.substr(end + 10, 2), "\xFF\xFF") << "the count at its largest value";
        EXPECT_EQ(zip.substr(end - 20, 4) == "PK\x06\x07", entries > 0xFFFF) << "a ZIP64 locator";
        EXPECT_TRUE(markscan::ReadsWhole(zip));
        std::vector<std::size_t> passed;
        for (std::size_t i = 1; i < 40; ++i) {
            const std::size_t cut = zip.size() * i / 40;
            if (markscan::ReadsWhole(zip.substr(0, cut)))
                passed.push_back(cut);
        }
        for (const std::size_t cut : {end, end + 21, end - 20, end - 1}) {
            if (markscan::ReadsWhole(zip.substr(0, cut)))
                passed.push_back(cut);
        }
        EXPECT_EQ(passed, std::vector<std::size_t>{}) << "cuts that passed for whole, of " << zip.size();
    }
}

}  // namespace
