#pragma once
// The files this computer keeps for one member's attempt at one task of a test: each
// one below a folder of <local application data>/MARKSCAN, named after its attempt
// and written whole (beside its place, flushed to disk and renamed into place), so
// that a crash or a kill leaves the file before or after a write, never part of one.
// Its content begins with the attempt's key, which tells the attempt for sure, then
// the fields of the file's kind.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace markscan {

struct AttemptKey;

// A file of `kind` ("Rollbacks", "Sheets") for attempts.
class AttemptFiles {
public:
    explicit AttemptFiles(std::string kind) : m_kind(std::move(kind)) {}

    // The file of `attempt`; empty without a local application data folder.
    std::string PathOf(const AttemptKey& attempt) const;
    // Writes the file of `attempt` whole with `fields` after its key; false when it
    // could not be written (the file then is as it was).
    bool Write(const AttemptKey& attempt, const std::vector<std::wstring>& fields) const;
    // Removes the file; true when it is gone (also when there was none).
    bool Remove(const AttemptKey& attempt) const;
    // The fields of the file of `attempt`. Read::Absent when there is none;
    // Read::Unreadable when it cannot be read, is no file of this kind, or names
    // another attempt (put at this one's name from elsewhere).
    enum class Read { Found, Absent, Unreadable };
    Read Fields(const AttemptKey& attempt, std::vector<std::wstring>& fields) const;

private:
    std::string Folder() const;

    std::string m_kind;
};

// Fields as text and back: each field its length in UTF-8 bytes in decimal, ':' and
// its bytes, so that a field may hold any character. None for a text that is not
// such a list, or longer than `maxFields` fields.
std::string JoinFields(const std::vector<std::wstring>& fields);
std::optional<std::vector<std::wstring>> SplitFields(std::string_view text, std::size_t maxFields);

}  // namespace markscan
