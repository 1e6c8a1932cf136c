#include "inkvale/shell/HotkeyMonitor.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

#include "inkvale/shell/XRecordKeyWatch.h"

namespace {

HotkeyKey KeyOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Control: return HotkeyKey::Control;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta: return HotkeyKey::Alt;
    case Qt::Key_F1: return HotkeyKey::F1;
    case Qt::Key_F2: return HotkeyKey::F2;
    case Qt::Key_F3: return HotkeyKey::F3;
    case Qt::Key_Escape: return HotkeyKey::Escape;
    default: return HotkeyKey::Other;
    }
}

}  // namespace

HotkeyMonitor::HotkeyMonitor(Handler handler)
    : HotkeyMonitor(std::move(handler),
                    QGuiApplication::platformName() == QStringLiteral("xcb") ? Source::XRecord : Source::FocusOnly)
{
}

HotkeyMonitor::HotkeyMonitor(Handler handler, Source source, const std::string& display) : m_handler(std::move(handler))
{
    Start(source, display);
}

HotkeyMonitor::~HotkeyMonitor()
{
    // The watch's worker ends before the events it queued could reach a dead monitor:
    // queued calls with this object as context are dropped with it.
    m_watch.reset();
    if (m_source == Source::FocusOnly && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void HotkeyMonitor::Start(Source source, const std::string& display)
{
    if (source == Source::XRecord) {
        m_watch = std::make_unique<XRecordKeyWatch>(display, [this](const XRecordKeyEvent& e) {
            QMetaObject::invokeMethod(
                this, [this, e] { Feed(e.key, e.pressed, e.autoRepeat, e.altHeld, e.time); }, Qt::QueuedConnection);
        });
        if (m_watch->Running()) {
            m_source = Source::XRecord;
            return;
        }
        m_watch.reset();
    }
    m_source = Source::FocusOnly;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

// A key event reaches the window and then the widget with the focus: only the widget's
// copy is counted.
bool HotkeyMonitor::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWidgetType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const HotkeyKey which = KeyOf(key->key());
        const bool alt = which != HotkeyKey::Alt && (key->modifiers() & Qt::AltModifier);
        Feed(which, type == QEvent::KeyPress, key->isAutoRepeat(), alt, static_cast<std::uint32_t>(key->timestamp()));
    }
    return QObject::eventFilter(watched, event);
}

void HotkeyMonitor::Feed(HotkeyKey key, bool pressed, bool autoRepeat, bool altHeld, std::uint32_t time)
{
    if (pressed) {
        m_tracker.KeyDown(key, time, autoRepeat, altHeld);
        return;
    }
    if (autoRepeat)
        return;
    if (key == HotkeyKey::Escape && m_escapeHandler) {
        // A copy: the handler may clear itself.
        const std::function<void()> escape = m_escapeHandler;
        escape();
    }
    const HotkeyAction action = m_tracker.KeyUp(key, altHeld);
    if (action != HotkeyAction::None && m_handler)
        m_handler(action);
}
