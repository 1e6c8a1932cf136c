#include "inkvale/ui/MessageBoxes.h"

#include "uikit/CustMessageBox.h"

namespace {

constexpr UINT kQuestionCaption = 332;

}  // namespace

int ShowInfoMessageBox(const wchar_t* text, const wchar_t* caption, QWidget* parent)
{
    CCustMessageBox box(parent, text, caption, MB_ICONINFORMATION | MB_TOPMOST);
    return box.DoModal();
}

int ShowQuestionBox(int textId, QWidget* parent)
{
    CCustMessageBox box(parent, static_cast<UINT>(textId), kQuestionCaption, MB_OKCANCEL | MB_ICONQUESTION);
    return box.DoModal();
}
