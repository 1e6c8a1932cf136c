// The other process of the copy-data tests: opens one window, prints its handle as
// "HWND <decimal>" and answers blocks by their tag:
//   420000001  replies from inside the handler with a block tagged 420000009 to the
//              sender (command 1, then "size=<n> sum=<byte sum>") and returns the size
//   2          returns 1 once a line comes on its standard input (at most a minute on),
//              so its sender's wait ends by the sender's own bound, not by the answer
//   3          quits, returns 1
#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/ui/Window.h"

namespace {

class PeerWindow : public QWidget, public platform::MessageWindow {
public:
    PeerWindow() : MessageWindow(this) {}

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_COPYDATA)
            return 0;
        const auto* block = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        switch (block->dwData) {
        case 420000001: {
            unsigned long sum = 0;
            for (DWORD i = 0; i < block->cbData; ++i)
                sum += static_cast<const unsigned char*>(block->lpData)[i];
            char reply[1028] = {};
            reply[0] = 1;
            const std::string text = "size=" + std::to_string(block->cbData) + " sum=" + std::to_string(sum);
            std::memcpy(reply + 4, text.data(), text.size());
            COPYDATASTRUCT answer{420000009, sizeof reply, reply};
            platform::SendMessage(HWND::FromNumber(static_cast<long long>(wParam)), WM_COPYDATA,
                                  GetSafeHwnd().ToWParam(), reinterpret_cast<LPARAM>(&answer));
            return static_cast<LRESULT>(block->cbData);
        }
        case 2: {
            pollfd input{0, POLLIN, 0};
            ::poll(&input, 1, 60000);
            char line[64];
            if (input.revents & POLLIN)
                (void)::read(0, line, sizeof line);
            return 1;
        }
        case 3:
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return 1;
        default:
            return 0;
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    PeerWindow window;
    std::printf("HWND %d\n", window.GetSafeHwnd().Value());
    std::fflush(stdout);
    return app.exec();
}
