#pragma once
// Whether a downloaded file reads whole by its own structure, for a server that names
// no size to check it against: a file cut short must not pass for the paper.
#include <filesystem>
#include <string_view>

namespace markscan {

// True when the bytes are a whole file of a kind whose end can be told, read by its
// structure to its end: PDF (its last end mark and the cross-reference section and
// objects it names), PNG (its chunks up to IEND), JPEG (its segments and scans up to
// the end marker), GIF (its blocks up to the trailer), BMP (the size in its header), a
// compound document such as HWP, DOC or PPT (its allocation table, directory and every
// stream's sectors inside the file) and a ZIP container such as HWPX, DOCX or PPTX (its
// end record, the directory it names and the entries that directory names). Any other
// kind cannot be told whole and gives false.
bool ReadsWhole(std::string_view bytes);
// The same for a file; false when it cannot be read.
bool FileReadsWhole(const std::filesystem::path& file);

}  // namespace markscan
