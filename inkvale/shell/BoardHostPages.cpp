#include "inkvale/shell/BoardHostPages.h"

#include <QWidget>

#include "inkvale/shell/BoardSideWnds.h"
#include "inkvale/shell/BoardViewWnd.h"
#include "inkvale/shell/InkvaleDlg.h"
#include "inkvale/shell/ShellContext.h"
#include "markscan/Markscan.h"
#include "platform/StringArray.h"
#include "slatehall/Slatehall.h"

namespace {

// The answer sheet's width at the owner's right edge, below the title bar.
constexpr int kAnswerSheetWidth = 320;
constexpr int kAnswerSheetTop = 40;

}  // namespace

void CSlatehallBoardPages::OpenFile(const std::wstring& path)
{
    std::wstring file = path;
    SLATEHALL_DocControlCommand(DOCTOOL_OPEN_FILE, file.data());
}

void CSlatehallBoardPages::OpenImageForEdit(const std::wstring& path)
{
    std::wstring file = path;
    SLATEHALL_DocControlCommand(DOCTOOL_OPEN_IMAGE_FILE_EDIT, file.data());
}

void CSlatehallBoardPages::OpenLocalFiles(const std::vector<std::wstring>& paths)
{
    CStringArray files(paths.begin(), paths.end());
    SLATEHALL_OpenLocalFile(files);
}

void CSlatehallBoardPages::OpenLocalFileWithEdit(const std::wstring& path, BOOL edit)
{
    SLATEHALL_OpenLocalFileWithEdit(path.c_str(), edit);
}

void CSlatehallBoardPages::SetPageTitle(const std::wstring& title) { SLATEHALL_SetPageTitle(title.c_str()); }

BOOL CSlatehallBoardPages::SaveEstimatePages(const std::wstring& examUserId, int estimateId, int task)
{
    return SLATEHALL_SaveEstimateDocumentAll(examUserId.c_str(), estimateId, task) ? TRUE : FALSE;
}

BOOL CSlatehallBoardPages::SaveCurrentPage(const std::wstring& path)
{
    return SLATEHALL_SavePageEx(path.c_str()) ? TRUE : FALSE;
}

BOOL CSlatehallBoardPages::GetPageInk(int& row, std::vector<unsigned char>& png)
{
    return SLATEHALL_GetPageInk(row, png) ? TRUE : FALSE;
}

int CSlatehallBoardPages::PutPageInk(int row, const std::vector<unsigned char>& png)
{
    return SLATEHALL_PutPageInk(row, png.data(), static_cast<int>(png.size()));
}

void CSlatehallBoardPages::ShowAnswerSheet()
{
    const ShellContext* context = ShellContext::Current();
    // The board view made the sheet in its answer panel when the exam task began: it
    // is shown there, never made a second time over the dialog.
    CSideEstimateWnd* panel = context && context->boardView ? context->boardView->AnswerPanel() : nullptr;
    if (panel) {
        context->boardView->LayoutBoardView();
    } else if (QWidget* owner = context ? static_cast<QWidget*>(context->mainDlg) : nullptr) {
        const int width = owner->width();
        Markscan_OMRCreateWindow(owner, RECT{width - kAnswerSheetWidth, kAnswerSheetTop, width, owner->height()});
    }
    Markscan_OMRCreateQuestion();
}
