#pragma once
// One conversion or table-update request of the uploaders: a JSON object whose
// members are all strings, written in jsoncpp's styled form: members ascending by
// key, three spaces of indentation, " : " between key and value, a line break at the
// end. Texts are carried in the locale's character set (UTF-8), so letters beyond
// ASCII stay characters in the text instead of \u escapes.
#include <json/value.h>

#include <cstddef>
#include <string>
#include <string_view>

class CJsonRequest {
public:
    // Code-page bytes of one key or value; longer texts are cut at a character boundary.
    static constexpr std::size_t kMaxTextBytes = 10239;
    // Characters of a finished request.
    static constexpr std::size_t kMaxRequestChars = 5119;

    // Stores the value under the key; a key set twice keeps the last value.
    void SetJsonString(std::wstring_view value, std::wstring_view key);
    // The number as "%d" text.
    void SetJsonNumber(int value, std::wstring_view key);

    // The written request; empty when it would be longer than kMaxRequestChars (a
    // request cut short would be no JSON at all).
    std::wstring JsonToString() const;

private:
    Json::Value m_root{Json::objectValue};
};
