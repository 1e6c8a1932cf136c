#include "kits/pdf2image/JpegPageWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <jerror.h>

namespace pdf2image {
namespace {

// The page files have always said 96 dots per inch in their JFIF header, whatever
// the resolution they were rendered at; readers go by the pixel size.
constexpr UINT16 kStoredDensity = 96;

constexpr unsigned kPaper = 255;

// x / 255 for x up to 255 * 255, rounded as the renderer rounds.
constexpr unsigned char Div255(unsigned x) { return static_cast<unsigned char>((x + (x >> 8) + 0x80) >> 8); }

constexpr std::uint64_t kAllOfEight = ~std::uint64_t{0};

// True when every pixel of the row has the coverage `value` (0 or 255).
bool Uniform(const unsigned char* coverage, int count, unsigned char value)
{
    const std::uint64_t eightOfValue = value ? kAllOfEight : 0;
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, coverage + x, sizeof eight);
        if (eight != eightOfValue)
            return false;
    }
    for (; x < count; ++x)
        if (coverage[x] != value)
            return false;
    return true;
}

// Lays `count` bytes over white paper, each by its own coverage byte, sixteen at a
// time in 16-bit lanes (the products stay below 65536).
void OverPaper(unsigned char* bytes, const unsigned char* coverage, std::size_t count)
{
    using Bytes = unsigned char __attribute__((vector_size(16)));
    using Lanes = std::uint16_t __attribute__((vector_size(32)));
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        Bytes b;
        Bytes a;
        std::memcpy(&b, bytes + i, sizeof b);
        std::memcpy(&a, coverage + i, sizeof a);
        const Lanes cover = __builtin_convertvector(a, Lanes);
        const Lanes x = (255 - cover) * kPaper + cover * __builtin_convertvector(b, Lanes);
        b = __builtin_convertvector((x + (x >> 8) + 0x80) >> 8, Bytes);
        std::memcpy(bytes + i, &b, sizeof b);
    }
    for (; i < count; ++i)
        bytes[i] = Div255((255 - coverage[i]) * kPaper + coverage[i] * bytes[i]);
}

}  // namespace

JpegPageWriter::JpegPageWriter()
{
    m_info.err = jpeg_std_error(&m_error.base);
    m_error.base.error_exit = &JpegPageWriter::OnError;
    // Warnings and traces would go to stderr; a failed page is reported by the result.
    m_error.base.output_message = [](j_common_ptr) {};
    jpeg_create_compress(&m_info);
}

JpegPageWriter::~JpegPageWriter() { jpeg_destroy_compress(&m_info); }

void JpegPageWriter::OnError(j_common_ptr info)
{
    // libjpeg must not return from here: back to the setjmp in Compress.
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->exit, 1);
}

bool OutputAllowance::TakeFrom(std::atomic<std::uint64_t>& left, std::uint64_t bytes)
{
    std::uint64_t now = left.load();
    do {
        if (now < bytes)
            return false;
    } while (!left.compare_exchange_weak(now, now - bytes));
    return true;
}

bool OutputAllowance::Take(std::uint64_t bytes)
{
    if (!TakeFrom(m_left, bytes)) {
        m_spent = true;
        return false;
    }
    if (m_shared.take && !m_shared.take(m_shared.context, bytes)) {
        m_left += bytes;
        m_spent = true;
        return false;
    }
    return true;
}

void OutputAllowance::GiveBack(std::uint64_t bytes)
{
    m_left += bytes;
    if (m_shared.giveBack)
        m_shared.giveBack(m_shared.context, bytes);
}

bool JpegPageWriter::Write(const PageRows& rows, const std::string& path, int quality, OutputAllowance* allowance)
{
    if (!rows.data || rows.width <= 0 || rows.height <= 0 || (allowance && allowance->Spent()))
        return false;
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file)
        return false;
    // The encoder's output leaves in a few large writes of its own buffer.
    std::setvbuf(m_file, nullptr, _IONBF, 0);
    m_fileBuffer.resize(kFileBufferBytes);
    m_allowance = allowance;
    m_taken = 0;
    const bool compressed = Compress(rows, quality);
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (compressed && closed)
        return true;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    if (m_allowance)
        m_allowance->GiveBack(m_taken);
    return false;
}

void JpegPageWriter::StartOutput(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<Destination*>(info->dest);
    destination->base.next_output_byte = destination->writer->m_fileBuffer.data();
    destination->base.free_in_buffer = destination->writer->m_fileBuffer.size();
}

boolean JpegPageWriter::FlushFull(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<Destination*>(info->dest);
    destination->writer->Flush(info, destination->writer->m_fileBuffer.size());
    StartOutput(info);
    return TRUE;
}

void JpegPageWriter::FlushRest(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<Destination*>(info->dest);
    destination->writer->Flush(info, destination->writer->m_fileBuffer.size() - destination->base.free_in_buffer);
}

void JpegPageWriter::Flush(j_compress_ptr info, std::size_t bytes)
{
    if (bytes == 0)
        return;
    if (m_allowance && !m_allowance->Take(bytes))
        ERREXIT(info, JERR_FILE_WRITE);
    m_taken += m_allowance ? bytes : 0;
    if (std::fwrite(m_fileBuffer.data(), 1, bytes, m_file) != bytes)
        ERREXIT(info, JERR_FILE_WRITE);
}

// No object with a destructor lives in this frame: a libjpeg error jumps back into it.
bool JpegPageWriter::Compress(const PageRows& rows, int quality)
{
    if (setjmp(m_error.exit)) {
        jpeg_abort_compress(&m_info);
        return false;
    }
    m_destination.base.init_destination = &JpegPageWriter::StartOutput;
    m_destination.base.empty_output_buffer = &JpegPageWriter::FlushFull;
    m_destination.base.term_destination = &JpegPageWriter::FlushRest;
    m_destination.writer = this;
    m_info.dest = &m_destination.base;
    m_info.image_width = static_cast<JDIMENSION>(rows.width);
    m_info.image_height = static_cast<JDIMENSION>(rows.height);
    m_info.input_components = rows.grey ? 1 : 3;
    m_info.in_color_space = rows.grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&m_info);
    jpeg_set_quality(&m_info, quality, TRUE);
    m_info.density_unit = 1;
    m_info.X_density = kStoredDensity;
    m_info.Y_density = kStoredDensity;
    jpeg_start_compress(&m_info, TRUE);
    while (m_info.next_scanline < m_info.image_height) {
        JSAMPROW row = Row(rows, m_info.next_scanline);
        jpeg_write_scanlines(&m_info, &row, 1);
    }
    jpeg_finish_compress(&m_info);
    return !std::ferror(m_file);
}

// Row y as the encoder takes it: the rows themselves where fully covered, white where
// bare paper, else a copy laid over the paper while it is still in the cache, just
// before it is encoded.
JSAMPROW JpegPageWriter::Row(const PageRows& rows, JDIMENSION y)
{
    const unsigned char* source = rows.data + static_cast<std::size_t>(y) * static_cast<std::size_t>(rows.bytesPerRow);
    const unsigned char* coverage =
        rows.coverage ? rows.coverage + static_cast<std::size_t>(y) * static_cast<std::size_t>(rows.width) : nullptr;
    if (!coverage || Uniform(coverage, rows.width, 255))
        return const_cast<JSAMPROW>(source);
    const std::size_t channels = rows.grey ? 1 : 3;
    const std::size_t bytes = static_cast<std::size_t>(rows.width) * channels;
    m_row.resize(bytes);
    if (Uniform(coverage, rows.width, 0)) {
        std::memset(m_row.data(), kPaper, bytes);
        return m_row.data();
    }
    std::memcpy(m_row.data(), source, bytes);
    if (channels == 1) {
        OverPaper(m_row.data(), coverage, bytes);
        return m_row.data();
    }
    // One coverage byte for each of a pixel's channels.
    m_coverage.resize(bytes);
    for (std::size_t x = 0; x < static_cast<std::size_t>(rows.width); ++x)
        m_coverage[3 * x] = m_coverage[3 * x + 1] = m_coverage[3 * x + 2] = coverage[x];
    OverPaper(m_row.data(), m_coverage.data(), bytes);
    return m_row.data();
}

}  // namespace pdf2image
