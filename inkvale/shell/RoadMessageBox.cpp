#include "inkvale/shell/RoadMessageBox.h"

#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/InkvaleDlg.h"
#include "inkvale/shell/ShellContext.h"
#include "uikit/CustMessageBox.h"
#include "uikit/Language.h"

int ShellMessageBox(const ShellContext& context, std::wstring_view text, UINT style)
{
    const std::wstring message(text);
    CCustMessageBox box(context.mainDlg, message.c_str(), context.Config().m_szCaption.c_str(), style);
    return box.DoModal();
}

std::wstring ShellText(UINT textId, std::wstring_view fallback)
{
    std::wstring text(fallback);
    LoadLangString(textId, text);
    return text;
}

std::wstring FillText(std::wstring_view text, std::initializer_list<std::wstring_view> values)
{
    std::wstring filled;
    auto next = values.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'%' || i + 1 == text.size()) {
            filled += text[i];
            continue;
        }
        const wchar_t mark = text[i + 1];
        if (mark == L'%') {
            filled += L'%';
        } else if (mark == L's' || mark == L'd') {
            if (next != values.end())
                filled += *next++;
        } else {
            filled += text[i];
            continue;
        }
        ++i;
    }
    return filled;
}
