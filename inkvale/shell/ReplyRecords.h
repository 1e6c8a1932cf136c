#pragma once
// Taking a server reply apart by records: a reply text holds records ended by
// U+0002, each made of fields separated by U+0001. Records are split as wcstok splits
// (empty records are skipped); the fields of a record keep their empty ones. Views
// point into the reply, which ends at its end or its first NUL.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

std::vector<std::wstring_view> ReplyRecords(std::wstring_view reply);
std::vector<std::wstring_view> RecordFields(std::wstring_view record);

// The fields of every record of a reply, after the whole reply was logged as
// "<readerName> : <reply>"; the views point into `reply`.
std::vector<std::vector<std::wstring_view>> LoggedReplyFields(std::wstring_view reply, const wchar_t* readerName);

// Runs one gate query into a zeroed reply buffer of PKT_TEXT_LEN characters; the reply
// text, or none when the gate reported failure.
std::optional<std::wstring> GateReply(const std::function<int(wchar_t* out)>& query);
