#pragma once
// The contents list's rules that need no window: page texts, whiteboard page
// numbering and when an added page is the same row as an existing one.
#include <span>
#include <string>
#include <string_view>

struct stCONTENT_ITEM;

// More whiteboard pages than this are refused.
constexpr int kMaxWhiteboardPages = 500;

// The row text of a page name. A name that does not begin with "Page " is returned
// unchanged; otherwise the number after it is shown with `pageFormat` (language text
// 1009, one integer) when `force` is set or no page title is set, else as the title
// followed by "% 03d" of the number ("Exam 01", "Exam 100").
std::wstring PageDisplayText(std::wstring_view pageName, bool force, std::wstring_view pageTitle,
                             std::wstring_view pageFormat);
// The number in the last three characters of a text, read as a decimal (0 when none).
int NumberOfLastThree(std::wstring_view text);
// The highest number of the "Whiteboard" rows' page names (content name compared
// without regard to case); 0 when there is none.
int LastWhiteboardPageNo(std::span<const stCONTENT_ITEM* const> items);
// The number of a new whiteboard page: 1 for an empty list, else one more than the
// highest, and -1 when that would pass kMaxWhiteboardPages.
int NextWhiteboardPageNo(std::span<const stCONTENT_ITEM* const> items);
// An added page is the row `item` when the content names are equal without regard to
// case and the file-name parts of the page names are equal exactly.
bool IsSameRow(const stCONTENT_ITEM& item, std::wstring_view contentName, std::wstring_view pageName);
// "Page %03d" of a number: the names of whiteboard, document and screen-capture pages.
std::wstring PageName(int number);
