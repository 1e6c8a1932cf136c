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
