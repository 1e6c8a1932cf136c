#include "slatehall/contents/transfer/TransferTexts.h"

#include <cstdarg>

#include "platform/Format.h"
#include "uikit/CustMessageBox.h"
#include "uikit/Language.h"

namespace transfer {

std::wstring Text(UINT id) { return LangText(id); }

std::wstring TextFormat(UINT id, ...)
{
    const std::wstring format = LangText(id);
    va_list args;
    va_start(args, id);
    std::wstring out = platform::VFormatW(format.c_str(), args);
    va_end(args);
    return out;
}

int ShowBox(QWidget* parent, const std::wstring& text, const std::wstring& caption, UINT style)
{
    CCustMessageBox box(parent, text.c_str(), caption.c_str(), style);
    return box.DoModal();
}

}  // namespace transfer
