#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/ui/Messages.h"
#include "platform/ui/tests/MessageTestWindow.h"
#include "testing/ThreadStates.h"

using namespace platform;

namespace {

std::vector<WPARAM> WParamsOf(const RecordingWindow& window, UINT message)
{
    std::vector<WPARAM> values;
    for (const auto& call : window.calls)
        if (call.message == message)
            values.push_back(call.wParam);
    return values;
}

std::vector<WPARAM> Sequence(std::size_t n)
{
    std::vector<WPARAM> values(n);
    for (std::size_t i = 0; i < n; ++i)
        values[i] = i;
    return values;
}

}  // namespace

TEST(Messages, PostedMessagesArriveInOrderFromEveryThread)
{
    RecordingWindow window;
    const HWND hwnd = window.GetSafeHwnd();
    ASSERT_TRUE(hwnd);
    constexpr std::size_t kCount = 200;
    std::thread worker([hwnd] {
        for (std::size_t i = 0; i < kCount; ++i)
            EXPECT_TRUE(PostMessage(hwnd, WM_USER + 2, i, 0));
    });
    for (std::size_t i = 0; i < kCount; ++i)
        EXPECT_TRUE(PostMessage(hwnd, WM_USER + 1, i, 0));
    worker.join();
    EXPECT_TRUE(window.calls.empty()) << "posting never runs the handler at once";

    ASSERT_TRUE(QTest::qWaitFor([&] { return window.calls.size() == 2 * kCount; }, 5000));
    EXPECT_EQ(WParamsOf(window, WM_USER + 1), Sequence(kCount));
    EXPECT_EQ(WParamsOf(window, WM_USER + 2), Sequence(kCount));
    for (const auto& call : window.calls)
        EXPECT_EQ(call.thread, qApp->thread());
}

TEST(Messages, SendOnTheWindowsThreadRunsAtOnceBeforeQueuedPosts)
{
    RecordingWindow window;
    window.onMessage = [](UINT, WPARAM wParam, LPARAM) { return static_cast<LRESULT>(wParam + 1); };
    const HWND hwnd = window.GetSafeHwnd();
    ASSERT_TRUE(PostMessage(hwnd, WM_USER + 1, 10, 0));
    EXPECT_EQ(SendMessage(hwnd, WM_USER + 2, 20, 0), 21);
    ASSERT_EQ(window.calls.size(), 1u);
    EXPECT_EQ(window.calls[0].message, WM_USER + 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.calls.size() == 2; }, 5000));
    EXPECT_EQ(window.calls[1].message, WM_USER + 1);
}

TEST(Messages, SendFromAnotherThreadBlocksUntilTheWindowsThreadHandledIt)
{
    RecordingWindow window;
    window.onMessage = [](UINT, WPARAM wParam, LPARAM lParam) {
        *reinterpret_cast<int*>(lParam) += 1;  // the sender's payload, used while it waits
        return static_cast<LRESULT>(wParam * 2);
    };
    const HWND hwnd = window.GetSafeHwnd();
    std::atomic<bool> done{false};
    std::atomic<int> sender{0};
    LRESULT result = -1;
    int payload = 0;
    std::thread worker([&] {
        sender = CurrentTaskId();
        result = SendMessage(hwnd, WM_USER + 7, 21, reinterpret_cast<LPARAM>(&payload));
        done = true;
    });
    // This thread runs no events meanwhile: the sender goes to sleep in its send.
    ASSERT_TRUE(WaitWhileAsleep({}, [&] { return sender.load() != 0; }, std::chrono::seconds(5)));
    ASSERT_TRUE(WaitWhileAsleep({sender.load()}, [] { return true; }, std::chrono::seconds(5)));
    EXPECT_FALSE(done) << "the sender waits while the window's thread is busy";
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
    worker.join();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(payload, 1);
    ASSERT_EQ(window.calls.size(), 1u);
    EXPECT_EQ(window.calls[0].thread, qApp->thread());
}

TEST(Messages, SendTimeoutWithdrawsAMessageThatHasNotStarted)
{
    RecordingWindow window;
    const HWND hwnd = window.GetSafeHwnd();
    auto payload = std::make_unique<int>(5);
    DWORD_PTR result = 99;
    LRESULT ok = -1;
    QElapsedTimer clock;
    clock.start();
    // This thread handles no events meanwhile, so the window cannot take the message.
    std::thread worker([&] {
        ok = SendMessageTimeout(hwnd, WM_USER + 3, 0, reinterpret_cast<LPARAM>(payload.get()), SMTO_NORMAL, 80,
                                &result);
    });
    worker.join();
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(result, 99u) << "no result on time-out";
    EXPECT_GE(clock.elapsed(), 75);
    payload.reset();  // the caller owns the payload again and frees it
    // Everything queued for the window before this post has been dealt with when it
    // arrives.
    ASSERT_TRUE(PostMessage(hwnd, WM_USER + 9, 0, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Count(WM_USER + 9) == 1; }, 5000));
    EXPECT_EQ(window.calls.size(), 1u) << "a withdrawn message is never delivered";
}

TEST(Messages, SendTimeoutWaitsForAHandlerThatHasStarted)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kTimeout = std::chrono::milliseconds(300);
    RecordingWindow window;
    std::atomic<Clock::rep> sentAt{0};
    // The handler runs on past the sender's time-out.
    window.onMessage = [&](UINT, WPARAM, LPARAM lParam) {
        const Clock::time_point timedOut = Clock::time_point(Clock::duration(sentAt.load())) + kTimeout;
        while (Clock::now() <= timedOut + std::chrono::milliseconds(50))
            QThread::msleep(5);
        return static_cast<LRESULT>(*reinterpret_cast<int*>(lParam));
    };
    const HWND hwnd = window.GetSafeHwnd();
    // A send that this thread takes up only after its time-out is withdrawn instead
    // (another test covers that); it is tried again until the handler has started in time.
    for (int tries = 0; tries < 20 && window.calls.empty(); ++tries) {
        std::atomic<bool> done{false};
        LRESULT ok = -1;
        DWORD_PTR result = 0;
        std::thread worker([&] {
            int payload = 77;
            sentAt = Clock::now().time_since_epoch().count();
            ok = SendMessageTimeout(hwnd, WM_USER + 4, 0, reinterpret_cast<LPARAM>(&payload), SMTO_ABORTIFHUNG,
                                    static_cast<UINT>(kTimeout.count()), &result);
            done = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
        worker.join();
        if (window.calls.empty()) {
            EXPECT_EQ(ok, 0);
            continue;
        }
        EXPECT_EQ(ok, 1);
        EXPECT_EQ(result, 77u);
    }
    EXPECT_EQ(window.calls.size(), 1u) << "the handler never started within the time-out";
}

TEST(Messages, StaleHandlesAreDetectedAndNeverDereferenced)
{
    auto* window = new RecordingWindow;
    const HWND hwnd = window->GetSafeHwnd();
    ASSERT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(IsLocalHandle(hwnd));
    EXPECT_EQ(FromHandle(hwnd), window);
    ASSERT_TRUE(PostMessage(hwnd, WM_USER + 5, 1, 0));
    delete window;  // with a message still queued

    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(FromHandle(hwnd), nullptr);
    EXPECT_FALSE(PostMessage(hwnd, WM_USER + 5, 2, 0));
    EXPECT_EQ(SendMessage(hwnd, WM_USER + 5, 3, 0), 0);
    DWORD_PTR result = 0;
    EXPECT_EQ(SendMessageTimeout(hwnd, WM_USER + 5, 4, 0, SMTO_NORMAL, 100, &result), 0);
    EXPECT_EQ(SetTimer(hwnd, 1, 10), 0u);

    // The queued message is dropped with the window: it would have come before this one.
    RecordingWindow next;
    EXPECT_NE(next.GetSafeHwnd(), hwnd) << "numbers are not reused";
    ASSERT_TRUE(PostMessage(next.GetSafeHwnd(), WM_USER + 9, 0, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return next.Count(WM_USER + 9) == 1; }, 5000));
    EXPECT_EQ(next.calls.size(), 1u);
    for (const HWND never : {HWND(), HWND(1), HWND(-5), HWND::FromNumber(0x7FFFFFFF)}) {
        EXPECT_FALSE(IsWindow(never));
        EXPECT_EQ(SendMessage(never, WM_USER, 0, 0), 0);
        EXPECT_FALSE(PostMessage(never, WM_USER, 0, 0));
    }
}

TEST(Messages, AWaitingSenderIsReleasedWhenTheWindowGoes)
{
    auto* window = new RecordingWindow;
    const HWND hwnd = window->GetSafeHwnd();
    std::atomic<bool> done{false};
    std::atomic<int> sender{0};
    LRESULT result = -1;
    std::thread worker([&] {
        sender = CurrentTaskId();
        result = SendMessage(hwnd, WM_USER + 6, 0, 0);
        done = true;
    });
    // The send is queued once the sender sleeps in it (this thread runs no events).
    ASSERT_TRUE(WaitWhileAsleep({}, [&] { return sender.load() != 0; }, std::chrono::seconds(5)));
    ASSERT_TRUE(WaitWhileAsleep({sender.load()}, [] { return true; }, std::chrono::seconds(5)));
    EXPECT_FALSE(done);
    delete window;
    worker.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(result, 0);
}

TEST(Messages, PlainWidgetsGetHandlesOnTheirThreadOnly)
{
    QWidget widget;
    const HWND hwnd = HandleOf(&widget);
    ASSERT_TRUE(hwnd);
    EXPECT_EQ(HandleOf(&widget), hwnd);
    EXPECT_EQ(FromHandle(hwnd), &widget);
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 1, 2), 0) << "no handler: delivered, result 0";
    EXPECT_EQ(HandleOf(nullptr), HWND());

    HWND fromWorker{1};
    QWidget* seenFromWorker = &widget;
    std::thread worker([&] {
        fromWorker = HandleOf(&widget);
        seenFromWorker = FromHandle(hwnd);
    });
    worker.join();
    EXPECT_FALSE(fromWorker);
    EXPECT_EQ(seenFromWorker, nullptr);
}

TEST(Messages, HandlesPrintAndParseInDecimal)
{
    RecordingWindow window;
    const HWND hwnd = window.GetSafeHwnd();
    EXPECT_GT(hwnd.Value(), 0) << "fits a positive \"%d\"";
    const std::string text = std::to_string(hwnd.Value());
    EXPECT_EQ(HWND::FromNumber(std::stoll(text)), hwnd);
    EXPECT_EQ(HWND::FromNumber(static_cast<long long>(hwnd.ToWParam())), hwnd);
}

TEST(Messages, TimersArriveByIdUntilKilled)
{
    RecordingWindow window;
    std::vector<WPARAM> ids;
    window.onMessage = [&](UINT message, WPARAM wParam, LPARAM) {
        if (message == WM_TIMER)
            ids.push_back(wParam);
        return LRESULT{0};
    };
    const HWND hwnd = window.GetSafeHwnd();
    EXPECT_EQ(SetTimer(hwnd, 7, 15), 7u);
    EXPECT_EQ(SetTimer(hwnd, 8, 15), 8u);
    EXPECT_EQ(SetTimer(hwnd, 0, 15), 0u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::count(ids.begin(), ids.end(), 7) >= 3; }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::count(ids.begin(), ids.end(), 8) >= 3; }, 3000));
    EXPECT_TRUE(KillTimer(hwnd, 7));
    EXPECT_FALSE(KillTimer(hwnd, 7));
    // While timer 8 fires three times more, the killed timer of the same period does not.
    const auto sevens = std::count(ids.begin(), ids.end(), 7);
    const auto eights = std::count(ids.begin(), ids.end(), 8);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::count(ids.begin(), ids.end(), 8) >= eights + 3; }, 3000));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 7), sevens);

    UINT_PTR fromWorker = 1;
    std::thread worker([&] { fromWorker = SetTimer(hwnd, 9, 15); });
    worker.join();
    EXPECT_EQ(fromWorker, 0u) << "timers belong to the window's thread";
    EXPECT_TRUE(KillTimer(hwnd, 8));
}

TEST(Messages, ControlIdsNameDirectChildren)
{
    QWidget dialog;
    auto* button = new QWidget(&dialog);
    auto* inner = new QWidget(button);
    SetDlgCtrlID(button, 4102);
    SetDlgCtrlID(inner, 4103);
    EXPECT_EQ(GetDlgCtrlID(button), 4102);
    EXPECT_EQ(GetDlgItem(&dialog, 4102), button);
    EXPECT_EQ(GetDlgItem(&dialog, 4103), nullptr) << "only direct children";
    EXPECT_EQ(GetDlgItem(button, 4103), inner);
    EXPECT_EQ(GetDlgCtrlID(&dialog), 0);
}
