#pragma once
// The rules of the content uploader's local list: which files it takes, which names
// the file server refuses, and how sizes and dates read.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The message shown for a name with a forbidden character.
inline constexpr wchar_t kForbiddenFileNameText[] =
    L"파일 이름에는 아래의 문자가 사용될 수 없습니다.\n(' , ~ \\ / : ? * < > |)";

// "avi", "wmv", "mp4" or "flv", letter case ignored.
bool IsVideoExtension(std::wstring_view extension);
// True when the name holds one of ' , ~ \ / : ? * < > |
bool HasForbiddenNameChar(std::wstring_view name);

// "1,000 B", "2 KB", "95.36 MB", "4.65 GB": the size in the largest unit it reaches
// (B, KB, MB, GB), whole units with thousands separators, hundredths cut (not
// rounded), and ".00" left out.
std::wstring FileSizeText(std::uint64_t size);
// The size text of a local file; empty when the file cannot be read.
std::wstring LocalFileSizeText(const std::filesystem::path& file);
// The last-write time as "%Y-%m-%d %p %H:%M:%S"; "알수없슴" when the file is not
// there; the current time when its time cannot be read.
std::wstring LocalFileDateText(const std::filesystem::path& file);
