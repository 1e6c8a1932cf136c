#include "platform/ui/Window.h"

#include <QVariant>

#include "platform/ui/WindowRegistry.h"

namespace platform {
namespace {

constexpr char kCtrlIdProperty[] = "suiteCtrlId";

}  // namespace

MessageWindow::MessageWindow(QWidget* self) : m_hWnd(detail::Registry::Instance().Issue(self, this)) {}

MessageWindow::~MessageWindow()
{
    if (m_hWnd)
        detail::Registry::Instance().Release(m_hWnd.Value());
}

LRESULT MessageWindow::WindowProc(UINT, WPARAM, LPARAM) { return 0; }

HWND HandleOf(QWidget* widget) { return detail::Registry::Instance().Issue(widget, nullptr); }

QWidget* FromHandle(HWND window) { return window ? detail::Registry::Instance().Widget(window.Value()) : nullptr; }

void SetDlgCtrlID(QWidget* widget, int id)
{
    if (widget)
        widget->setProperty(kCtrlIdProperty, id);
}

int GetDlgCtrlID(const QWidget* widget)
{
    return widget ? widget->property(kCtrlIdProperty).toInt() : 0;
}

QWidget* GetDlgItem(const QWidget* parent, int id)
{
    if (!parent)
        return nullptr;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (GetDlgCtrlID(child) == id)
            return child;
    }
    return nullptr;
}

}  // namespace platform
