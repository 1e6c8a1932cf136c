#include "uikit/DFVFrameWnd.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include "platform/ui/ModalService.h"
#include "platform/ui/RectConvert.h"
#include "uikit/DFVDocTemplate.h"

CDFVFrameWnd::CDFVFrameWnd() : MessageWindow(this)
{
    setMouseTracking(true);
}

BOOL CDFVFrameWnd::LoadFrame(UINT resourceId, DWORD style, const RECT& rect, QWidget* parent, DWORD /*exStyle*/,
                             CreateContext* context, const std::wstring& title)
{
    m_helpId = resourceId;
    const std::wstring firstLine = title.substr(0, title.find(L'\n'));
    if (!firstLine.empty())
        setWindowTitle(QString::fromStdWString(firstLine));
    setObjectName(QStringLiteral("DocView"));
    setParent(parent);
    setGeometry(platform::ToQRect(rect));
    if (context) {
        m_template = context->docTemplate;
        if (context->newView) {
            CDFVView* view = context->newView(this);
            if (!view)
                return FALSE;
            view->m_document = context->document;
            view->setGeometry(0, 0, width(), height());
            m_activeView = view;
        }
    }
    if (OnCreate() == -1)
        return FALSE;
    setVisible((style & WS_VISIBLE) != 0);
    return TRUE;
}

int CDFVFrameWnd::OnCreate() { return 0; }

void CDFVFrameWnd::OnShowWindow(BOOL) {}

LRESULT CDFVFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COMMAND || !m_template)
        return MessageWindow::WindowProc(message, wParam, lParam);
    switch (LOWORD(wParam)) {
    case ID_FILE_NEW:
        m_template->OpenDocumentFile(nullptr);
        return 0;
    case ID_FILE_OPEN: {
        std::wstring fileName;
        if (m_template->DoPromptFileName(fileName, L"Open", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TRUE))
            m_template->OpenDocumentFile(fileName.c_str());
        return 0;
    }
    default:
        return MessageWindow::WindowProc(message, wParam, lParam);
    }
}

void CDFVFrameWnd::paintEvent(QPaintEvent*) {}

void CDFVFrameWnd::mouseMoveEvent(QMouseEvent* event)
{
    // Only moves over the frame's own area: a move the view passed up is not sent back.
    if (m_activeView && !m_activeView->geometry().contains(event->position().toPoint())) {
        const QPointF at = m_activeView->mapFrom(this, event->position());
        QCoreApplication::postEvent(m_activeView,
                                    new QMouseEvent(QEvent::MouseMove, at, m_activeView->mapToGlobal(at),
                                                    Qt::NoButton, Qt::NoButton, Qt::NoModifier));
    }
    QWidget::mouseMoveEvent(event);
}

void CDFVFrameWnd::resizeEvent(QResizeEvent* event)
{
    if (m_activeView)
        m_activeView->setGeometry(0, 0, width(), height());
    QWidget::resizeEvent(event);
}

void CDFVFrameWnd::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    OnShowWindow(TRUE);
}

void CDFVFrameWnd::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    OnShowWindow(FALSE);
}
