#include "inkvale/shell/ZephaContentControl.h"

#include "inkvale/shell/BoardViewWnd.h"
#include "inkvale/shell/WritingViewWnd.h"
#include "platform/ui/RectConvert.h"
#include "uikit/SkinTables.h"

namespace {

constexpr int kContentWindowsRow = 4125;

}  // namespace

QRect ContentWindowsRect(int parentWidth, int parentHeight)
{
    const SkinLayoutItem& row = GetSkinLayout(kContentWindowsRow);
    RECT place{};
    CalcAnchoredRect(RECT{0, 0, parentWidth, parentHeight}, row.Offsets(), place, row.Anchors());
    return platform::ToQRect(place);
}

CZephaContentControl::CZephaContentControl(ShellContext& context) : m_shellContext(context) {}

CZephaContentControl::~CZephaContentControl() { DestroyContentWindows(); }

void CZephaContentControl::CreateContentWindows(QWidget* parent)
{
    const QRect place = ContentWindowsRect(parent->width(), parent->height());
    m_boardView = std::make_unique<CZephaContentWnd>(m_shellContext, parent, place);
    m_boardView->show();
    m_writingView = std::make_unique<CWritingContentWnd>(m_shellContext, parent, place);
    m_writingView->show();
}

void CZephaContentControl::ResizeContentWindows(QWidget* parent)
{
    const QRect place = ContentWindowsRect(parent->width(), parent->height());
    if (m_boardView)
        m_boardView->setGeometry(place);
    if (m_writingView)
        m_writingView->setGeometry(place);
}

void CZephaContentControl::DestroyContentWindows()
{
    m_writingView.reset();
    m_boardView.reset();
}
