#pragma once
// Exam papers for tests, made byte by byte: a whole PDF of a given size, a whole PNG of
// a picture too large to decode, an animated GIF, a JPEG with a thumbnail, a compound
// document and a ZIP container.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace paperfiles {

inline std::string Le16(std::uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
inline std::string Le32(std::uint32_t v)
{
    return Le16(static_cast<std::uint16_t>(v)) + Le16(static_cast<std::uint16_t>(v >> 16));
}

// A whole PDF paper of `size` bytes (at least 400): a header, a comment filling it up,
// one empty page with its cross-reference table, and the end mark.
inline std::string WholePdf(std::size_t size)
{
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
    };
    const auto build = [&](std::size_t filler) {
        std::string pdf = "%PDF-1.4\n%" + std::string(filler, 'x') + "\n";
        std::vector<std::size_t> offsets;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            offsets.push_back(pdf.size());
            pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
        }
        const std::size_t xref = pdf.size();
        pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f\r\n";
        for (const std::size_t offset : offsets) {
            const std::string digits = std::to_string(offset);
            pdf += std::string(10 - digits.size(), '0') + digits + " 00000 n\r\n";
        }
        pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
               std::to_string(xref) + "\n%%EOF\n";
        return pdf;
    };
    const std::size_t bare = build(0).size();
    std::string pdf = build(size > bare ? size - bare : 0);
    // The offsets may have grown by a digit.
    return pdf.size() == size ? pdf : build(size > bare ? size - bare - (pdf.size() - size) : 0);
}

inline std::uint32_t Crc32(std::string_view bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The big-endian 16-bit number at `at`.
inline std::size_t Be16Of(std::string_view bytes, std::size_t at)
{
    return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at])) << 8 | static_cast<unsigned char>(bytes[at + 1]);
}

inline std::string Be32(std::uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

inline std::string PngChunk(const std::string& type, const std::string& data)
{
    return Be32(static_cast<std::uint32_t>(data.size())) + type + data + Be32(Crc32(type + data));
}

// A whole PNG file of a grey picture `side` pixels square, with one stored block of
// image data: far too little for a large picture, whose pixels would take gigabytes
// anyway (60000 x 60000).
inline std::string HugePng(std::uint32_t side)
{
    const std::string header = Be32(side) + Be32(side) + std::string("\x08\x00\x00\x00\x00", 5);
    const std::string data("\x78\x01\x01\x01\x00\xFE\xFF\x00\x00\x01\x00\x01", 12);
    return std::string("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", data) +
           PngChunk("IEND", "");
}

// An animated GIF of `frames` pictures, each 64 x 48 pixels in grey, with a comment,
// many ';' bytes (the trailer's value) in its colour table, comment and picture data.
inline std::string Gif(int frames)
{
    constexpr int kWidth = 64;
    constexpr int kHeight = 48;
    std::string gif = "GIF89a" + Le16(kWidth) + Le16(kHeight) + std::string("\xF7\x00\x00", 3);
    for (int i = 0; i < 256; ++i)
        gif += std::string(3, static_cast<char>(i));
    gif += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    gif += std::string("\x21\xFE\x0Cpaper; cut;;\x00", 16);
    for (int frame = 0; frame < frames; ++frame) {
        gif += std::string("\x21\xF9\x04\x04\x0A\x00\x00\x00", 8);
        gif += std::string("\x2C", 1) + Le16(0) + Le16(0) + Le16(kWidth) + Le16(kHeight) + std::string("\x00\x08", 2);
        // 9-bit codes, a clear code before each run of 254 pixels so that they stay 9 bits.
        std::string data;
        std::uint32_t bits = 0;
        int count = 0;
        const auto put = [&](std::uint32_t code) {
            bits |= code << count;
            count += 9;
            while (count >= 8) {
                data += static_cast<char>(bits & 0xFF);
                bits >>= 8;
                count -= 8;
            }
        };
        for (int pixel = 0; pixel < kWidth * kHeight; ++pixel) {
            if (pixel % 254 == 0)
                put(256);
            put(pixel % 7 == 0 ? 0x3B : static_cast<std::uint32_t>((pixel * 5 + frame * 40) & 0xFF));
        }
        put(257);
        if (count > 0)
            data += static_cast<char>(bits & 0xFF);
        for (std::size_t at = 0; at < data.size(); at += 255) {
            const std::string block = data.substr(at, 255);
            gif += static_cast<char>(block.size()) + block;
        }
        gif += '\0';
    }
    return gif + ";";
}

// A JPEG segment: its marker, its length and `body`.
inline std::string JpegSegment(unsigned char marker, const std::string& body)
{
    const std::uint16_t length = static_cast<std::uint16_t>(body.size() + 2);
    return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8), static_cast<char>(length)} +
           body;
}

// A JPEG's structure around coded data that is no real picture: an EXIF segment
// holding a thumbnail (with its own end mark), tables, a frame, and a scan whose data
// holds stuffed bytes and restart markers, then the end mark.
inline std::string JpegWithThumbnail()
{
    const std::string thumbnail = std::string("\xFF\xD8", 2) + JpegSegment(0xDB, std::string(65, '\x01')) +
                                  JpegSegment(0xDA, std::string(10, '\x02')) + std::string(300, 't') + "\xFF\xD9";
    std::string scan;
    for (int i = 0; i < 40; ++i)
        scan += std::string(97, static_cast<char>('A' + i % 20)) + std::string("\xFF\x00", 2) +
                std::string{'\xFF', static_cast<char>(0xD0 + i % 8)};
    return std::string("\xFF\xD8", 2) + JpegSegment(0xE1, std::string("Exif\0\0", 6) + thumbnail) +
           JpegSegment(0xDB, std::string(65, '\x01')) + JpegSegment(0xC0, std::string(15, '\x03')) +
           JpegSegment(0xDA, std::string(10, '\x02')) + scan + "\xFF\xD9";
}

// A baseline JPEG of `width` x `height` pixels whose components are sampled as given
// (horizontal, vertical), with coded data a decoder reads block by block: each block a
// DC difference and a few AC values coded by small Huffman tables, made so that the
// data holds 0xFF bytes (stuffed) and, with an interval, restart markers. A progressive
// one holds the first scan only: the DC differences.
struct JpegSampling {
    unsigned h;
    unsigned v;
};
inline std::string CodedJpeg(unsigned width, unsigned height, const std::vector<JpegSampling>& sampling,
                             unsigned restartInterval, bool progressive = false)
{
    const auto be16 = [](unsigned v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v)}; };
    // Both tables: three codes of 2 bits (00, 01, 10) and one of 3 (110).
    const std::string counts = std::string("\x00\x03\x01", 3) + std::string(13, '\0');
    const std::string dcSymbols("\x00\x01\x02\x03", 4);  // difference sizes
    const std::string acSymbols("\x00\x01\x11\xF0", 4);  // end of block, size 1, run 1 size 1, 16 zeros
    unsigned hMax = 1, vMax = 1;
    std::string frame = std::string("\x08", 1) + be16(height) + be16(width) + static_cast<char>(sampling.size());
    std::string scanHeader(1, static_cast<char>(sampling.size()));
    for (std::size_t i = 0; i < sampling.size(); ++i) {
        hMax = std::max(hMax, sampling[i].h);
        vMax = std::max(vMax, sampling[i].v);
        frame += std::string{static_cast<char>(i + 1), static_cast<char>(sampling[i].h << 4 | sampling[i].v), '\0'};
        scanHeader += std::string{static_cast<char>(i + 1), '\0'};
    }
    scanHeader += std::string{'\0', progressive ? '\0' : '\x3F', '\0'};  // the coefficients it holds
    std::string jpeg = std::string("\xFF\xD8", 2) + JpegSegment(0xDB, std::string(65, '\x01')) +
                       JpegSegment(progressive ? 0xC2 : 0xC0, frame) +
                       JpegSegment(0xC4, std::string(1, '\x00') + counts + dcSymbols) +
                       JpegSegment(0xC4, std::string(1, '\x10') + counts + acSymbols);
    if (restartInterval > 0)
        jpeg += JpegSegment(0xDD, be16(restartInterval));
    jpeg += JpegSegment(0xDA, scanHeader);

    std::string data;
    std::uint32_t pending = 0;
    int count = 0;
    const auto put = [&](std::uint32_t code, int bits) {
        for (int bit = bits - 1; bit >= 0; --bit) {
            pending = pending << 1 | ((code >> bit) & 1);
            if (++count == 8) {
                data += static_cast<char>(pending);
                if (pending == 0xFF)
                    data += '\0';
                pending = 0;
                count = 0;
            }
        }
    };
    const auto padByte = [&] {
        while (count != 0)
            put(1, 1);
    };
    const std::uint32_t codes[4] = {0, 1, 2, 6};
    const int lengths[4] = {2, 2, 2, 3};
    const unsigned units = ((width + 8 * hMax - 1) / (8 * hMax)) * ((height + 8 * vMax - 1) / (8 * vMax));
    unsigned block = 0;
    for (unsigned unit = 0; unit < units; ++unit) {
        if (unit > 0 && restartInterval > 0 && unit % restartInterval == 0) {
            padByte();
            data += std::string{'\xFF', static_cast<char>(0xD0 + (unit / restartInterval - 1) % 8)};
        }
        for (const JpegSampling& s : sampling) {
            for (unsigned i = 0; i < s.h * s.v; ++i, ++block) {
                const unsigned size = block % 4;
                put(codes[size], lengths[size]);
                put((1u << size) - 1, static_cast<int>(size));  // the difference: all ones
                if (progressive)
                    continue;
                unsigned k = 1;
                if (block % 7 == 0) {
                    put(codes[3], lengths[3]);  // 16 zeros
                    k += 16;
                }
                for (unsigned n = 0; n < block % 5; ++n, k += 2) {
                    put(codes[2], lengths[2]);  // one zero, then a value of size 1
                    put(1, 1);
                }
                put(codes[0], lengths[0]);  // end of block
            }
        }
    }
    padByte();
    return jpeg + data + "\xFF\xD9";
}

// A compound document (512-byte sectors) holding the streams by name: the streams of
// 4096 bytes and more in sectors of their own, the others in the small-stream sectors.
// Its allocation table comes first after the header, as in the files word processors
// write. A stream may name the sectors of an earlier one instead of its own.
struct CompoundStream {
    std::string name;
    std::string bytes;
    // Set: the entry names the sectors and size of that earlier stream (of 4096 bytes
    // or more); `bytes` is not used.
    int sectorsOf = -1;
};
inline std::string Compound(const std::vector<CompoundStream>& streams)
{
    constexpr std::uint32_t kFree = 0xFFFFFFFFu, kEnd = 0xFFFFFFFEu, kTableSector = 0xFFFFFFFDu;
    constexpr std::size_t kSector = 512, kMini = 64, kCutoff = 4096;
    const auto sectorsOf = [](std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit; };
    std::string miniStream;
    std::vector<std::uint32_t> miniTable, starts;
    const auto own = [](const CompoundStream& stream) { return stream.sectorsOf < 0; };
    for (const CompoundStream& stream : streams) {
        if (stream.bytes.size() >= kCutoff || !own(stream))
            continue;
        const std::uint32_t first = static_cast<std::uint32_t>(miniStream.size() / kMini);
        const std::size_t count = sectorsOf(stream.bytes.size(), kMini);
        for (std::size_t i = 0; i < count; ++i)
            miniTable.push_back(i + 1 < count ? first + static_cast<std::uint32_t>(i) + 1 : kEnd);
        miniStream += stream.bytes + std::string(count * kMini - stream.bytes.size(), '\0');
    }
    const std::size_t directorySectors = sectorsOf((streams.size() + 1) * 128, kSector);
    const std::size_t miniTableSectors = sectorsOf(miniTable.size() * 4, kSector);
    const std::size_t miniStreamSectors = sectorsOf(miniStream.size(), kSector);
    std::size_t others = directorySectors + miniTableSectors + miniStreamSectors;
    for (const CompoundStream& stream : streams)
        if (stream.bytes.size() >= kCutoff && own(stream))
            others += sectorsOf(stream.bytes.size(), kSector);
    std::size_t tableSectors = 1;
    while (tableSectors * kSector / 4 < tableSectors + others)
        ++tableSectors;
    std::vector<std::uint32_t> table(tableSectors * kSector / 4, kFree);
    std::fill_n(table.begin(), tableSectors, kTableSector);
    std::uint32_t next = static_cast<std::uint32_t>(tableSectors);
    std::string body;
    // Places `bytes` in the next sectors, chained; returns the first.
    const auto place = [&](const std::string& bytes) {
        const std::uint32_t first = next;
        const std::size_t count = sectorsOf(bytes.size(), kSector);
        for (std::size_t i = 0; i < count; ++i, ++next)
            table[next] = i + 1 < count ? next + 1 : kEnd;
        body += bytes + std::string(count * kSector - bytes.size(), '\0');
        return count ? first : kEnd;
    };
    const auto entry = [](const std::string& name, char type, std::uint32_t child, std::uint32_t right,
                          std::uint32_t start, std::uint32_t size) {
        std::string e;
        for (const char c : name)
            e += Le16(static_cast<unsigned char>(c));
        e += std::string(64 - e.size(), '\0') + Le16(static_cast<std::uint16_t>(2 * name.size() + 2)) + type + '\x01' +
             Le32(kFree) + Le32(right) + Le32(child) + std::string(36, '\0') + Le32(start) + Le32(size) + Le32(0);
        return e;
    };
    std::string directory;
    std::uint32_t mini = 0;
    const std::uint32_t firstData = static_cast<std::uint32_t>(tableSectors + directorySectors + miniTableSectors +
                                                               miniStreamSectors);
    std::uint32_t bigNext = firstData;
    std::vector<std::uint32_t> bigStarts(streams.size(), kEnd);
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const bool shares = !own(streams[i]);
        const std::string& bytes = streams[shares ? static_cast<std::size_t>(streams[i].sectorsOf) : i].bytes;
        std::uint32_t start;
        if (shares) {
            start = bigStarts[static_cast<std::size_t>(streams[i].sectorsOf)];
        } else if (bytes.size() >= kCutoff) {
            bigStarts[i] = bigNext;
            start = bigNext;
            bigNext += static_cast<std::uint32_t>(sectorsOf(bytes.size(), kSector));
        } else {
            start = bytes.empty() ? kEnd : mini;
            mini += static_cast<std::uint32_t>(sectorsOf(bytes.size(), kMini));
        }
        const std::uint32_t right = i + 1 < streams.size() ? static_cast<std::uint32_t>(i + 2) : kFree;
        directory += entry(streams[i].name, 2, kFree, right, start, static_cast<std::uint32_t>(bytes.size()));
    }
    const std::uint32_t miniStreamAt =
        miniStream.empty() ? kEnd : static_cast<std::uint32_t>(tableSectors + directorySectors + miniTableSectors);
    directory = entry("Root Entry", 5, streams.empty() ? kFree : 1, kFree, miniStreamAt,
                      static_cast<std::uint32_t>(miniStream.size())) + directory;
    const std::uint32_t directoryAt = place(directory);
    std::string miniTableBytes;
    for (const std::uint32_t link : miniTable)
        miniTableBytes += Le32(link);
    miniTableBytes += std::string(miniTableSectors * kSector - miniTableBytes.size(), '\xFF');
    const std::uint32_t miniTableAt = miniTable.empty() ? kEnd : place(miniTableBytes);
    place(miniStream);
    for (const CompoundStream& stream : streams)
        if (stream.bytes.size() >= kCutoff && own(stream))
            place(stream.bytes);
    std::string header = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(16, '\0') + Le16(0x3E) +
                         Le16(3) + Le16(0xFFFE) + Le16(9) + Le16(6) + std::string(10, '\0') +
                         Le32(static_cast<std::uint32_t>(tableSectors)) + Le32(directoryAt) + Le32(0) +
                         Le32(static_cast<std::uint32_t>(kCutoff)) + Le32(miniTableAt) +
                         Le32(static_cast<std::uint32_t>(miniTableSectors)) + Le32(kEnd) + Le32(0);
    for (std::size_t i = 0; i < 109; ++i)
        header += Le32(i < tableSectors ? static_cast<std::uint32_t>(i) : kFree);
    std::string tableBytes;
    for (const std::uint32_t link : table)
        tableBytes += Le32(link);
    return header + tableBytes + body;
}

// A ZIP container with one stored file.
inline std::string Zip(const std::string& name, const std::string& data)
{
    const std::string local = std::string("PK\x03\x04", 4) + std::string(10, '\0') + Le32(Crc32(data)) +
                              Le32(static_cast<std::uint32_t>(data.size())) + Le32(static_cast<std::uint32_t>(data.size())) +
                              Le16(static_cast<std::uint16_t>(name.size())) + Le16(0) + name;
    const std::string central = std::string("PK\x01\x02", 4) + std::string(12, '\0') + Le32(Crc32(data)) +
                                Le32(static_cast<std::uint32_t>(data.size())) +
                                Le32(static_cast<std::uint32_t>(data.size())) +
                                Le16(static_cast<std::uint16_t>(name.size())) + std::string(12, '\0') + Le32(0) + name;
    const std::string end = std::string("PK\x05\x06", 4) + std::string(4, '\0') + Le16(1) + Le16(1) +
                            Le32(static_cast<std::uint32_t>(central.size())) +
                            Le32(static_cast<std::uint32_t>(local.size() + data.size())) + Le16(0);
    return local + data + central + end;
}

}  // namespace paperfiles
