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
// None when that is no safe file name (empty, "." or "..", a control character),
// so a file named by the server never lands outside the board files folder.
std::optional<std::wstring> LocalFileName(std::wstring_view serverPath);

// A new, empty file with a name of its own in `folder` (never one a server could
// name), for a download that is moved into place afterwards; empty on failure.
std::wstring PrivateTemporaryFile(const std::wstring& folder);

// A local path of the suite's wide text as a file-system path (UTF-8 file names).
std::filesystem::path FsPath(std::wstring_view path);

// The text after the last '.' of a file name; empty without one.
std::wstring FileExtension(std::wstring_view fileName);

}  // namespace markscan
