#include "glasspane/board/TextTool.h"

#include <QPainter>

#include "glasspane/board/BoardCommands.h"
#include "glasspane/board/ViewBoard.h"
#include "glasspane/model/DeskDrawTypes.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawText.h"
#include "slatehall/engine/tools/ToolCursors.h"
#include "slatehall/engine/tools/popups/DlgDocTextFont.h"
#include "uikit/EditTextEx.h"

namespace glasspane {

namespace {

constexpr int kPopupWidth = 100;
constexpr int kPopupHeight = 16;

}  // namespace

CToolText::CToolText() : CToolObj(DRAW_TEXT) {}

CToolText::~CToolText() = default;

int CToolText::OnLButtonDown(CViewBoard& view, UINT flags, POINT point)
{
    view.SetViewCursor(kCursorText);
    if (!StartCapture(view, flags, point))
        return 0;
    m_point = point;
    return 1;
}

int CToolText::OnMouseMove(CViewBoard& view, UINT flags, POINT point)
{
    view.SetViewCursor(kCursorText);
    return TrackCapture(view, flags, point) ? 1 : 0;
}

int CToolText::OnLButtonUp(CViewBoard& view, UINT flags, POINT point)
{
    if (!EndCapture(view, flags, point))
        return 0;
    if (view.IsFontBarShown()) {
        if (m_popup)
            m_popup->AdjustSize();
        m_view = nullptr;
        return 1;
    }
    m_view = &view;
    view.ShowFontBar(kShowWindow);
    if (!m_popup) {
        m_popup = new CDlgDocText(this, &view);
        m_popup->setGeometry(m_point.x, m_point.y, kPopupWidth, kPopupHeight);
        m_popup->show();
        m_popup->raise();
        if (m_popup->Editor())
            m_popup->Editor()->setFocus();
        if (CDlgDocTextFont* bar = view.FontBar())
            bar->GetSelectedSize();
    }
    return 1;
}

void CToolText::FinishTextEdit()
{
    CViewBoard* view = m_view.data();
    if (!m_popup || !view || !view->IsFontBarShown())
        return;
    const QPoint topLeft = m_popup->mapTo(view, QPoint(0, 0));
    const POINT page = view->ClientToDoc(POINT{topLeft.x(), topLeft.y()});
    stDRAW_DATA record(DesktopDrawPolicy());
    record.type = DRAW_TEXT;
    record.rect = {page.x, page.y, page.x + m_popup->width(), page.y + m_popup->height()};
    if (CEditTextEx* editor = m_popup->Editor()) {
        record.font = editor->GetLogFont();
        record.lineColor = editor->GetTextColour();
        record.text = editor->toPlainText().toStdWString();
    }
    view->ShowFontBar(kHideWindow);
    CDlgDocText* popup = m_popup.data();
    m_popup = nullptr;
    popup->hide();
    popup->deleteLater();  // the commit may come from inside the popup's own handlers
    view->setFocus();

    CDrawText temporary(record);
    PaintIntoWorkBuffer(*view, temporary);
    view->InvalidateObject(&temporary);
    if (record.text.empty())
        return;
    auto stored = std::make_unique<CDrawText>(record);
    stored->AssignOwner(nullptr, -1);
    view->AddObject(std::move(stored));
}

void CToolText::ApplyFont(const std::wstring& face, int pointSize, COLORREF colour, BOOL bold, BOOL italic,
                          BOOL underline)
{
    if (!m_popup || !m_popup->Editor())
        return;
    m_popup->SetFaceName(face);
    // Text in the masking colour would be see-through and pass clicks to the desktop:
    // it gets the same stand-in colour as a pen.
    m_popup->Editor()->SetTextFormat(face, pointSize, StoredPenColour(colour), bold, italic, underline);
}

void CToolText::Deactivate()
{
    if (m_view && m_view->IsFontBarShown() && m_popup)
        m_popup->AdjustSize();
}

void CToolText::ForgetCanvas(const CViewBoard* view)
{
    if (m_view == view) {
        delete m_popup.data();
        m_view = nullptr;
    }
    m_capturing = FALSE;
}

}  // namespace glasspane
