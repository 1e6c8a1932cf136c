#include "quillpad/paper/PaperViewer.h"

#include <QResizeEvent>
#include <QScrollBar>

#include "quillpad/paper/PaperBack.h"

CPaperViewer::CPaperViewer(QWidget* parent) : CDFVView(parent), m_scroll(this)
{
    m_scroll.setFrameShape(QFrame::NoFrame);
    m_scroll.setWidgetResizable(false);
    m_scroll.setBackgroundRole(QPalette::Base);
    m_scroll.setGeometry(rect());
}

CPaperViewer::~CPaperViewer() = default;

void CPaperViewer::OnInitialUpdate()
{
    m_scroll.horizontalScrollBar()->setValue(0);
    m_scroll.verticalScrollBar()->setValue(0);
    CDFVView::OnInitialUpdate();
}

void CPaperViewer::resizeEvent(QResizeEvent* event)
{
    CDFVView::resizeEvent(event);
    m_scroll.setGeometry(QRect(QPoint(0, 0), event->size()));
}

BOOL CPaperViewer::OpenPaperFile(const std::wstring& path)
{
    if (!m_paper) {
        m_paper = new CPaperBack(nullptr, [this](const QRect& caret) { EnsureVisible(caret); });
        m_paper->setGeometry(0, 0, kPaperWidth, kPaperHeight);
        m_scroll.setWidget(m_paper);
    }
    const BOOL opened = m_paper->OpenPaper(path);
    m_scroll.horizontalScrollBar()->setValue(0);
    m_scroll.verticalScrollBar()->setValue(0);
    return opened;
}

std::wstring CPaperViewer::GetPaperPath() const { return m_paper ? m_paper->Path() : std::wstring(); }

void CPaperViewer::EnsureVisible(const QRect& caret)
{
    const QRect view(m_scroll.viewport()->mapToGlobal(QPoint(0, 0)), m_scroll.viewport()->size());
    if (view.contains(caret.topLeft()) && view.contains(caret.bottomRight()))
        return;
    const auto change = [](int low, int high, int viewLow, int viewHigh) {
        if (high > viewHigh)
            return high - viewHigh;
        if (low < viewLow)
            return low - viewLow;
        return 0;
    };
    QScrollBar* vertical = m_scroll.verticalScrollBar();
    QScrollBar* horizontal = m_scroll.horizontalScrollBar();
    vertical->setValue(vertical->value() + change(caret.top(), caret.bottom(), view.top(), view.bottom()));
    horizontal->setValue(horizontal->value() + change(caret.left(), caret.right(), view.left(), view.right()));
}
