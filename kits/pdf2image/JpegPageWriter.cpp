#include "kits/pdf2image/JpegPageWriter.h"

#include <cstdio>
#include <filesystem>

namespace pdf2image {
namespace {

// The page files have always said 96 dots per inch in their JFIF header, whatever
// the resolution they were rendered at; readers go by the pixel size.
constexpr UINT16 kStoredDensity = 96;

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

bool JpegPageWriter::Write(const PageRows& rows, const std::string& path, int quality)
{
    if (!rows.data || rows.width <= 0 || rows.height <= 0)
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool compressed = Compress(rows, file, quality);
    const bool closed = std::fclose(file) == 0;
    if (compressed && closed)
        return true;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return false;
}

// No object with a destructor lives in this frame: a libjpeg error jumps back into it.
bool JpegPageWriter::Compress(const PageRows& rows, std::FILE* file, int quality)
{
    if (setjmp(m_error.exit)) {
        jpeg_abort_compress(&m_info);
        return false;
    }
    jpeg_stdio_dest(&m_info, file);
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
        JSAMPROW row = const_cast<JSAMPROW>(rows.data + static_cast<std::size_t>(m_info.next_scanline) *
                                                            static_cast<std::size_t>(rows.bytesPerRow));
        jpeg_write_scanlines(&m_info, &row, 1);
    }
    jpeg_finish_compress(&m_info);
    return !std::ferror(file);
}

}  // namespace pdf2image
