#pragma once
// Runs a function at each turn of the calling thread's event loop, as a queued call that
// queues itself again when it has run. Queued calls run in the order they were queued, so
// work that goes on in turns, each turn queuing the next, is looked at between any two of
// its turns: what the function sees part-way is what the loop could answer part-way.
// Work that never lets the loop turn is seen only before and after.
#include <QMetaObject>
#include <QObject>

#include <functional>
#include <utility>

class EachTurn {
public:
    explicit EachTurn(std::function<void()> look) : m_look(std::move(look)) { Queue(); }
    EachTurn(const EachTurn&) = delete;
    EachTurn& operator=(const EachTurn&) = delete;

private:
    void Queue()
    {
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_look();
                Queue();
            },
            Qt::QueuedConnection);
    }

    std::function<void()> m_look;
    // Declared last, so ended first: the call it still has queued is dropped with it.
    QObject m_context;
};
