#include "uikit/DFVCtrl.h"

#include <QEvent>

#include "platform/ui/RectConvert.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kHostItemId = 1041;

}  // namespace

CDFVCtrl::CDFVCtrl(TemplateFactory makeTemplate, QWidget* parent)
    : QWidget(parent), m_makeTemplate(std::move(makeTemplate))
{
}

CDFVCtrl::~CDFVCtrl()
{
    if (m_host && m_host != this)
        m_host->removeEventFilter(this);
}

BOOL CDFVCtrl::CreateInWindow(QWidget* parent) { return Create(parent, this); }

BOOL CDFVCtrl::CreateFromDlgItem(QWidget* dialog)
{
    QWidget* item = platform::GetDlgItem(dialog, kHostItemId);
    return item ? Create(dialog, item) : FALSE;
}

BOOL CDFVCtrl::Create(QWidget* parent, QWidget* host)
{
    if (!parent || !host || m_template)
        return FALSE;
    m_parent = parent;
    m_host = host;
    host->installEventFilter(this);
    m_template = m_makeTemplate ? m_makeTemplate() : nullptr;
    if (!m_template)
        return FALSE;
    m_template->SetContainerInfo(parent, platform::ToRECT(HostRectInParent()));
    if (!m_template->OpenDocumentFile(nullptr, TRUE))
        return FALSE;
    if (CDFVFrameWnd* frame = m_template->GetFrame()) {
        frame->setVisible(!host->isHidden());
        frame->raise();
    }
    return TRUE;
}

QRect CDFVCtrl::HostRectInParent() const
{
    if (!m_host || !m_parent)
        return {};
    return QRect(m_parent->mapFromGlobal(m_host->mapToGlobal(QPoint(0, 0))), m_host->size());
}

bool CDFVCtrl::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool followed = type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show || type == QEvent::Hide;
    CDFVFrameWnd* frame = followed && watched == m_host && m_template ? m_template->GetFrame() : nullptr;
    if (frame) {
        switch (event->type()) {
        case QEvent::Resize:
            frame->resize(m_host->size());
            frame->raise();
            break;
        case QEvent::Move:
            frame->move(HostRectInParent().topLeft());
            frame->raise();
            break;
        case QEvent::Show:
            // Changes made while the host was hidden may not have been told yet.
            frame->setGeometry(HostRectInParent());
            frame->show();
            frame->raise();
            break;
        case QEvent::Hide:
            frame->hide();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CDFVCtrl::paintEvent(QPaintEvent*) {}
