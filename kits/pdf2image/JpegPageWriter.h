#pragma once
// JpegPageWriter: writes rendered pages as baseline JPEG files straight from the
// renderer's rows (8-bit RGB or grey), with libjpeg's standard tables at the given
// quality. One writer belongs to one thread and is reused for every page it writes,
// so its compressor is set up once.
// jpeglib.h needs size_t and FILE declared before it.
#include <csetjmp>
#include <cstddef>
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

class JpegPageWriter {
public:
    JpegPageWriter();
    ~JpegPageWriter();
    JpegPageWriter(const JpegPageWriter&) = delete;
    JpegPageWriter& operator=(const JpegPageWriter&) = delete;

    // Writes `rows` to `path` (replacing it); false when the file cannot be written,
    // and then no partial file is left behind.
    bool Write(const PageRows& rows, const std::string& path, int quality);

private:
    struct ErrorManager {
        jpeg_error_mgr base;
        std::jmp_buf exit;
    };
    static void OnError(j_common_ptr info);
    bool Compress(const PageRows& rows, std::FILE* file, int quality);
    JSAMPROW Row(const PageRows& rows, JDIMENSION y);

    jpeg_compress_struct m_info{};
    ErrorManager m_error{};
    static constexpr std::size_t kFileBufferBytes = 256 * 1024;
    std::vector<char> m_fileBuffer;         // the open file's stdio buffer
    std::vector<unsigned char> m_row;       // one row laid over the paper
    std::vector<unsigned char> m_coverage;  // its coverage, one byte per channel
};

}  // namespace pdf2image
