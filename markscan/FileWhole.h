#pragma once
// Whether a downloaded file reads whole by its own structure, for a server that names
// no size to check it against: a file cut short must not pass for the paper.
#include <filesystem>
#include <string_view>

namespace markscan {

// True when the bytes are a whole file of a kind whose end can be told: PDF (its
// last "%%EOF"), PNG (its chunks up to IEND), JPEG (its end marker), GIF (its
// trailer), BMP (the size in its header), a compound document such as HWP, DOC or
// PPT (whole sectors, its allocation sectors inside the file) and a ZIP container such
// as HWPX, DOCX or PPTX (its end record and the directory it names). Any other kind
// cannot be told whole and gives false.
bool ReadsWhole(std::string_view bytes);
// The same for a file; false when it cannot be read.
bool FileReadsWhole(const std::filesystem::path& file);

}  // namespace markscan
