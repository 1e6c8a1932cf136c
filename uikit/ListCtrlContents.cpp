#include "uikit/ListCtrlContents.h"

#include <QKeyEvent>

namespace {

bool KeptByTheList(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Left ||
           key == Qt::Key_Up;
}

}  // namespace

CListCtrlContents::CListCtrlContents(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
}

bool CListCtrlContents::event(QEvent* event)
{
    // Claim the keys before any shortcut of the window sees them.
    if (event->type() == QEvent::ShortcutOverride && KeptByTheList(static_cast<QKeyEvent*>(event)->key())) {
        event->accept();
        return true;
    }
    return QTreeWidget::event(event);
}

void CListCtrlContents::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    QTreeWidget::keyPressEvent(event);
    if (onKeyDown)
        onKeyDown(key);
    if (KeptByTheList(key))
        event->accept();
}
