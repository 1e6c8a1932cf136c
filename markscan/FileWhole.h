#pragma once
// Whether a downloaded file reads whole by its own structure, for a server that names
// no size to check it against: a file cut short must not pass for the paper.
#include <filesystem>
#include <functional>
#include <string_view>

namespace markscan {

// True when the bytes are a whole file of a kind whose end can be told, read by its
// structure to its end: PDF (its last end mark and the cross-reference section and
// objects it names), PNG (its chunks up to IEND), JPEG (its segments and scans up to
// the end marker, a Huffman-coded scan's data unit by unit to its last, and by then
// every component of its frame coded, in a progressive frame every coefficient to its
// last bit), GIF (its blocks up to the trailer), BMP (the size in its header), a
// compound document such as HWP, DOC or PPT (its allocation table, directory and every
// stream's sectors inside the file) and a ZIP container such as HWPX, DOCX or PPTX
// (its end record, the directory it names and the entries that directory names). Any
// other kind cannot be told whole and gives false. The check's time grows with the
// size of the bytes only: a progressive JPEG's scans, which pass its blocks again and
// again, may pass 256 blocks per byte of the file in all (32 per bit; a block's DC
// coefficient takes a bit at least, and a writer's scans pass each block 3 to 21
// times), and a file whose scans pass more is not whole. `passed`, when given, is
// asked before the check and again after each 256 KiB or so of work (bytes read, a
// picture's blocks passed): once it says true (a transfer's deadline passed) the
// check gives up with false.
bool ReadsWhole(std::string_view bytes, const std::function<bool()>& passed = {});
// The same for a file, read in pieces with `passed` asked before each MiB; false when
// it cannot be read or is larger than 512 MiB.
bool FileReadsWhole(const std::filesystem::path& file, const std::function<bool()>& passed = {});

}  // namespace markscan
