#include "inkvale/ui/WaitDlg.h"

#include <QCoreApplication>

#include "inkvale/ui/InkvaleSkinTables.h"
#include "uikit/Language.h"

namespace {

constexpr int kPopupRow = 4480;
constexpr int kTextRow = 4481;
constexpr UINT kTextId = 0xFFFF;

}  // namespace

CWaitDlg::CWaitDlg(int textId, QWidget* mainWindow) : CCommonPopup(kTemplateId, mainWindow)
{
    m_waiting.emplace();
    Create();
    SetWaitText(textId);
    CenterWindow();
    show();
}

CWaitDlg::~CWaitDlg()
{
    DestroyWindow();
    m_waiting.reset();
}

void CWaitDlg::PreInitDialog()
{
    const SkinLayoutItem& popup = GetSkinLayout(kPopupRow);
    SetTitleTextColor(popup.captionColour, popup.captionColour2);
    setWindowTitle(QString());
    resize(popup.cx, popup.cy);
    const RECT at = CalcAnchoredRect(RECT{0, 0, width(), height()}, GetSkinLayout(kTextRow));
    m_text.Create(QString(), WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, at, this, kTextId);
    m_text.SetTextAlign(1);
    m_text.SetTextColor(RGB(0, 0, 0));
    if (const auto& font = GetSkinFont(kInkFontNormal).font)
        m_text.setFont(*font);
    CCommonPopup::PreInitDialog();
}

void CWaitDlg::SetWaitText(int textId)
{
    if (!IsWindowCreated())
        return;
    m_text.SetWindowText(LangQString(static_cast<UINT>(textId)));
}

void CWaitDlg::Close()
{
    if (IsWindowCreated()) {
        if (QWidget* owner = parentWidget())
            owner->window()->setEnabled(true);
        DestroyWindow();
    }
    m_waiting.reset();
}

int PumpMessages()
{
    // What it delivers may close the window that waits below it: a nested wait.
    const platform::NestedWaitScope waiting;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return 1;
}
