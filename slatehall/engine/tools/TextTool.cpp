#include "slatehall/engine/tools/TextTool.h"

#include <QEvent>
#include <QPainter>

#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawText.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/packets/BoardPackets.h"
#include "slatehall/engine/tools/ToolCursors.h"
#include "slatehall/engine/tools/popups/DlgDocText.h"
#include "slatehall/engine/tools/popups/DlgDocTextFont.h"
#include "uikit/EditTextEx.h"

namespace {

constexpr int kShow = 5;  // SW_SHOW
constexpr int kHide = 0;  // SW_HIDE

// Draws a text object for the record onto the page layer, repaints its area and gives
// the rectangle the text measured.
RECT DrawTemporary(CViewBoard& view, const stDRAW_DATA& record)
{
    CDrawText temporary(record);
    if (QImage* layer = view.Page().PageLayer()) {
        QPainter dc(layer);
        temporary.Draw(dc, &view.Page());
    } else {
        temporary.SetRect(MeasureText(record.font, record.text, record.rect.left, record.rect.top));
    }
    view.InvalidateObject(&temporary);
    return temporary.GetRect();
}

// Finishes the text when the canvas it is typed on hides (another board shown, the
// board closed), as a click on the page would.
class CHideWatch : public QObject {
public:
    CHideWatch(CToolText* tool, CViewBoard* view, QObject* owner) : QObject(owner), m_tool(tool), m_view(view) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A canvas being destroyed hides as a plain widget: it has nothing to finish.
        if (event->type() == QEvent::Hide && watched == m_view && dynamic_cast<CViewBoard*>(watched))
            m_tool->Deactivate();
        return false;
    }

private:
    CToolText* m_tool;
    QObject* m_view;  // compared only
};

}  // namespace

CToolText::CToolText() : CToolObj(DRAW_TEXT) {}

CToolText::~CToolText() = default;

CViewBoard* CToolText::EditedView() const { return m_view.data(); }

int CToolText::OnLButtonDown(CViewBoard& view, UINT flags, POINT point)
{
    SetCursor(view, kCursorText);
    if (!StartCapture(view, flags, point))
        return 0;
    m_point = point;
    return 1;
}

int CToolText::OnMouseMove(CViewBoard& view, UINT flags, POINT point)
{
    SetCursor(view, kCursorText);
    return TrackCapture(view, flags, point) ? 1 : 0;
}

int CToolText::OnLButtonUp(CViewBoard& view, UINT flags, POINT point)
{
    if (!EndCapture(view, flags, point))
        return 0;
    // A click while a text is typed finishes that text and starts no other, also when
    // the click is on another board than the one typed on.
    const bool typedElsewhere = m_popup && m_view && m_view.data() != &view;
    if ((view.TextBar() && view.IsTextBarShown()) || typedElsewhere) {
        if (m_popup)
            m_popup->AdjustSize();
        m_view = nullptr;
        return 1;
    }
    m_view = &view;
    view.ShowTextBar(kShow);
    view.PlaceTextBar();
    if (!m_popup) {
        m_popup = new CDlgDocText(this, view.viewport());
        view.installEventFilter(new CHideWatch(this, &view, m_popup));
        m_popup->setGeometry(m_point.x, m_point.y, 100, 16);
        m_popup->show();
        m_popup->raise();
        m_popup->Editor()->setFocus();
        if (auto* bar = dynamic_cast<CDlgDocTextFont*>(view.TextBar()))
            bar->GetSelectedSize();
    }
    return 1;
}

void CToolText::FinishTextEdit()
{
    CViewBoard* view = m_view.data();
    if (!m_popup || !view || !view->TextBar() || !view->IsTextBarShown())
        return;
    const QPoint topLeft = m_popup->mapTo(view->viewport(), QPoint(0, 0));
    const POINT page = view->ClientToDoc(POINT{topLeft.x(), topLeft.y()});
    stDRAW_DATA record;
    SetDrawType(&record, DRAW_TEXT);
    record.rect = {page.x, page.y, page.x + m_popup->width(), page.y + m_popup->height()};
    if (CEditTextEx* editor = m_popup->Editor()) {
        record.font = editor->GetLogFont();
        record.lineColor = editor->GetTextColour();
        record.text = editor->toPlainText().toStdWString();
    }
    view->ShowTextBar(kHide);
    CDlgDocText* popup = m_popup.data();
    m_popup = nullptr;
    popup->hide();
    popup->deleteLater();  // Esc in its editor got here: the editor is still in its key handler
    view->setFocus();

    record.rect = DrawTemporary(*view, record);
    if (record.text.empty())
        return;
    auto* kept = new CDrawText(record);
    kept->AssignOwner(nullptr, -1);
    const std::wstring owner = kept->GetOwner();
    const int number = kept->GetNumber();
    view->AddObject(kept);
    CPktText::Post(record.font, record.text, DRAW_TEXT, record.lineColor, owner, number, record.rect);
}

void CToolText::ApplyFont(const std::wstring& face, int pointSize, COLORREF colour, BOOL bold, BOOL italic,
                          BOOL underline)
{
    if (!m_popup || !m_popup->Editor())
        return;
    m_popup->SetFaceName(face);
    m_popup->Editor()->SetTextFormat(face, pointSize, colour, bold, italic, underline);
}

void CToolText::Deactivate()
{
    if (m_view && m_view->TextBar() && m_view->IsTextBarShown() && m_popup)
        m_popup->AdjustSize();
}

void CToolText::DrawData(CViewBoard& view, stDRAW_DATA* record)
{
    MarkModified(view);
    if (!record)
        return;
    // The kept text takes the measured rectangle at once, so it can be picked (erased,
    // moved) before the page is next redrawn.
    record->rect = DrawTemporary(view, *record);
    auto* kept = new CDrawText(*record);
    kept->AssignOwner(record->owner.c_str(), record->number);
    view.AddObject(kept);
}
