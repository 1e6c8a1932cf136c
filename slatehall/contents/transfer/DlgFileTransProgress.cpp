#include "slatehall/contents/transfer/DlgFileTransProgress.h"

#include <QProgressBar>

#include <cwchar>
#include <cwctype>

#include "platform/PathText.h"
#include "platform/ui/RectConvert.h"
#include "slatehall/contents/transfer/TransferTexts.h"
#include "uikit/Language.h"
#include "common/filetransfer/TransferProgressBar.h"

namespace {

constexpr int kLayoutDialog = 4137;
constexpr int kLayoutTitle = 4138;
constexpr int kLayoutFile = 4139;
constexpr COLORREF kTextColour = RGB(51, 51, 51);
constexpr COLORREF kFill = RGB(244, 245, 247);

void MakeStatic(CStaticColorEx& label, QWidget* parent, int layoutId, const QString& text)
{
    const RECT client = platform::ToRECT(parent->rect());
    label.Create(text, WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, CalcAnchoredRect(client, GetSkinLayout(layoutId)), parent,
                 0xFFFF);
    label.SetTextAlign(0);
    label.SetMultiLine(TRUE);
    label.SetTextColor(kTextColour);
    label.SetBackground(CStaticColorEx::kFrameRect, kFill, kSkinNoColour);
    if (const auto& font = GetSkinFont(0).font)
        label.setFont(*font);
}

}  // namespace

CDlgFileTransProgress::CDlgFileTransProgress() : CCommonPopup(IDD, nullptr) {}

CDlgFileTransProgress::~CDlgFileTransProgress()
{
    if (IsWindowCreated())
        DestroyWindow();
}

BOOL CDlgFileTransProgress::Create(QWidget* owner)
{
    setParent(owner, windowFlags());
    const BOOL created = CCommonPopup::Create();
    hide();
    return created;
}

void CDlgFileTransProgress::PreInitDialog()
{
    const SkinLayoutItem& row = GetSkinLayout(kLayoutDialog);
    resize(row.cx, row.cy);
    SetTitleTextColor(row.captionColour, row.captionColour2);
    setWindowTitle(LangQString(1005));
    MakeStatic(m_staticTitle, this, kLayoutTitle, LangQString(1102));
    MakeStatic(m_staticFile, this, kLayoutFile, QString());

    const RECT client = platform::ToRECT(rect());
    const SkinLayoutItem& close = GetSkinLayout(static_cast<int>(kCloseId));
    m_btnClose.Create(QString(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CalcAnchoredRect(client, close), this, kCloseId);
    m_btnClose.SetImage(close.bitmap, close.frames);
    m_btnClose.SizeToImage();
    m_btnClose.SetToolTipText(LangQString(286));
    CCommonPopup::PreInitDialog();
}

BOOL CDlgFileTransProgress::OnInitDialog()
{
    CCommonPopup::OnInitDialog();
    m_progress = AddTransferProgressBar(this, kProgressId);
    return TRUE;
}

BOOL CDlgFileTransProgress::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kCloseId) {
        // Only hides the window: the owner keeps it and shows it again later.
        EndDialog(IDCANCEL);
        return TRUE;
    }
    return CCommonPopup::OnCommand(wParam, lParam);
}

void CDlgFileTransProgress::OnDestroy()
{
    CCommonPopup::OnDestroy();
    m_staticTitle.DestroyWindow();
    m_staticFile.DestroyWindow();
    m_btnClose.DestroyWindow();
    delete m_progress;
    m_progress = nullptr;
}

int CDlgFileTransProgress::ProgressPos() const { return m_progress ? m_progress->value() : 0; }

void CDlgFileTransProgress::UpdateTransferCount(int kind, int delta, BOOL show)
{
    if (kind == 0)
        m_nUploads += delta;
    else if (kind == 1)
        m_nDownloads += delta;

    if (m_nUploads > 0 || m_nDownloads > 0) {
        if (!m_bShown) {
            m_staticFile.SetWindowText(QString());
            if (m_progress)
                m_progress->setValue(0);
        }
        if (show)
            this->show();
        m_bShown = TRUE;
        CenterWindow();
    } else {
        hide();
        m_nUploads = 0;
        m_nDownloads = 0;
        m_bShown = FALSE;
    }
}

void CDlgFileTransProgress::SetProgress(const wchar_t* file, int percent)
{
    const std::wstring name(platform::FileNameOf(std::wstring_view(file ? file : L"")));
    m_staticFile.SetWindowText(QString::fromStdWString(GetDisplayName(name.c_str())));
    if (m_progress)
        m_progress->setValue(percent);
}

std::wstring CDlgFileTransProgress::GetDisplayName(const wchar_t* name)
{
    if (!name)
        return {};
    if (std::wcsncmp(name, L"Page ", 5) != 0)
        return name;
    // The page number as a decimal integer: leading white space and a sign allowed,
    // reading stops at the first non-digit, 0 without a digit.
    const wchar_t* p = name + 5;
    while (std::iswspace(*p))
        ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-')
        negative = *p++ == L'-';
    long long number = 0;
    while (*p >= L'0' && *p <= L'9' && number < 1000000000LL)
        number = number * 10 + (*p++ - L'0');
    const int page = static_cast<int>(negative ? -number : number);
    return transfer::TextFormat(1009, page);
}
