#pragma once
// What makes a kept answer sheet checkable: a key of this account's own, kept apart
// from the sheets in the program's private folder (<local application data>/MARKSCAN/
// Keys, mode 0700, the key file 0600), made at first use. Each group of a sheet's fields
// (an answer, the attempt's time, a page's ink) is written with its seal, a keyed digest
// (HMAC-SHA-256) of the attempt and the group: an answer or a time edited by hand, cut
// or put in from elsewhere no longer matches its seal, and is told apart from one the
// program wrote.
#include <optional>
#include <string>
#include <vector>

namespace markscan {

struct AttemptKey;

class SheetSeal {
public:
    // This account's key, read, or made when there is none; a key of this account's
    // that others may read is made private again and used. None when it cannot be read
    // or made, or when the file is no key of this account (another owner, a link, no
    // plain file, another size): `why` (when given) then says which, in words for the log.
    static std::optional<SheetSeal> Load(std::string* why = nullptr);
    explicit SheetSeal(std::string key) : m_key(std::move(key)) {}

    // The seal of `group` (the fields in order) for `attempt`: 64 hexadecimal digits.
    std::wstring Of(const AttemptKey& attempt, const std::vector<std::wstring>& group) const;
    bool Matches(const AttemptKey& attempt, const std::vector<std::wstring>& group, const std::wstring& seal) const;

    // Where the key is kept; empty without a local data folder.
    static std::string KeyPath();

private:
    static std::optional<SheetSeal> LoadKey(std::string& why);

    std::string m_key;
};

}  // namespace markscan
