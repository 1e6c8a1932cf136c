#pragma once
// The text of one settings file as the profile functions see it, kept as the bytes of
// the file: a line is looked at when it is asked for, and a change rewrites only the
// lines it changes. Every other line, its line end and the byte-order mark keep their
// bytes, whatever they hold (text in another code page, malformed UTF-8). A file that
// starts with a UTF-16LE byte-order mark stays UTF-16LE.
//
// Memory: the file's bytes, four bytes per section header and, as lookups need them,
// an index of twelve bytes per section and of twelve to twenty-four bytes per entry of
// the sections whose keys were looked up. Blank lines and comments cost only their
// bytes.
//
// Not thread-safe: the profile functions call it under their own lock.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Profile.h"

namespace platform::profile {

class Document {
public:
    Document();  // an empty file
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;

    // The file's whole bytes; nothing for a file of 4 GB or more.
    static std::optional<Document> Parse(std::string bytes);

    // The value of the first `key` in the first section `section` (names compared as
    // EqualNoCase compares), unquoted; nothing when there is none.
    std::optional<std::wstring> Value(std::wstring_view section, std::wstring_view key) const;
    // Every section name in file order, until `visit` answers false.
    void Sections(const std::function<bool(std::wstring_view name)>& visit) const;
    // Every entry of the first section `section` in file order, until `visit` answers
    // false; `value` is unquoted and only decoded when `withValues`.
    void Entries(std::wstring_view section, bool withValues,
                 const std::function<bool(std::wstring_view key, std::wstring_view value)>& visit) const;

    // The file's bytes with the changes made in order (each as WritePrivateProfileStringW
    // makes it). The caller has checked that every name and value keeps to its line.
    std::string Changed(const std::vector<ProfileChange>& changes) const;

private:
    struct Body;
    std::unique_ptr<Body> m_body;
};

}  // namespace platform::profile
