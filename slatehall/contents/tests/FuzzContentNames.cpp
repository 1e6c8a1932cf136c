// Content and page names arrive from the room (content packets, shared documents):
// the kind lookup, the page text, the row matching and the whiteboard numbering must
// take any text. Each input is split at the first U+0001 into a content and a page name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/TextCodec.h"
#include "slatehall/engine/model/ContentItem.h"
#include "slatehall/engine/model/ContentRules.h"

// Any undefined behaviour (a signed overflow among it) ends the run as a crash, so that
// the fuzzer keeps the input, even in code built to report and go on.
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::wstring text = platform::FromUtf8(bytes);
    const auto split = text.find(L'\x0001');
    const std::wstring content = text.substr(0, split);
    const std::wstring page = split == std::wstring::npos ? std::wstring() : text.substr(split + 1);

    const int kind = ContentKindOf(content);
    if (kind < 0 || kind >= kContentKindCount)
        __builtin_trap();
    const int rowKind = KindForNewRow(content);
    if (rowKind < 0 || rowKind >= kContentKindCount)
        __builtin_trap();
    PageDisplayText(page, false, content, L"Page %03d");
    PageDisplayText(page, true, L"", L"Page %03d");

    stCONTENT_ITEM item;
    item.contentName = CutContentText(content);
    item.pageName = CutContentText(page);
    if (item.contentName.size() > kContentTextMax || item.pageName.size() > kContentTextMax)
        __builtin_trap();
    IsSameRow(item, content, page);
    const std::vector<const stCONTENT_ITEM*> items{&item};
    const int next = NextWhiteboardPageNo(items);
    if (next == 0 || next > kMaxWhiteboardPages)
        __builtin_trap();
    return 0;
}
