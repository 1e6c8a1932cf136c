#include "inkvale/shell/ReplyRecords.h"

#include "common/NextField.h"
#include "common/PktParser.h"
#include "platform/ModuleLog.h"

namespace {

constexpr wchar_t kFieldDelimiters[] = {PKT_FIELD_SEP, PKT_RECORD_SEP, 0};

}  // namespace

std::vector<std::wstring_view> ReplyRecords(std::wstring_view reply)
{
    reply = reply.substr(0, reply.find(L'\0'));
    std::vector<std::wstring_view> records;
    while (!reply.empty()) {
        const std::size_t end = reply.find(PKT_RECORD_SEP);
        if (end != 0)
            records.push_back(reply.substr(0, end));
        if (end == std::wstring_view::npos)
            break;
        reply.remove_prefix(end + 1);
    }
    return records;
}

std::vector<std::wstring_view> RecordFields(std::wstring_view record)
{
    std::vector<std::wstring_view> fields;
    bool atEnd = false;
    while (const auto field = NextFieldView(record, kFieldDelimiters, atEnd))
        fields.push_back(*field);
    return fields;
}

std::optional<std::wstring> GateReply(const std::function<int(wchar_t* out)>& query)
{
    std::vector<wchar_t> buffer(PKT_TEXT_LEN, L'\0');
    if (!query(buffer.data()))
        return std::nullopt;
    buffer.back() = L'\0';
    return std::wstring(buffer.data());
}

std::vector<std::vector<std::wstring_view>> LoggedReplyFields(std::wstring_view reply, const wchar_t* readerName)
{
    reply = reply.substr(0, reply.find(L'\0'));
    platform::LogWriteln(FALSE, L"%s : %s", readerName, std::wstring(reply).c_str());
    std::vector<std::vector<std::wstring_view>> records;
    for (const std::wstring_view record : ReplyRecords(reply))
        records.push_back(RecordFields(record));
    return records;
}
