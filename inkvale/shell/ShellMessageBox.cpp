#include "inkvale/shell/ShellMessageBox.h"

#include "uikit/CustMessageBox.h"

const wchar_t* const kStudentInfoFailedText =
    L"학생정보 수신 실패.\n계속해서 이 메시지가 나오면 관리자에게 문의 바랍니다.";

int ShowMessageBox(UINT style, const wchar_t* caption, QWidget* parent, const wchar_t* text)
{
    CCustMessageBox box(parent, text, caption, style);
    return box.DoModal();
}

void ShowStudentInfoFailedBox(QWidget* parent, const wchar_t* caption)
{
    ShowMessageBox(MB_ICONINFORMATION | MB_TOPMOST, caption, parent, kStudentInfoFailedText);
}
