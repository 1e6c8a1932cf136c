#pragma once
// What the threads of the test process are doing, read from /proc/self/task: a test
// that must know that a worker has done all it can (its queue handled, its write
// stalled, its reading paused) waits until the worker sleeps instead of guessing a time.
//
//   const ThreadIds before = TaskIds();
//   ... start the component ...
//   const ThreadIds workers = NewTaskIds(before);
//   ASSERT_TRUE(WaitWhileAsleep(workers, [&] { return stalledCondition(); }, 5s));
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using ThreadIds = std::vector<int>;

inline int CurrentTaskId() { return static_cast<int>(::syscall(SYS_gettid)); }

// Every thread of the process now, in ascending order.
inline ThreadIds TaskIds()
{
    ThreadIds ids;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec))
        ids.push_back(std::stoi(entry.path().filename().string()));
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The threads that exist now and did not in `before`.
inline ThreadIds NewTaskIds(const ThreadIds& before)
{
    ThreadIds now = TaskIds();
    ThreadIds added;
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(added));
    return added;
}

struct TaskState {
    char state = '?';        // 'R' running or runnable, 'S' asleep, ...
    long long switches = 0;  // context switches so far, voluntary and not
    bool operator==(const TaskState&) const = default;
};

// Nothing when the thread has ended.
inline std::optional<TaskState> ReadTaskState(int id)
{
    const std::string folder = "/proc/self/task/" + std::to_string(id);
    std::ifstream stat(folder + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return std::nullopt;
    const auto close = line.rfind(')');  // the thread's name may hold spaces
    if (close == std::string::npos || close + 2 >= line.size())
        return std::nullopt;
    TaskState task;
    task.state = line[close + 2];
    std::ifstream status(folder + "/status");
    for (std::string entry; std::getline(status, entry);) {
        std::istringstream fields(entry);
        std::string key;
        long long value = 0;
        if (fields >> key >> value && (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:"))
            task.switches += value;
    }
    return task;
}

// True when each thread of `ids` that still exists sleeps before and after `check`
// runs without having run in between, and `check` holds: the threads had nothing
// left to do while the condition held.
template <typename Check>
bool AsleepThroughout(const ThreadIds& ids, Check check)
{
    std::vector<std::optional<TaskState>> before;
    for (const int id : ids) {
        before.push_back(ReadTaskState(id));
        if (before.back() && before.back()->state != 'S')
            return false;
    }
    if (!check())
        return false;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto after = ReadTaskState(ids[i]);
        if (before[i] && after && !(*after == *before[i]))
            return false;
    }
    return true;
}

// Polls AsleepThroughout until it holds or `timeout` passes.
template <typename Check>
bool WaitWhileAsleep(const ThreadIds& ids, Check check, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!AsleepThroughout(ids, check)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
