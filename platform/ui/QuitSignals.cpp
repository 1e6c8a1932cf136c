#include "platform/ui/QuitSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>

namespace platform {
namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_pipe[2] = {-1, -1};

// Only write(2) here: the loop reads the signal's number from the pipe.
void OnQuitSignal(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &number, 1);
    errno = saved;
}

}  // namespace

void HandleQuitSignals(QObject* context, std::function<void(int)> handler)
{
    static QPointer<QSocketNotifier> notifier;
    static std::function<void(int)> current;
    current = std::move(handler);
    if (g_pipe[0] < 0) {
        if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
    }
    delete notifier;
    notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [] {
        unsigned char number = 0;
        while (::read(g_pipe[0], &number, 1) == 1) {
            if (current)
                current(number);
        }
    });
    struct sigaction action{};
    action.sa_handler = OnQuitSignal;
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : kQuitSignals)
        ::sigaction(signal, &action, nullptr);
}

}  // namespace platform
