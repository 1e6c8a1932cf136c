#include "uploaders/common/JsonRequest.h"

#include <json/writer.h>

#include <memory>
#include <sstream>

#include "platform/TextCodec.h"

namespace {

// The UTF-8 text of `text`, cut to `limit` bytes without splitting a character.
std::string CodePageText(std::wstring_view text, std::size_t limit)
{
    std::string bytes = platform::ToUtf8(text);
    if (bytes.size() <= limit)
        return bytes;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
        --end;
    bytes.resize(end);
    return bytes;
}

}  // namespace

void CJsonRequest::SetJsonString(std::wstring_view value, std::wstring_view key)
{
    m_root[CodePageText(key, kMaxTextBytes)] = Json::Value(CodePageText(value, kMaxTextBytes));
}

void CJsonRequest::SetJsonNumber(int value, std::wstring_view key) { SetJsonString(std::to_wstring(value), key); }

std::wstring CJsonRequest::JsonToString() const
{
    // The styled writer's text for an object of strings, without its \u escapes.
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    builder["commentStyle"] = "None";
    builder["emitUTF8"] = true;
    std::ostringstream out;
    const std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
    writer->write(m_root, &out);
    out << '\n';
    std::wstring text = platform::FromUtf8(out.str());
    if (text.size() > kMaxRequestChars)
        return {};
    return text;
}
