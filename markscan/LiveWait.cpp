#include "markscan/LiveWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <thread>

#include "platform/ui/ModalService.h"

namespace markscan {

bool RunKeepingWindowsLive(const std::function<bool()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return work();
    bool result = false;
    // What ends the program or closes its windows waits until this loop has returned.
    const platform::NestedWaitScope waiting;
    QEventLoop loop;
    // The worker's last act is to post the end to the loop, so the loop sees it
    // whether the work ends before the loop starts or while it runs.
    std::thread worker([&] {
        result = work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    return result;
}

}  // namespace markscan
