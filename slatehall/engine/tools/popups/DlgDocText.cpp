#include "slatehall/engine/tools/popups/DlgDocText.h"

#include <QAbstractTextDocumentLayout>
#include <QResizeEvent>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

#include "slatehall/engine/tools/popups/TextEditOwner.h"
#include "uikit/EditTextEx.h"

CDlgDocText::CDlgDocText(ITextEditOwner* owner, QWidget* parent) : QWidget(parent), MessageWindow(this), m_owner(owner)
{
    // Clicks in the editor stay there: they never reach the page as a new text's click.
    setAttribute(Qt::WA_NoMousePropagation);
    m_editor = new CEditTextEx(this, [this] { AdjustSize(); });
    const DWORD style = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN;
    m_editor->Create(style, RECT{0, 0, std::max(1, width()), std::max(1, height())}, this, kEditorId);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setLineWrapMode(QTextEdit::NoWrap);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->document()->setDocumentMargin(1);
    m_editor->show();
    // Every change of the text or its format asks for the size it needs.
    QObject::connect(m_editor->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                     [this](const QSizeF&) { RequestResize(); });
}

CDlgDocText::~CDlgDocText() = default;

void CDlgDocText::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_editor)
        m_editor->setGeometry(rect());
}

void CDlgDocText::RequestResize()
{
    if (!m_editor)
        return;
    const QSizeF extent = m_editor->document()->size();
    const int margin = static_cast<int>(m_editor->document()->documentMargin());
    OnRequestResize(static_cast<int>(std::ceil(m_editor->document()->idealWidth())) + 2 * margin,
                    static_cast<int>(std::ceil(extent.height())));
}

void CDlgDocText::OnRequestResize(int requestedWidth, int requestedHeight)
{
    const int points = m_editor ? m_editor->GetPointSize() : 10;
    const int width = requestedWidth + static_cast<int>(std::trunc(1.5 * points));
    resize(std::max(width, kMinWidth) + 1, std::max(requestedHeight, kMinHeight) + 1);
}

void CDlgDocText::AdjustSize()
{
    if (!m_owner || !m_editor)
        return;
    // No face applied from the bar yet: the editor keeps its own rather than none.
    if (!m_faceName.empty())
        m_editor->SetFontFace(m_faceName);
    const RECT r = m_editor->GetRect();
    resize(r.right - r.left + 1, r.bottom - r.top + 1);
    m_owner->FinishTextEdit();
}

void CDlgDocText::GetFontFace(std::wstring& face, COLORREF& colour) const
{
    if (!m_editor)
        return;
    face = m_editor->GetFace();
    colour = m_editor->GetTextColour();
}
