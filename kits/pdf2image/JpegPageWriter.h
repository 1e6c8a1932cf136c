#pragma once
// JpegPageWriter: writes rendered pages as baseline JPEG files straight from the
// renderer's rows (8-bit RGB or grey), with libjpeg's standard tables at the given
// quality. One writer belongs to one thread and is reused for every page it writes,
// so its compressor is set up once.
// jpeglib.h needs size_t and FILE declared before it.
#include <atomic>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace pdf2image {

struct PageRows {
    const unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    bool grey = false;  // one byte per pixel; three (R, G, B) otherwise
    // The coverage of each pixel (`width` bytes per row, 0 none, 255 full), or null when
    // the rows are opaque already. Rows with coverage are laid over white paper as they
    // are encoded: a pixel's colour c with coverage a becomes (a c + (255 - a) 255) / 255,
    // rounded as the renderer rounds.
    const unsigned char* coverage = nullptr;
};

// An allowance that others take from too (that of every conversion writing on the
// disk): `take` answers whether `bytes` more fit and takes them when they do.
struct SharedOutputAllowance {
    int (*take)(void* context, unsigned long long bytes) = nullptr;
    void (*giveBack)(void* context, unsigned long long bytes) = nullptr;
    void* context = nullptr;
};

// The bytes the page files of one conversion may take together, shared by the threads
// that write them, and also taken from `shared` when given. Bytes are taken as the
// encoder hands them over, before they reach the file: the files never hold more than
// either allowance, even for a moment.
class OutputAllowance {
public:
    explicit OutputAllowance(std::uint64_t bytes, SharedOutputAllowance shared = {})
        : m_bytes(bytes), m_left(bytes), m_shared(shared)
    {
    }
    // False (and nothing taken) when fewer than `bytes` are left of either; the
    // allowance is then spent for good.
    bool Take(std::uint64_t bytes);
    void GiveBack(std::uint64_t bytes);
    bool Spent() const { return m_spent; }
    // What the files took and still hold.
    std::uint64_t Held() const { return m_bytes - m_left; }

private:
    static bool TakeFrom(std::atomic<std::uint64_t>& left, std::uint64_t bytes);
    const std::uint64_t m_bytes;
    std::atomic<std::uint64_t> m_left;
    const SharedOutputAllowance m_shared;
    std::atomic<bool> m_spent{false};
};

class JpegPageWriter {
public:
    JpegPageWriter();
    ~JpegPageWriter();
    JpegPageWriter(const JpegPageWriter&) = delete;
    JpegPageWriter& operator=(const JpegPageWriter&) = delete;

    // Writes `rows` to `path` (replacing it); false when the file cannot be written or
    // `allowance` (when given) has too few bytes left for it, and then no partial file
    // is left behind and its bytes are given back.
    bool Write(const PageRows& rows, const std::string& path, int quality, OutputAllowance* allowance = nullptr);

private:
    struct ErrorManager {
        jpeg_error_mgr base;
        std::jmp_buf exit;
    };
    // The encoder's output goes to the file through this, counted against the allowance.
    struct Destination {
        jpeg_destination_mgr base;
        JpegPageWriter* writer;
    };
    static void OnError(j_common_ptr info);
    static void StartOutput(j_compress_ptr info);
    static boolean FlushFull(j_compress_ptr info);
    static void FlushRest(j_compress_ptr info);
    void Flush(j_compress_ptr info, std::size_t bytes);
    bool Compress(const PageRows& rows, int quality);
    JSAMPROW Row(const PageRows& rows, JDIMENSION y);

    jpeg_compress_struct m_info{};
    ErrorManager m_error{};
    static constexpr std::size_t kFileBufferBytes = 256 * 1024;
    std::vector<JOCTET> m_fileBuffer;       // the encoder's output on its way to the file
    Destination m_destination{};
    std::FILE* m_file = nullptr;            // the page being written
    OutputAllowance* m_allowance = nullptr;
    std::uint64_t m_taken = 0;              // bytes of this page taken from the allowance
    std::vector<unsigned char> m_row;       // one row laid over the paper
    std::vector<unsigned char> m_coverage;  // its coverage, one byte per channel
};

}  // namespace pdf2image
