#include "inkvale/ui/AlarmMessageDlg.h"

#include "inkvale/ui/InkvaleSkinTables.h"
#include "uikit/Language.h"

namespace {

constexpr int kPopupRow = 4476;
constexpr int kMessageRow = 4128;
constexpr int kButtonRow = 4131;
constexpr UINT kMessageId = 0xFFFF;
constexpr UINT kCloseTip = 286;
constexpr COLORREF kMessageColour = RGB(51, 51, 51);
constexpr int kBottomSpace = 50;
constexpr int kMinimumExtra = 15;

constexpr const wchar_t* kMessage =
    L"과제 제출 메시지 전송을 위해 업로드가 완료 될때까지 대기 중입니다.\n\n"
    L"이 작업을 취소 하려면 우측 상단의 'x'버튼을 클릭하세요.";
constexpr const wchar_t* kCaption = L"과제 동영상 파일 업로드";

// ReadUploadResult's answers.
constexpr int kResultDone = 0;
constexpr int kResultMissing = 1;
constexpr int kResultRunning = 2;
constexpr int kResultFailed = 3;
constexpr int kResultRequestUnanswered = 5;

}  // namespace

CAlarmMessageDlg::CAlarmMessageDlg(std::wstring uploadKey, UploadResultReader readResult, QWidget* parent)
    : CCommonPopup(kTemplateId, parent), m_uploadKey(std::move(uploadKey)), m_readResult(std::move(readResult))
{
    connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
}

void CAlarmMessageDlg::PreInitDialog()
{
    m_rcCaption = RECT{22, 8, 400, 28};
    const SkinLayoutItem& popup = GetSkinLayout(kPopupRow);
    SetTitleTextColor(popup.captionColour, popup.captionColour2);
    resize(popup.cx, popup.cy);
    SetPanelBrush(QColor(Qt::white));
    const RECT client{0, 0, width(), height()};

    m_message.Create(QString(), WS_CHILD | SS_OWNERDRAW, CalcAnchoredRect(client, GetSkinLayout(kMessageRow)), this,
                     kMessageId);
    m_message.SetTextAlign(0);
    m_message.SetMultiLine(TRUE);
    m_message.SetTextColor(kMessageColour);
    const std::optional<QFont>& font = GetSkinFont(kInkFontNormal).font;
    if (font)
        m_message.setFont(*font);

    const SkinLayoutItem& close = GetSkinLayout(kCloseId);
    const RECT at = CalcAnchoredRect(client, close);
    m_close.Create(QString(), WS_CHILD | BS_OWNERDRAW, RECT{at.left, at.top, at.left, at.top}, this, kCloseId);
    m_close.SetImage(close.bitmap, close.frames);
    m_close.SizeToImage();
    m_close.SetToolTipText(LangQString(kCloseTip));
    CCommonPopup::PreInitDialog();
}

BOOL CAlarmMessageDlg::OnInitDialog()
{
    CCommonPopup::OnInitDialog();
    m_message.SetWindowText(QString::fromWCharArray(kMessage));
    FitToText();
    m_message.show();
    m_close.show();
    setWindowTitle(QString::fromWCharArray(kCaption));
    m_timer.start(m_pollMs);
    return TRUE;
}

void CAlarmMessageDlg::FitToText()
{
    const QFont font = GetSkinFont(kInkFontNormal).font.value_or(m_message.font());
    const RECT size = CalcTextRect(font, m_message.GetWindowText(), RECT{},
                                   DT_CALCRECT | DT_EXTERNALLEADING | DT_EDITCONTROL);
    const SkinLayoutItem& row = GetSkinLayout(kMessageRow);
    const RECT at = CalcAnchoredRect(RECT{0, 0, width(), height()}, row);
    m_message.setGeometry(at.left, at.top, size.Width(), size.Height());
    const int right = at.left + size.Width();
    const int bottom = at.top + size.Height();
    resize(std::max(right + row.offsetLeft, 2 * row.offsetLeft + kMinimumExtra),
           bottom + GetSkinLayout(kButtonRow).cy + kBottomSpace);
    const RECT close = CalcAnchoredRect(RECT{0, 0, width(), height()}, GetSkinLayout(kCloseId));
    m_close.move(close.left, close.top);
}

void CAlarmMessageDlg::Poll()
{
    switch (m_readResult ? m_readResult(m_uploadKey) : kResultMissing) {
    case kResultRunning: return;
    case kResultMissing: Finish(kNoResult, IDCANCEL); return;
    case kResultFailed: Finish(kFailed, IDCANCEL); return;
    case kResultRequestUnanswered: Finish(kRequestUnanswered, IDCANCEL); return;
    case kResultDone:
    default: Finish(kUploaded, IDOK); return;
    }
}

void CAlarmMessageDlg::Finish(int code, int result)
{
    m_timer.stop();
    m_nResult = code;
    EndDialog(result);
}

BOOL CAlarmMessageDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kCloseId && HIWORD(wParam) == BN_CLICKED) {
        Finish(kClosed, IDCANCEL);
        return TRUE;
    }
    return CCommonPopup::OnCommand(wParam, lParam);
}

void CAlarmMessageDlg::OnDestroy()
{
    m_timer.stop();
    CCommonPopup::OnDestroy();
    m_message.DestroyWindow();
    m_close.DestroyWindow();
}
