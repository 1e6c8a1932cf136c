#pragma once
// The local folder of the answer-sheet library's files (exam papers and downloaded
// answer pages) and the names of the files placed in it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace markscan {

// "<local application data>/MARKSCAN/BoardFiles", created with its missing parents
// each time it is asked for; empty when it cannot be created.
std::wstring GetBoardFilesFolder();

// The local file name for a server path: the text after its last '/' (or '\').
// None when that is no plain file name ("", "." or ".."), so a file named by the
// server never lands outside the board files folder.
std::optional<std::wstring> LocalFileName(std::wstring_view serverPath);

// A local path of the suite's wide text as a file-system path (UTF-8 file names).
std::filesystem::path FsPath(std::wstring_view path);

// The text after the last '.' of a file name; empty without one.
std::wstring FileExtension(std::wstring_view fileName);

}  // namespace markscan
