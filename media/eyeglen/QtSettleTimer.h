#pragma once
// The settling wait on a single-shot Qt timer of the thread that makes it.
#include <QTimer>

#include "media/eyeglen/EyeglenHotPlug.h"

namespace eyeglen {

class QtSettleTimer : public SettleTimer {
public:
    QtSettleTimer();
    void Start(std::chrono::milliseconds delay, std::function<void()> onExpired) override;
    void Stop() override { m_timer.stop(); }

private:
    QTimer m_timer;
    std::function<void()> m_onExpired;
};

}  // namespace eyeglen
