#include "slatehall/engine/model/ContentRules.h"


#include "platform/Format.h"
#include "platform/PathText.h"
#include "platform/TextNumber.h"
#include "slatehall/engine/model/ContentItem.h"

std::wstring PageDisplayText(std::wstring_view pageName, bool force, std::wstring_view pageTitle,
                             std::wstring_view pageFormat)
{
    constexpr std::wstring_view kPrefix = L"Page ";
    if (pageName.substr(0, kPrefix.size()) != kPrefix)
        return std::wstring(pageName);
    const int number = platform::LeadingInt(pageName.substr(kPrefix.size()));
    if (force || pageTitle.empty())
        return platform::FormatW(std::wstring(pageFormat).c_str(), number);
    return platform::FormatW(L"%s% 03d", std::wstring(pageTitle).c_str(), number);
}

int NumberOfLastThree(std::wstring_view text)
{
    return platform::LeadingInt(text.size() > 3 ? text.substr(text.size() - 3) : text);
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
