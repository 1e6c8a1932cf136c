// A window on the stack, parented to its owner, waiting in a raw loop that nothing guards:
// the owner deleted inside the loop takes the window with it.
#include <QEventLoop>

#include "Look.h"

bool StartLook(QWidget* owner)
{
    Look look(owner);
    QEventLoop loop;
    look.Start([&loop] { loop.quit(); });
    loop.exec();
    return look.Ok();
}

int AskOnStack(QWidget* owner)
{
    QDialog dialog(owner);
    return dialog.exec();
}

void ShowMenu(QMenu* menu, const QPoint& at)
{
    menu->exec(at);
}
