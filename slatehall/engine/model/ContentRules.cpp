#include "slatehall/engine/model/ContentRules.h"

#include <cwctype>

#include "platform/Format.h"
#include "platform/PathText.h"
#include "slatehall/engine/model/ContentItem.h"

namespace {

// The leading decimal number of a text, as _wtoi reads it: blanks, a sign, digits.
int LeadingNumber(std::wstring_view text)
{
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        if (value > 0x7FFFFFFF)
            return negative ? -0x7FFFFFFF - 1 : 0x7FFFFFFF;
    }
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

std::wstring PageDisplayText(std::wstring_view pageName, bool force, std::wstring_view pageTitle,
                             std::wstring_view pageFormat)
{
    constexpr std::wstring_view kPrefix = L"Page ";
    if (pageName.substr(0, kPrefix.size()) != kPrefix)
        return std::wstring(pageName);
    const int number = LeadingNumber(pageName.substr(kPrefix.size()));
    if (force || pageTitle.empty())
        return platform::FormatW(std::wstring(pageFormat).c_str(), number);
    return platform::FormatW(L"%s% 03d", std::wstring(pageTitle).c_str(), number);
}

int NumberOfLastThree(std::wstring_view text)
{
    return LeadingNumber(text.size() > 3 ? text.substr(text.size() - 3) : text);
}

int LastWhiteboardPageNo(std::span<const stCONTENT_ITEM* const> items)
{
    int highest = 0;
    for (const stCONTENT_ITEM* item : items) {
        if (item && platform::EqualNoCase(item->contentName, kContentWhiteboard))
            highest = std::max(highest, NumberOfLastThree(item->pageName));
    }
    return highest;
}

int NextWhiteboardPageNo(std::span<const stCONTENT_ITEM* const> items)
{
    if (items.empty())
        return 1;
    const int next = LastWhiteboardPageNo(items) + 1;
    return next > kMaxWhiteboardPages ? -1 : next;
}

bool IsSameRow(const stCONTENT_ITEM& item, std::wstring_view contentName, std::wstring_view pageName)
{
    return platform::EqualNoCase(item.contentName, platform::FileNameOf(contentName)) &&
           platform::FileNameOf(item.pageName) == platform::FileNameOf(pageName);
}

std::wstring PageName(int number) { return platform::FormatW(L"Page %03d", number); }
