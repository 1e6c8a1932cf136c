#pragma once
// INI profile files with the behaviour of the Windows profile functions: sections and
// keys compared without regard to case, blanks around keys and values trimmed, a
// value in matching quotes unquoted, defaults for what is missing, UTF-8 files
// (a UTF-8 or UTF-16LE byte-order mark is understood; a UTF-16LE file stays one).
// Writing creates the file and the section and rewrites only the lines it changes:
// every other line keeps its bytes, whatever they are, and its line end. A write holds
// a lock that every program of the suite takes for writing the file, starts from the
// file as it is then and replaces it whole, so no program's write is lost and readers
// see the old file or the new one, never part of one. A settings file reached through
// a symbolic link is written through it; the file keeps its mode (and its owner where
// the process may give it). A file that gives no one the right to write it (mode
// 0444, Windows' read-only attribute, which binds administrators too), or that cannot
// be read, or that is not a regular file (a FIFO, a socket) is never written.
// A file is parsed once and kept while it stays the same on disk (a change by another
// process is seen at the next call); each write writes the file once and flushes it
// to disk before it replaces the old one.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"

namespace platform {

// Copies the value (or `defaultValue`) into `buffer` of `size` characters and returns
// the number of characters copied; size - 1 when the value was cut. With a null
// `section` it lists the section names, with a null `key` the section's key names,
// each ended by a NUL with one more NUL at the end (size - 2 when cut).
SUITE_EXPORT DWORD GetPrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                                            wchar_t* buffer, DWORD size, const wchar_t* file);
// The value read as an integer: blanks skipped, an optional sign, decimal digits (or
// a 0x, 0o or 0b prefix) up to the first other character; no digits give 0. A
// missing key or an empty value gives `defaultValue`.
SUITE_EXPORT UINT GetPrivateProfileIntW(const wchar_t* section, const wchar_t* key, int defaultValue, const wchar_t* file);
// Sets the value; a null `value` deletes the key, a null `key` the whole section.
// FALSE when the file was not written (also when another program held the file's
// lock for longer than a write waits for it, a few seconds, as one that stopped while
// it writes would), when a name or value would write other lines (a line break
// anywhere, ']' in a section name, '=', '[' or ']' in a key), or when a name could not
// be read back (a key starting with ';', blanks at either end of a section or key
// name).
SUITE_EXPORT BOOL WritePrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                                             const wchar_t* file);

// One change of WriteProfileChanges: as WritePrivateProfileStringW with the same
// section, key and value (no key: the section is deleted; no value: the key).
struct ProfileChange {
    std::wstring section;
    std::optional<std::wstring> key;
    std::optional<std::wstring> value;
};
// Makes the changes in order and writes the file once; nothing is written when one of
// them is refused.
SUITE_EXPORT BOOL WriteProfileChanges(const std::wstring& file, const std::vector<ProfileChange>& changes);

// Convenience forms for code inside a module.
SUITE_EXPORT std::wstring ReadProfileString(const std::wstring& file, const std::wstring& section,
                                            const std::wstring& key, const std::wstring& defaultValue = L"");
SUITE_EXPORT std::vector<std::wstring> ReadProfileSections(const std::wstring& file);
SUITE_EXPORT std::vector<std::wstring> ReadProfileKeys(const std::wstring& file, const std::wstring& section);
// Calls `visit` with each entry of the section in file order: key name and value
// (unquoted, as read). The texts are valid during the call only; `visit` must not call
// the functions here.
SUITE_EXPORT void ReadProfileEntries(const std::wstring& file, const std::wstring& section,
                                     const std::function<void(std::wstring_view key, std::wstring_view value)>& visit);

// A key standing for any text, such as a file name: the text with '%', '=', '[', ']',
// ';', control characters, the capital letters the key compare folds, and blanks at
// either end written as '%' and two lower-case hex digits. Every text can be written as
// a key this way, and texts that differ (in case too) give keys that differ.
SUITE_EXPORT std::wstring ProfileKeyOf(std::wstring_view text);
// The text of such a key; nothing when a '%' is not followed by two hex digits.
SUITE_EXPORT std::optional<std::wstring> TextOfProfileKey(std::wstring_view key);

}  // namespace platform
