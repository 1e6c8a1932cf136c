#include "markscan/FileWhole.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileOps.h"
#include "platform/RegularFile.h"

namespace markscan {
namespace {

// A paper larger than this is not read into memory to be checked.
constexpr std::uintmax_t kMaxCheckedBytes = 512u << 20;
// The stop check is asked after each this much of the file was read or looked at, so
// that a check ends soon after the transfer's deadline whatever the file's size.
constexpr std::size_t kAskEvery = 256u << 10;
constexpr std::size_t kReadPiece = 1u << 20;

// The work of one check, counted in bytes of the file each step reads or stands for
// (a sector of a chain, a skipped block); the caller's stop check is asked before the
// first step and after each kAskEvery, and once it said stop every reader gives up.
class Work {
public:
    explicit Work(const std::function<bool()>& passed) : m_passed(passed) {}
    // False once the check is to stop.
    bool Step(std::size_t bytes)
    {
        if (m_stopped)
            return false;
        if (m_sinceAsked >= kAskEvery || !m_asked) {
            m_asked = true;
            m_sinceAsked = 0;
            m_stopped = m_passed && m_passed();
        }
        m_sinceAsked += std::max<std::size_t>(bytes, 1);
        return !m_stopped;
    }
    bool Stopped() const { return m_stopped; }

private:
    const std::function<bool()>& m_passed;
    std::size_t m_sinceAsked = 0;
    bool m_asked = false;
    bool m_stopped = false;
};

std::uint32_t Le32(std::string_view b, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::uint64_t Le64(std::string_view b, std::size_t at)
{
    return static_cast<std::uint64_t>(Le32(b, at + 4)) << 32 | Le32(b, at);
}

std::uint32_t Be32(std::string_view b, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

std::uint16_t Le16(std::string_view b, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

bool StartsWith(std::string_view b, std::string_view prefix) { return b.substr(0, prefix.size()) == prefix; }

// Trailing bytes a writer may pad a file with after its end mark.
std::string_view WithoutPadding(std::string_view b)
{
    while (!b.empty() && (b.back() == '\0' || b.back() == '\r' || b.back() == '\n' || b.back() == ' ' ||
                          b.back() == '\t'))
        b.remove_suffix(1);
    return b;
}

std::uint16_t Be16(std::string_view b, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) << 8 | static_cast<unsigned char>(b[at + 1]));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsPdfSpace(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\0'; }

// The decimal number at `at` (after white space), moving `at` past it.
std::optional<std::uint64_t> PdfNumber(std::string_view b, std::size_t& at)
{
    while (at < b.size() && IsPdfSpace(b[at]))
        ++at;
    const std::size_t first = at;
    std::uint64_t value = 0;
    while (at < b.size() && IsDigit(b[at]) && at - first < 18)
        value = value * 10 + static_cast<unsigned>(b[at++] - '0');
    if (at == first)
        return std::nullopt;
    return value;
}

// "<number> <generation> obj" at `at`: where a cross-reference entry points. It is
// looked for in the few bytes there only, so that many entries naming one place before
// a long run of white space do not each read that run.
bool PdfObjectAt(std::string_view file, std::size_t at)
{
    constexpr std::size_t kObjectHead = 128;
    if (at >= file.size())
        return false;
    const std::string_view b = file.substr(at, kObjectHead);
    at = 0;
    if (!PdfNumber(b, at) || !PdfNumber(b, at))
        return false;
    while (at < b.size() && IsPdfSpace(b[at]))
        ++at;
    return b.substr(at, 3) == "obj";
}

// A linearized PDF names its whole length in its first object: a file shorter than
// that is cut, even at the end mark of its first part.
bool PdfShorterThanItsLinearizedLength(std::string_view b)
{
    const std::string_view head = b.substr(0, 1024);
    const std::size_t linearized = head.find("/Linearized");
    if (linearized == std::string_view::npos)
        return false;
    const std::size_t dictEnd = head.find(">>", linearized);
    const std::string_view dict = head.substr(linearized, dictEnd == std::string_view::npos ? head.npos : dictEnd - linearized);
    for (std::size_t key = dict.find("/L"); key != std::string_view::npos; key = dict.find("/L", key + 2)) {
        std::size_t at = key + 2;
        if (at < dict.size() && !IsPdfSpace(dict[at]))
            continue;  // another name that starts with L
        const std::optional<std::uint64_t> length = PdfNumber(dict, at);
        return length && *length > b.size();
    }
    return false;
}

// A PDF reads to its last end mark, whose "startxref" names a cross-reference section
// inside the file; every object a classic table names lies inside the file too.
bool PdfWhole(std::string_view b, Work& work)
{
    const std::string_view tail = WithoutPadding(b);
    if (tail.size() < 5 || tail.substr(tail.size() - 5) != "%%EOF" || PdfShorterThanItsLinearizedLength(b))
        return false;
    const std::size_t end = tail.size() - 5;
    const std::size_t keyword = tail.rfind("startxref", end);
    if (keyword == std::string_view::npos || end - keyword > 128)
        return false;
    std::size_t at = keyword + 9;
    const std::optional<std::uint64_t> xref = PdfNumber(tail, at);
    if (!xref || *xref >= keyword)
        return false;
    at = static_cast<std::size_t>(*xref);
    if (tail.substr(at, 4) != "xref")
        return PdfObjectAt(tail, at);  // a cross-reference stream
    at += 4;
    // Subsections: "<first> <count>", then per entry "<offset> <generation> n|f".
    while (true) {
        std::size_t next = at;
        const auto first = PdfNumber(tail, next);
        if (!first)
            break;
        const auto count = PdfNumber(tail, next);
        if (!count)
            return false;
        if (*count > (keyword - next) / 18)
            return false;
        for (std::uint64_t i = 0; i < *count; ++i) {
            if (!work.Step(20))
                return false;
            const auto offset = PdfNumber(tail, next);
            if (!offset || !PdfNumber(tail, next))
                return false;
            while (next < keyword && IsPdfSpace(tail[next]))
                ++next;
            if (next >= keyword || (tail[next] != 'n' && tail[next] != 'f'))
                return false;
            // An object in use lies inside the file, before the end's cross-reference
            // pointer (a linearized file's first table names objects after itself).
            if (tail[next++] == 'n' && (*offset >= keyword || !PdfObjectAt(tail, static_cast<std::size_t>(*offset))))
                return false;
        }
        at = next;
    }
    while (at < tail.size() && IsPdfSpace(tail[at]))
        ++at;
    return tail.substr(at, 7) == "trailer";
}

// A PNG reads chunk by chunk to its end chunk.
bool PngWhole(std::string_view b, Work& work)
{
    std::size_t at = 8;
    while (at + 12 <= b.size() && work.Step(12)) {
        const std::uint64_t length = Be32(b, at);
        const std::string_view type = b.substr(at + 4, 4);
        const std::uint64_t end = at + 12 + length;
        if (end > b.size())
            return false;
        if (type == "IEND")
            return true;
        at = static_cast<std::size_t>(end);
    }
    return false;
}

// What a JPEG's segments say about its coded data: the frame's kind, size and
// components, the Huffman tables and the restart interval.
struct JpegTables {
    struct Component {
        unsigned id = 0;
        unsigned h = 1;
        unsigned v = 1;
    };
    // A canonical Huffman table: how many codes of each length 1..16, and their symbols;
    // and for the codes of kFastBits bits at most, by the next kFastBits bits of data,
    // the code's length (times 256) and symbol, 0 where no such code starts them.
    struct Huffman {
        static constexpr unsigned kFastBits = 9;
        bool set = false;
        std::array<std::uint8_t, 17> counts{};
        std::vector<std::uint8_t> symbols;
        std::array<std::uint16_t, 1u << kFastBits> fast{};
    };
    unsigned frame = 0;  // the frame's marker, 0 before it
    std::uint32_t width = 0;
    std::uint32_t height = 0;  // 0: named after the first scan (DNL), not known here
    std::vector<Component> components;
    unsigned hMax = 1;
    unsigned vMax = 1;
    std::array<Huffman, 8> huffman{};  // DC tables 0-3, then AC tables 0-3
    std::size_t restartInterval = 0;

    // Takes what a segment says. What cannot be read leaves the frame's size, or the
    // table, unknown: such coded data is then read only for its markers.
    void Read(unsigned char marker, std::string_view body);
};

// Whether the segment of `marker` starts a frame (its kind, size and components).
bool IsJpegFrameMarker(unsigned char marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

void JpegTables::Read(unsigned char marker, std::string_view body)
{
    const auto byte = [&body](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(body[at])); };
    if (IsJpegFrameMarker(marker)) {
        frame = marker;
        width = height = 0;
        hMax = vMax = 1;
        components.clear();
        if (body.size() < 6 || body.size() < 6 + 3 * std::size_t{byte(5)})
            return;
        for (std::size_t i = 0; i < byte(5); ++i) {
            const unsigned sampling = byte(6 + 3 * i + 1);
            const Component c{byte(6 + 3 * i), sampling >> 4, sampling & 15};
            if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4)
                return;
            hMax = std::max(hMax, c.h);
            vMax = std::max(vMax, c.v);
            components.push_back(c);
        }
        height = Be16(body, 1);
        width = Be16(body, 3);
    } else if (marker == 0xC4) {  // one or more Huffman tables
        for (std::size_t at = 0; at < body.size();) {
            const unsigned kind = byte(at);
            if ((kind >> 4) > 1 || (kind & 15) > 3 || at + 17 > body.size())
                return;
            Huffman& table = huffman[(kind >> 4) * 4 + (kind & 15)];
            std::size_t symbols = 0;
            for (std::size_t length = 1; length <= 16; ++length)
                symbols += table.counts[length] = static_cast<std::uint8_t>(byte(at + length));
            if (at + 17 + symbols > body.size()) {
                table = {};
                return;
            }
            table.symbols.assign(body.begin() + static_cast<std::ptrdiff_t>(at + 17),
                                 body.begin() + static_cast<std::ptrdiff_t>(at + 17 + symbols));
            table.fast.fill(0);
            unsigned code = 0;
            std::size_t index = 0;
            for (unsigned length = 1; length <= Huffman::kFastBits; ++length, code <<= 1) {
                for (unsigned i = 0; i < table.counts[length]; ++i, ++code, ++index) {
                    if (code >= 1u << length)
                        continue;  // more codes than the length has: none of them can be read
                    const unsigned shift = Huffman::kFastBits - length;
                    for (unsigned rest = 0; rest < 1u << shift; ++rest)
                        if (table.fast[code << shift | rest] == 0)
                            table.fast[code << shift | rest] =
                                static_cast<std::uint16_t>(length << 8 | table.symbols[index]);
                }
            }
            table.set = true;
            at += 17 + symbols;
        }
    } else if (marker == 0xDD && body.size() >= 2) {
        restartInterval = Be16(body, 0);
    }
}

// The coded data of a scan, bit by bit: a stuffed 0xFF 0x00 is one 0xFF, and any other
// marker ends it. Bytes are taken in as the bits are asked for, a few ahead at most,
// never past the end of the data.
class JpegBits {
public:
    JpegBits(std::string_view b, std::size_t at) : m_b(b), m_at(at) {}

    // Where the data not yet taken in starts.
    std::size_t At() const { return m_at; }

    // False when the coded data ended before the last bit.
    bool Skip(std::uint64_t bits)
    {
        while (bits > 0) {
            const unsigned now = static_cast<unsigned>(std::min<std::uint64_t>(bits, 32));
            if (!Fill(now))
                return false;
            m_count -= now;
            bits -= now;
        }
        return true;
    }

    // The next `bits` bits (at most 16) as a number, first bit highest.
    bool Value(unsigned bits, unsigned& value)
    {
        if (!Fill(bits))
            return false;
        m_count -= bits;
        value = static_cast<unsigned>(m_buffer >> m_count) & ((1u << bits) - 1);
        return true;
    }

    // The symbol of the next code of `table`; none when the data ended or holds no code of it.
    std::optional<unsigned> Symbol(const JpegTables::Huffman& table)
    {
        Fill(16);  // as many as there are
        constexpr unsigned kFast = JpegTables::Huffman::kFastBits;
        if (m_count >= kFast) {
            const unsigned entry = table.fast[(m_buffer >> (m_count - kFast)) & ((1u << kFast) - 1)];
            if (entry != 0) {
                m_count -= entry >> 8;
                return entry & 0xFF;
            }
        }
        unsigned first = 0;
        std::size_t index = 0;
        for (unsigned length = 1; length <= 16 && length <= m_count; ++length) {
            const unsigned code = static_cast<unsigned>(m_buffer >> (m_count - length)) & ((1u << length) - 1);
            if (code - first < table.counts[length]) {
                if (index + (code - first) >= table.symbols.size())
                    return std::nullopt;
                m_count -= length;
                return table.symbols[index + (code - first)];
            }
            index += table.counts[length];
            first = (first + table.counts[length]) << 1;
        }
        return std::nullopt;
    }

    // The restart marker `number` after the padding of the last byte and any fill bytes.
    bool Restart(unsigned number)
    {
        if (m_count >= 8)
            return false;  // a whole byte of data before it
        m_count = 0;
        while (m_at + 1 < m_b.size() && m_b[m_at] == '\xFF' && m_b[m_at + 1] == '\xFF')
            ++m_at;
        if (m_at + 1 >= m_b.size() || m_b[m_at] != '\xFF' ||
            static_cast<unsigned char>(m_b[m_at + 1]) != 0xD0 + (number & 7))
            return false;
        m_at += 2;
        return true;
    }

private:
    // Takes in bytes until `bits` bits (at most 32) are there; false when the data ends first.
    bool Fill(unsigned bits)
    {
        while (m_count < bits) {
            if (m_at >= m_b.size())
                return false;
            const unsigned char byte = static_cast<unsigned char>(m_b[m_at]);
            if (byte == 0xFF) {
                if (m_at + 1 >= m_b.size() || m_b[m_at + 1] != '\0')
                    return false;
                ++m_at;
            }
            ++m_at;
            m_buffer = m_buffer << 8 | byte;
            m_count += 8;
        }
        return true;
    }

    std::string_view m_b;
    std::size_t m_at;
    std::uint64_t m_buffer = 0;  // its last m_count bits not read yet
    unsigned m_count = 0;
};

// The scan's minimum coded units, and the blocks of each of its components in one unit;
// none when the frame does not tell them.
struct JpegScanUnits {
    std::uint64_t units = 0;
    std::vector<unsigned> blocks;  // per component of the scan
    std::vector<unsigned> dc;      // its tables
    std::vector<unsigned> ac;
    std::vector<std::size_t> components;  // where each is in the frame
};
std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// The blocks of one component across and down the picture: its own samples, in 8 x 8
// blocks, without the blocks that only fill up the frame's last units.
std::uint64_t BlocksAcross(const JpegTables& tables, const JpegTables::Component& c)
{
    return CeilDiv(CeilDiv(std::uint64_t{tables.width} * c.h, tables.hMax), 8);
}
std::uint64_t BlocksDown(const JpegTables& tables, const JpegTables::Component& c)
{
    return CeilDiv(CeilDiv(std::uint64_t{tables.height} * c.v, tables.vMax), 8);
}

std::optional<JpegScanUnits> ScanUnits(const JpegTables& tables, std::string_view sos)
{
    const auto byte = [&sos](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(sos[at])); };
    if (sos.empty() || sos.size() < 1 + 2 * std::size_t{byte(0)} || byte(0) == 0 || tables.width == 0 ||
        tables.height == 0)
        return std::nullopt;
    JpegScanUnits scan;
    for (std::size_t i = 0; i < byte(0); ++i) {
        const unsigned id = byte(1 + 2 * i);
        const auto c = std::find_if(tables.components.begin(), tables.components.end(),
                                    [id](const JpegTables::Component& k) { return k.id == id; });
        if (c == tables.components.end())
            return std::nullopt;
        scan.blocks.push_back(byte(0) == 1 ? 1 : c->h * c->v);
        scan.dc.push_back(byte(2 + 2 * i) >> 4);
        scan.ac.push_back(byte(2 + 2 * i) & 15);
        scan.components.push_back(static_cast<std::size_t>(c - tables.components.begin()));
        if (byte(0) == 1)  // one component: its own blocks, in its own size
            scan.units = BlocksAcross(tables, *c) * BlocksDown(tables, *c);
    }
    if (byte(0) > 1)
        scan.units = CeilDiv(tables.width, 8 * tables.hMax) * CeilDiv(tables.height, 8 * tables.vMax);
    return scan;
}

// The start of unit `unit` of a scan whose coded data `bits` reads from `at`, with a
// restart marker after each `interval` units (0: none): what was read since `at` is
// counted as work and `at` moves past it, and a unit that starts an interval after the
// first has its marker before it. False when the check is to stop or the marker is
// not there.
bool JpegUnitStart(JpegBits& bits, std::size_t& at, std::uint64_t unit, std::uint64_t interval, Work& work)
{
    if (!work.Step(bits.At() - at + 1))
        return false;
    at = bits.At();
    return unit == 0 || interval == 0 || unit % interval != 0 || bits.Restart(static_cast<unsigned>(unit / interval - 1));
}

// Reads a DC difference: the code of its size in `table`, and that many bits.
bool SkipJpegDifference(JpegBits& bits, const JpegTables::Huffman& table)
{
    const auto size = bits.Symbol(table);
    return size && *size <= 16 && bits.Skip(*size);
}

// Whether the coded data from `at` holds every unit of a sequential Huffman-coded scan
// (each block's DC difference and AC run), with a restart marker after each interval;
// `at` moves past what was read. A JPEG cut in its coded data ends early even where an
// end mark was put after the cut. Nothing to say (true) where the tables are not there.
bool JpegScanWhole(std::string_view b, std::size_t& at, const JpegTables& tables, const JpegScanUnits& scan, Work& work)
{
    for (std::size_t i = 0; i < scan.blocks.size(); ++i)
        if (scan.dc[i] > 3 || scan.ac[i] > 3 || !tables.huffman[scan.dc[i]].set || !tables.huffman[4 + scan.ac[i]].set)
            return true;
    JpegBits bits(b, at);
    for (std::uint64_t unit = 0; unit < scan.units; ++unit) {
        if (!JpegUnitStart(bits, at, unit, tables.restartInterval, work))
            return false;
        for (std::size_t component = 0; component < scan.blocks.size(); ++component) {
            for (unsigned block = 0; block < scan.blocks[component]; ++block) {
                if (!SkipJpegDifference(bits, tables.huffman[scan.dc[component]]))
                    return false;
                for (unsigned k = 1; k < 64;) {
                    const auto ac = bits.Symbol(tables.huffman[4 + scan.ac[component]]);
                    if (!ac)
                        return false;
                    const unsigned run = *ac >> 4;
                    const unsigned size = *ac & 15;
                    if (size == 0 && run != 15)
                        break;  // the rest of the block is zero
                    if (!bits.Skip(size))
                        return false;
                    k += run + 1;
                }
            }
        }
    }
    at = bits.At();
    return true;
}

// The blocks of all the components of a progressive frame whose coefficients the check
// follows, 8 bytes each, at most: twice those of the largest picture the board shows,
// which it decodes into 128 MiB at most (the image reader's allocation limit): 2 Mi
// blocks of grey at a byte a pixel, or of four components at four bytes a pixel. A
// larger frame could not be shown and is not told whole.
constexpr std::uint64_t kMaxProgressiveBlocks = 4u << 20;
// The blocks that the walk through a progressive JPEG's scans may pass in all, per byte
// of the file, 32 per bit: a frame's scans pass all of its blocks again and again, each
// one of a run in a refinement with no bit of its own where none of its coefficients
// is non-zero yet, so that a few bytes of scan may stand for a pass over millions of
// blocks. A whole picture codes each block's DC coefficient in a bit at least, so that
// this lets its scans pass each block 32 times; a writer's pass it far fewer: the
// library's own script 3 to 6 times, a script that codes the AC coefficients in two
// bands bit by bit from bit 10 (the most it allows) 21 times. Scans that pass the
// blocks more often, as refinements of one bit again and again or of each coefficient
// on its own, are no picture a writer makes, and the file is not told whole.
constexpr std::uint64_t kProgressiveBlocksPerByte = 256;

// A progressive scan's header: its components and units, and what it codes of their
// coefficients: those from `first` to `last` in zigzag order, from their top bit (in a
// first scan, `high` 0) or the bit below `high` (in a refinement), down to bit `low`.
struct JpegProgressiveScan {
    JpegScanUnits units;
    unsigned first = 0;
    unsigned last = 0;
    unsigned high = 0;
    unsigned low = 0;
};

// The header of a progressive scan; none where no decoder reads such a scan: a DC scan
// codes coefficient 0 alone, an AC scan one component's coefficients within 1 to 63, a
// refinement one bit below the last, and no scan goes below bit 13. A scan names one
// to four components of the frame, each once.
std::optional<JpegProgressiveScan> ProgressiveScan(const JpegTables& tables, std::string_view sos)
{
    const auto byte = [&sos](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(sos[at])); };
    if (sos.empty() || byte(0) < 1 || byte(0) > 4 || sos.size() < 4 + 2 * std::size_t{byte(0)})
        return std::nullopt;
    std::optional<JpegScanUnits> units = ScanUnits(tables, sos);
    if (!units)
        return std::nullopt;
    for (std::size_t i = 1; i < units->components.size(); ++i)
        if (std::find(units->components.begin(), units->components.begin() + static_cast<std::ptrdiff_t>(i),
                      units->components[i]) != units->components.begin() + static_cast<std::ptrdiff_t>(i))
            return std::nullopt;
    const std::size_t n = byte(0);
    JpegProgressiveScan scan{std::move(*units), byte(1 + 2 * n), byte(2 + 2 * n), byte(3 + 2 * n) >> 4,
                             byte(3 + 2 * n) & 15};
    const bool dc = scan.first == 0;
    if ((dc && scan.last != 0) || (!dc && (scan.last < scan.first || scan.last > 63 || n != 1)) ||
        (scan.high != 0 && scan.low + 1 != scan.high) || scan.low > 13)
        return std::nullopt;
    return scan;
}

// What the scans of a frame have coded so far: for each component of the frame, down
// to which bit each of its coefficients (in zigzag order) is known, a sequential scan
// coding all of them to the last; and for each block of a component that progressive
// AC scans code, which of its coefficients are non-zero so far, since an AC refinement
// holds a correction bit for each of those.
class JpegCoverage {
public:
    // A new frame, as `tables` read it.
    void Start(const JpegTables& tables)
    {
        m_frame = tables.frame;
        m_frameRead = tables.width > 0 && tables.height > 0 && !tables.components.empty();
        m_knownTo.assign(tables.components.size(), {});
        for (auto& known : m_knownTo)
            known.fill(kNotCoded);
        m_nonZero.assign(tables.components.size(), {});
        m_blocks = 0;
        if (m_frameRead)
            for (const JpegTables::Component& c : tables.components)
                m_blocks += BlocksAcross(tables, c) * BlocksDown(tables, c);
    }

    bool Progressive() const { return m_frame == 0xC2 || m_frame == 0xCA; }
    // Every block of every component of the frame.
    std::uint64_t Blocks() const { return m_blocks; }

    // The non-zero coefficients of each block of the frame's component `component`,
    // which has `blocks` blocks; none so far when first asked.
    std::vector<std::uint64_t>& NonZero(std::size_t component, std::uint64_t blocks)
    {
        std::vector<std::uint64_t>& nonZero = m_nonZero[component];
        if (nonZero.empty())
            nonZero.assign(static_cast<std::size_t>(blocks), 0);
        return nonZero;
    }

    // Takes what a progressive `scan` codes: its coefficients are known down to its
    // bit, a refinement's only where they were known down to the bit above it.
    void Coded(const JpegProgressiveScan& scan)
    {
        for (const std::size_t component : scan.units.components) {
            for (unsigned k = scan.first; k <= scan.last; ++k) {
                int& known = m_knownTo[component][k];
                if (scan.high == 0 || known == static_cast<int>(scan.high))
                    known = static_cast<int>(scan.low);
            }
        }
    }
    // Takes what any other scan codes: all of its components.
    void Coded(const JpegScanUnits& scan)
    {
        for (const std::size_t component : scan.components)
            m_knownTo[component].fill(0);
    }

    // Whether a frame came and its scans so far coded every coefficient of every
    // component to its last bit. Nothing to say (true) where a frame other than a
    // progressive one could not be read.
    bool Complete() const
    {
        if (m_frame == 0)
            return false;
        if (!m_frameRead)
            return !Progressive();
        for (const auto& known : m_knownTo)
            if (std::any_of(known.begin(), known.end(), [](int bit) { return bit != 0; }))
                return false;
        return true;
    }

private:
    static constexpr int kNotCoded = -1;

    unsigned m_frame = 0;
    bool m_frameRead = false;
    std::uint64_t m_blocks = 0;
    std::vector<std::array<int, 64>> m_knownTo;
    std::vector<std::vector<std::uint64_t>> m_nonZero;
};

// Whether the coded data from `at` holds every unit of a progressive Huffman-coded
// scan, with a restart marker after each interval; `at` moves past what was read. A
// DC scan holds for each block a difference (a first scan) or one bit (a refinement).
// An AC scan, of one component's blocks, holds for each block its band's runs and
// values, or a run of blocks with nothing more in the band; a refinement also a
// correction bit for each coefficient of the band that is non-zero already, in the
// blocks that a run passes over too. No picture is made: what is kept is which
// coefficients of each block are non-zero. Each block the scan passes (a DC scan's,
// an AC first scan's block or run of blocks read at once, each block of a refinement)
// is taken from `blocksLeft`; false once none are left, and too where a table it needs
// is missing.
bool JpegProgressiveScanWhole(std::string_view b, std::size_t& at, const JpegTables& tables,
                              const JpegProgressiveScan& scan, JpegCoverage& coverage, std::uint64_t& blocksLeft,
                              Work& work)
{
    const JpegScanUnits& units = scan.units;
    const bool dc = scan.first == 0;
    const bool refinement = scan.high != 0;
    for (std::size_t i = 0; i < units.blocks.size() && !(dc && refinement); ++i) {
        const unsigned number = dc ? units.dc[i] : units.ac[i];
        if (number > 3 || !tables.huffman[dc ? number : 4 + number].set)
            return false;
    }
    std::vector<std::uint64_t>* nonZero =
        dc ? nullptr : &coverage.NonZero(units.components[0], units.units);
    const std::uint64_t interval = tables.restartInterval;
    JpegBits bits(b, at);
    std::uint64_t blocksWithNothingMore = 0;  // the run of blocks an end of band names
    std::uint64_t unitBlocks = 0;
    for (const unsigned blocks : units.blocks)
        unitBlocks += blocks;
    // Takes `blocks` passed from what the file's scans may still pass.
    const auto pass = [&blocksLeft](std::uint64_t blocks) {
        if (blocks > blocksLeft)
            return false;
        blocksLeft -= blocks;
        return true;
    };
    // The band's coefficients in a block's 64 bits.
    const std::uint64_t band = (~std::uint64_t{0} >> (63 - scan.last)) & (~std::uint64_t{0} << scan.first);
    for (std::uint64_t unit = 0; unit < units.units;) {
        if (!JpegUnitStart(bits, at, unit, interval, work))
            return false;
        if (interval > 0 && unit % interval == 0)
            blocksWithNothingMore = 0;  // a run ends with its interval
        if (!dc && blocksWithNothingMore > 0) {
            // The blocks of a run up to its end, the interval's or the scan's, at once:
            // in a first scan they read nothing (and pass as one), in a refinement each
            // has nothing more in its band but the correction bits of its coefficients
            // non-zero.
            const std::uint64_t intervalEnd = interval > 0 ? (unit / interval + 1) * interval : units.units;
            const std::uint64_t end = std::min({unit + blocksWithNothingMore, intervalEnd, units.units});
            if (!pass(refinement ? end - unit : 1))
                return false;
            if (refinement) {
                if (!work.Step(end - unit))
                    return false;
                const std::uint64_t* block = nonZero->data() + unit;
                const std::uint64_t* const last = nonZero->data() + end;
                std::uint64_t correctionBits = 0;
                for (; block != last; ++block)
                    if ((*block & band) != 0)
                        correctionBits += static_cast<std::uint64_t>(std::popcount(*block & band));
                if (!bits.Skip(correctionBits))
                    return false;
            }
            blocksWithNothingMore -= end - unit;
            unit = end;
            continue;
        }
        if (!pass(dc ? unitBlocks : 1))
            return false;
        if (dc) {
            if (refinement) {
                if (!bits.Skip(unitBlocks))  // a bit per block
                    return false;
            } else {
                for (std::size_t component = 0; component < units.blocks.size(); ++component)
                    for (unsigned block = 0; block < units.blocks[component]; ++block)
                        if (!SkipJpegDifference(bits, tables.huffman[units.dc[component]]))
                            return false;
            }
            ++unit;
            continue;
        }
        const JpegTables::Huffman& table = tables.huffman[4 + units.ac[0]];
        std::uint64_t& coded = (*nonZero)[static_cast<std::size_t>(unit)];
        // The coefficient `k` is non-zero from now on; a decoder takes one past 63 for 63.
        const auto nowNonZero = [&coded](unsigned k) { coded |= std::uint64_t{1} << std::min(k, 63u); };
        // Reads the run of blocks that an end of band of `bits` bits names, this one first.
        const auto endOfBand = [&](unsigned runBits) {
            unsigned extra = 0;
            if (!bits.Value(runBits, extra))
                return false;
            blocksWithNothingMore = (std::uint64_t{1} << runBits) + extra;
            return true;
        };
        unsigned k = scan.first;
        if (!refinement) {
            for (; k <= scan.last; ++k) {
                const auto symbol = bits.Symbol(table);
                if (!symbol)
                    return false;
                const unsigned zeros = *symbol >> 4;
                const unsigned size = *symbol & 15;
                if (size != 0) {
                    k += zeros;
                    if (!bits.Skip(size))
                        return false;
                    nowNonZero(k);
                } else if (zeros == 15) {
                    k += 15;
                } else {
                    if (!endOfBand(zeros))
                        return false;
                    break;
                }
            }
        } else {
            for (; k <= scan.last; ++k) {
                const auto symbol = bits.Symbol(table);
                if (!symbol)
                    return false;
                int zeros = static_cast<int>(*symbol >> 4);
                const unsigned size = *symbol & 15;
                if (size != 0) {
                    if (!bits.Skip(1))  // the new coefficient's sign
                        return false;
                } else if (zeros != 15) {
                    if (!endOfBand(static_cast<unsigned>(zeros)))
                        return false;
                    break;
                }
                // Past coefficients already non-zero, each with its correction bit, and
                // `zeros` that stay zero, to the one that becomes non-zero.
                for (; k <= scan.last; ++k) {
                    if (coded >> k & 1) {
                        if (!bits.Skip(1))
                            return false;
                    } else if (--zeros < 0) {
                        break;
                    }
                }
                if (size != 0)
                    nowNonZero(k);
            }
        }
        if (refinement && blocksWithNothingMore > 0 && k <= scan.last) {
            // Nothing more in this block's band but the correction bits of the rest.
            const std::uint64_t rest = band & (~std::uint64_t{0} << k);
            if (!bits.Skip(static_cast<unsigned>(std::popcount(coded & rest))))
                return false;
        }
        if (blocksWithNothingMore > 0)
            --blocksWithNothingMore;
        ++unit;
    }
    at = bits.At();
    return true;
}

// A JPEG reads segment by segment, each within its length (a thumbnail's end mark
// lies inside one), and through the coded data of each scan, to its end mark. A
// Huffman-coded scan, sequential or progressive, reads unit by unit to its last; in
// other scans with restart markers, all the markers of its units are there. By the end
// mark a frame came and its scans have coded every component, a progressive frame's
// every coefficient of every component to its last bit: an end mark put after the
// first segments or scans of a file cut short does not end the picture.
bool JpegWhole(std::string_view b, Work& work)
{
    JpegTables tables;
    JpegCoverage coverage;
    std::uint64_t blocksLeft = kProgressiveBlocksPerByte * b.size();
    std::size_t at = 2;
    while (at + 2 <= b.size() && work.Step(4)) {
        if (static_cast<unsigned char>(b[at]) != 0xFF)
            return false;
        const unsigned char marker = static_cast<unsigned char>(b[at + 1]);
        at += 2;
        if (marker == 0xFF) {  // fill byte
            --at;
            continue;
        }
        if (marker == 0xD9)
            return coverage.Complete();
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;  // no length
        if (at + 2 > b.size())
            return false;
        const std::size_t length = Be16(b, at);
        if (length < 2 || at + length > b.size())
            return false;
        const std::string_view body = b.substr(at + 2, length - 2);
        at += length;
        tables.Read(marker, body);
        if (IsJpegFrameMarker(marker))
            coverage.Start(tables);
        if (marker != 0xDA)
            continue;
        const std::optional<JpegScanUnits> scan = ScanUnits(tables, body);
        const bool sequentialHuffman = tables.frame == 0xC0 || tables.frame == 0xC1;
        if (scan && sequentialHuffman && !JpegScanWhole(b, at, tables, *scan, work))
            return false;
        if (coverage.Progressive()) {
            const std::optional<JpegProgressiveScan> progressive = ProgressiveScan(tables, body);
            if (!progressive)
                return false;
            // Each block's first DC bits take a bit at least: a frame of more blocks than
            // the file has bits is not all there, and one larger than the board shows is
            // not followed block by block.
            if (tables.frame == 0xC2 &&
                (coverage.Blocks() > std::min<std::uint64_t>(kMaxProgressiveBlocks, std::uint64_t{8} * b.size()) ||
                 !JpegProgressiveScanWhole(b, at, tables, *progressive, coverage, blocksLeft, work)))
                return false;
            coverage.Coded(*progressive);
        } else if (scan) {
            coverage.Coded(*scan);
        }
        // Coded data: 0xFF is followed by 0 (a stuffed byte) or a restart marker inside it.
        std::uint64_t restarts = 0;
        while (true) {
            const std::size_t ff = b.find('\xFF', at);
            if (ff == std::string_view::npos || ff + 1 >= b.size() || !work.Step(ff + 2 - at))
                return false;
            const unsigned char next = static_cast<unsigned char>(b[ff + 1]);
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7) || next == 0xFF) {
                restarts += next >= 0xD0 && next <= 0xD7;
                at = ff + (next == 0xFF ? 1 : 2);
                continue;
            }
            at = ff;
            break;
        }
        // An arithmetic-coded DCT scan, which is not read unit by unit: a restart marker
        // after each interval.
        const bool arithmetic = tables.frame == 0xC9 || tables.frame == 0xCA;
        if (scan && arithmetic && tables.restartInterval > 0 && scan->units > 0 &&
            restarts < (scan->units - 1) / tables.restartInterval)
            return false;
    }
    return false;
}

// A GIF reads block by block (its colour tables, images and extensions, each made of
// sub-blocks) to its trailer.
bool GifWhole(std::string_view b, Work& work)
{
    constexpr std::size_t kScreen = 13;  // signature and logical screen descriptor
    if (b.size() < kScreen)
        return false;
    const auto colourTable = [](unsigned char flags) -> std::size_t {
        return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0;
    };
    std::size_t at = kScreen + colourTable(static_cast<unsigned char>(b[10]));
    const auto subBlocks = [&]() {
        while (at < b.size() && work.Step(1)) {
            const std::size_t size = static_cast<unsigned char>(b[at++]);
            if (size == 0)
                return true;
            at += size;
        }
        return false;
    };
    while (at < b.size() && work.Step(1)) {
        const unsigned char block = static_cast<unsigned char>(b[at++]);
        if (block == 0x3B)
            return true;
        if (block == 0x21) {  // extension: its label, then sub-blocks
            if (++at > b.size() || !subBlocks())
                return false;
        } else if (block == 0x2C) {  // image: descriptor, colour table, code size, sub-blocks
            if (at + 9 > b.size())
                return false;
            at += 9 + colourTable(static_cast<unsigned char>(b[at + 8]));
            if (++at > b.size() || !subBlocks())
                return false;
        } else {
            return false;
        }
    }
    return false;
}

// A BMP is as long as its header says, its pixels starting inside it.
bool BmpWhole(std::string_view b) { return b.size() >= 14 && Le32(b, 2) == b.size() && Le32(b, 10) < b.size(); }

// A compound document (MS-CFB): whole sectors after its header; its allocation
// table's sectors (named in the header and its chain of further lists), its
// directory, its small-stream table and every stream's chain lie inside the file, and
// each chain is as long as its stream.
class CompoundFile {
public:
    CompoundFile(std::string_view b, Work& work) : m_b(b), m_work(work) {}

    bool Whole()
    {
        if (m_b.size() < 512)
            return false;
        const unsigned shift = Le16(m_b, 0x1E);
        if (shift != 9 && shift != 12)
            return false;
        m_sector = std::size_t{1} << shift;
        if (m_b.size() < 2 * m_sector || m_b.size() % m_sector != 0)
            return false;
        m_sectors = m_b.size() / m_sector - 1;  // the header takes the first
        m_version3 = shift == 9;
        return ReadAllocationTable() && ReadDirectory() && StreamsFit();
    }

private:
    static constexpr std::uint32_t kLastRegular = 0xFFFFFFF9u;
    static constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;

    // The length of the chain from each sector of one allocation table, each sector
    // followed once however many streams start in or share its chain, so that the
    // check's time grows with the file's size and not with its entries times its
    // chains. A chain that leaves the table's first `limit` sectors, loops or does not
    // end has no length.
    class ChainLengths {
    public:
        ChainLengths(const std::vector<std::uint32_t>& table, std::size_t limit, std::size_t sector, Work& work)
            : m_table(table), m_known(std::min(table.size(), limit), kUnknown), m_sector(sector), m_work(work)
        {
        }

        std::optional<std::size_t> From(std::uint32_t first)
        {
            m_path.clear();
            std::uint32_t length = kBroken;
            for (std::uint32_t at = first;; at = m_table[at]) {
                if (at == kEndOfChain) {
                    length = 0;
                    break;
                }
                // A sector met again on this walk closes a loop.
                if (at > kLastRegular || at >= m_known.size() || m_known[at] == kOnPath || !m_work.Step(m_sector))
                    break;
                if (m_known[at] != kUnknown) {
                    length = m_known[at];
                    break;
                }
                m_known[at] = kOnPath;
                m_path.push_back(at);
            }
            for (auto at = m_path.rbegin(); at != m_path.rend(); ++at) {
                if (length != kBroken)
                    ++length;
                m_known[*at] = length;
            }
            if (length == kBroken)
                return std::nullopt;
            return length;
        }

    private:
        // Lengths are below these: a chain holds at most `limit` sectors, fewer than 2^32 - 3.
        static constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;
        static constexpr std::uint32_t kOnPath = 0xFFFFFFFEu;
        static constexpr std::uint32_t kBroken = 0xFFFFFFFDu;

        const std::vector<std::uint32_t>& m_table;
        std::vector<std::uint32_t> m_known;
        std::vector<std::uint32_t> m_path;
        std::size_t m_sector;
        Work& m_work;
    };

    std::size_t Offset(std::uint32_t sector) const { return (static_cast<std::size_t>(sector) + 1) * m_sector; }
    bool Inside(std::uint32_t sector) const { return sector <= kLastRegular && sector < m_sectors; }

    bool ReadAllocationTable()
    {
        const std::uint32_t tableSectors = Le32(m_b, 0x2C);
        if (tableSectors == 0 || tableSectors > m_sectors)
            return false;
        std::vector<std::uint32_t> sectors;
        for (std::uint32_t i = 0; i < tableSectors && i < 109; ++i)
            sectors.push_back(Le32(m_b, 0x4C + 4 * i));
        // Further sector numbers in a chain of list sectors, each ending with the next one's number.
        std::uint32_t list = Le32(m_b, 0x44);
        const std::size_t perList = m_sector / 4 - 1;
        for (std::size_t steps = 0; sectors.size() < tableSectors; ++steps) {
            if (!Inside(list) || steps > m_sectors || !m_work.Step(m_sector))
                return false;
            for (std::size_t i = 0; i < perList && sectors.size() < tableSectors; ++i)
                sectors.push_back(Le32(m_b, Offset(list) + 4 * i));
            list = Le32(m_b, Offset(list) + 4 * perList);
        }
        m_table.reserve(sectors.size() * (m_sector / 4));
        for (const std::uint32_t sector : sectors) {
            // A table sector past the end: the file was cut, whatever lies inside.
            if (!Inside(sector) || !m_work.Step(m_sector))
                return false;
            for (std::size_t i = 0; i < m_sector / 4; ++i)
                m_table.push_back(Le32(m_b, Offset(sector) + 4 * i));
        }
        return true;
    }

    // The sectors of the chain from `first` in `table`, each below `limit`; none when it
    // leaves them, loops or does not end.
    std::optional<std::vector<std::uint32_t>> Chain(const std::vector<std::uint32_t>& table, std::uint32_t first,
                                                    std::size_t limit)
    {
        std::vector<std::uint32_t> chain;
        for (std::uint32_t at = first; at != kEndOfChain; at = table[at]) {
            if (at > kLastRegular || at >= limit || at >= table.size() || chain.size() >= limit ||
                !m_work.Step(m_sector))
                return std::nullopt;
            chain.push_back(at);
        }
        return chain;
    }

    bool ReadDirectory()
    {
        const auto chain = Chain(m_table, Le32(m_b, 0x30), m_sectors);
        if (!chain || chain->empty())
            return false;
        for (const std::uint32_t sector : *chain)
            for (std::size_t entry = 0; entry < m_sector / 128; ++entry)
                m_entries.push_back(m_b.substr(Offset(sector) + entry * 128, 128));
        return !m_entries.empty() && m_entries[0][0x42] == 5;  // the root comes first
    }

    std::uint64_t StreamSize(std::string_view entry) const
    {
        // A version 3 file may leave anything in the upper half.
        const std::uint64_t high = m_version3 ? 0 : Le32(entry, 0x7C);
        return high << 32 | Le32(entry, 0x78);
    }

    bool StreamsFit()
    {
        const std::uint64_t cutoff = Le32(m_b, 0x38);
        const std::size_t miniSector = std::size_t{1} << std::min<unsigned>(Le16(m_b, 0x20), 12);
        ChainLengths lengths(m_table, m_sectors, m_sector, m_work);
        // The small streams live in the root's stream, in mini sectors chained by their own table.
        const std::string_view root = m_entries[0];
        const std::uint64_t miniStreamSize = StreamSize(root);
        if (!Fits(lengths, Le32(root, 0x74), miniStreamSize, m_sector))
            return false;
        const std::uint64_t miniSectors = (miniStreamSize + miniSector - 1) / miniSector;
        std::vector<std::uint32_t> miniTable;
        const std::uint32_t miniTableSectors = Le32(m_b, 0x40);
        if (miniTableSectors > 0) {
            const auto chain = Chain(m_table, Le32(m_b, 0x3C), m_sectors);
            if (!chain || chain->size() < miniTableSectors)
                return false;
            for (const std::uint32_t sector : *chain)
                for (std::size_t i = 0; i < m_sector / 4; ++i)
                    miniTable.push_back(Le32(m_b, Offset(sector) + 4 * i));
        }
        ChainLengths miniLengths(miniTable, static_cast<std::size_t>(std::min<std::uint64_t>(miniSectors, SIZE_MAX)),
                                 miniSector, m_work);
        for (std::size_t i = 1; i < m_entries.size(); ++i) {
            const std::string_view entry = m_entries[i];
            if (!m_work.Step(entry.size()))
                return false;
            if (entry[0x42] != 2)
                continue;  // only streams have data
            const std::uint64_t size = StreamSize(entry);
            const std::uint32_t first = Le32(entry, 0x74);
            const bool fits = size >= cutoff ? Fits(lengths, first, size, m_sector)
                                             : Fits(miniLengths, first, size, miniSector);
            if (!fits)
                return false;
        }
        return true;
    }

    // Whether the chain from `first` holds `size` bytes in sectors of `sector` bytes.
    static bool Fits(ChainLengths& lengths, std::uint32_t first, std::uint64_t size, std::size_t sector)
    {
        if (size == 0)
            return true;
        const std::optional<std::size_t> length = lengths.From(first);
        return length && *length >= (size + sector - 1) / sector;
    }

    std::string_view m_b;
    Work& m_work;
    std::size_t m_sector = 512;
    std::size_t m_sectors = 0;
    bool m_version3 = true;
    std::vector<std::uint32_t> m_table;
    std::vector<std::string_view> m_entries;
};

bool CompoundWhole(std::string_view b, Work& work) { return CompoundFile(b, work).Whole(); }

// A ZIP container ends with its end record; the central directory it names lies
// before it, and each of its entries names a local entry whose data lies before the
// directory.
bool ZipWhole(std::string_view b, Work& work)
{
    if (b.size() < 22)
        return false;
    const std::size_t lowest = b.size() > 22 + 65535 ? b.size() - 22 - 65535 : 0;
    for (std::size_t at = b.size() - 22 + 1; at-- > lowest;) {
        if (b.substr(at, 4) != "PK\x05\x06")
            continue;
        const std::uint64_t commentLength = Le16(b, at + 20);
        if (at + 22 + commentLength != b.size())
            return false;
        std::uint64_t entries = Le16(b, at + 10);
        std::uint64_t directorySize = Le32(b, at + 12);
        std::uint64_t directoryAt = Le32(b, at + 16);
        std::uint64_t directoryLimit = at;
        // ZIP64: a locator just before the end record names the larger end record. A
        // field at its largest value asks for one, but a writer may leave it out where
        // the value fits as it is (65,535 entries): the end record then says it all.
        const bool zip64 = at >= 20 && b.substr(at - 20, 4) == "PK\x06\x07";
        if (zip64 && (entries == 0xFFFF || directorySize == 0xFFFFFFFFu || directoryAt == 0xFFFFFFFFu)) {
            const std::uint64_t record = Le64(b, at - 20 + 8);
            if (record > at - 20 || at - 20 - record < 56 || b.substr(static_cast<std::size_t>(record), 4) != "PK\x06\x06")
                return false;
            entries = Le64(b, static_cast<std::size_t>(record) + 32);
            directorySize = Le64(b, static_cast<std::size_t>(record) + 40);
            directoryAt = Le64(b, static_cast<std::size_t>(record) + 48);
            directoryLimit = record;
        }
        if (directoryAt > directoryLimit || directorySize > directoryLimit - directoryAt ||
            entries > directorySize / 46)
            return false;
        std::size_t entry = static_cast<std::size_t>(directoryAt);
        const std::size_t directoryEnd = static_cast<std::size_t>(directoryAt + directorySize);
        for (std::uint64_t i = 0; i < entries; ++i) {
            if (entry + 46 > directoryEnd || b.substr(entry, 4) != "PK\x01\x02" || !work.Step(46))
                return false;
            std::uint64_t packed = Le32(b, entry + 20);
            std::uint64_t local = Le32(b, entry + 42);
            const std::size_t nameLength = Le16(b, entry + 28);
            const std::size_t extraLength = Le16(b, entry + 30);
            const std::size_t next = entry + 46 + nameLength + extraLength + Le16(b, entry + 32);
            if (next > directoryEnd)
                return false;
            if (packed == 0xFFFFFFFFu || local == 0xFFFFFFFFu) {
                // The ZIP64 field holds, in this order, the sizes and offset that did not fit.
                const std::string_view extra = b.substr(entry + 46 + nameLength, extraLength);
                std::size_t field = 0;
                while (field + 4 <= extra.size() && Le16(extra, field) != 1)
                    field += 4 + Le16(extra, field + 2);
                if (field + 4 > extra.size())
                    return false;
                std::size_t value = field + 4;
                const auto take = [&](std::uint64_t& target) {
                    if (value + 8 > extra.size())
                        return false;
                    target = Le64(extra, value);
                    value += 8;
                    return true;
                };
                std::uint64_t unpacked = 0;
                if ((Le32(b, entry + 24) == 0xFFFFFFFFu && !take(unpacked)) ||
                    (packed == 0xFFFFFFFFu && !take(packed)) || (local == 0xFFFFFFFFu && !take(local)))
                    return false;
            }
            if (local > directoryAt || directoryAt - local < 30 || b.substr(static_cast<std::size_t>(local), 4) != "PK\x03\x04")
                return false;
            const std::uint64_t dataAt = local + 30 + Le16(b, static_cast<std::size_t>(local) + 26) +
                                         Le16(b, static_cast<std::size_t>(local) + 28);
            if (dataAt > directoryAt || packed > directoryAt - dataAt)
                return false;
            entry = next;
        }
        return true;
    }
    return false;
}

bool ReadsWhole(std::string_view b, Work& work)
{
    using namespace std::string_view_literals;
    if (StartsWith(b, "%PDF-"))
        return PdfWhole(b, work);
    if (StartsWith(b, "\x89PNG\r\n\x1A\n"sv))
        return PngWhole(b, work);
    if (StartsWith(b, "\xFF\xD8\xFF"sv))
        return JpegWhole(b, work);
    if (StartsWith(b, "GIF87a") || StartsWith(b, "GIF89a"))
        return GifWhole(b, work);
    if (StartsWith(b, "BM"))
        return BmpWhole(b);
    if (StartsWith(b, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv))
        return CompoundWhole(b, work);
    if (StartsWith(b, "PK\x03\x04"sv))
        return ZipWhole(b, work);
    return false;
}

}  // namespace

bool ReadsWhole(std::string_view b, const std::function<bool()>& passed)
{
    Work work(passed);
    return work.Step(0) && ReadsWhole(b, work) && !work.Stopped();
}

namespace {

// Reads the open file `fd` of `size` bytes whole, asking `work` before each piece.
bool ReadOpenFile(int fd, std::size_t size, std::string& bytes, Work& work)
{
    bytes.assign(size, '\0');
    for (std::size_t done = 0; done < size;) {
        const std::size_t piece = std::min(kReadPiece, size - done);
        if (!work.Step(piece))
            return false;
        // A read error, or the file grew shorter while it was read, ends the check.
        if (platform::ReadFull(fd, bytes.data() + done, piece, nullptr, static_cast<off_t>(done)) != piece)
            return false;
        done += piece;
    }
    return true;
}

}  // namespace

bool FileReadsWhole(const std::filesystem::path& file, const std::function<bool()>& passed)
{
    Work work(passed);
    // Opened first and measured through its descriptor: whatever lies at the name (a
    // FIFO, a device) never holds the check, and the size is the opened file's own.
    const int fd = platform::OpenRegularFile(file.string(), true);
    if (fd < 0)
        return false;
    struct stat st {};
    std::string bytes;
    const bool read = ::fstat(fd, &st) == 0 && static_cast<std::uintmax_t>(st.st_size) <= kMaxCheckedBytes &&
                      work.Step(0) && ReadOpenFile(fd, static_cast<std::size_t>(st.st_size), bytes, work);
    ::close(fd);
    return read && ReadsWhole(bytes, work) && !work.Stopped();
}

}  // namespace markscan
