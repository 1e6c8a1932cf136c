// Loops that go through the guard, and texts that only name a loop.
#include <QApplication>

#include "platform/ui/ModalService.h"

// QCoreApplication::processEvents() in a comment, and dialog.exec() too.
/* loop.exec(); */
const char* kText = "processEvents() and exec()";

bool WaitForWork(Work& work)
{
    const platform::NestedWaitScope waiting;
    QEventLoop loop;
    work.Start([&loop] { loop.quit(); });
    if (work.Running()) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return work.Ok();
}

void PumpInside(std::function<void(std::function<void()>)> keep)
{
    keep([] {
        const platform::NestedWaitScope waiting;
        QCoreApplication::processEvents();
    });
}

int AskModally(QWidget* owner)
{
    QDialog dialog(owner);
    return platform::RunModal(dialog);
}

int Run()
{
    return QApplication::exec();
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::processEvents();
    return app.exec();
}
