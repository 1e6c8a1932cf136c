#pragma once
// A window that records the messages it gets, for the message-layer tests.
#include <QThread>
#include <QWidget>

#include <functional>
#include <vector>

#include "platform/ui/Window.h"

class RecordingWindow : public QWidget, public platform::MessageWindow {
public:
    struct Call {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        QThread* thread;
    };

    RecordingWindow() : MessageWindow(this) {}

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        calls.push_back({message, wParam, lParam, QThread::currentThread()});
        return onMessage ? onMessage(message, wParam, lParam) : 0;
    }

    std::size_t Count(UINT message) const
    {
        std::size_t n = 0;
        for (const auto& call : calls)
            n += call.message == message;
        return n;
    }

    std::vector<Call> calls;  // written on the window's thread only
    std::function<LRESULT(UINT, WPARAM, LPARAM)> onMessage;
};
