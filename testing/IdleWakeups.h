#pragma once
// Wake-ups of this process's threads: the sum of their voluntary context switches,
// read from /proc. A thread that sleeps on an event until there is work adds none while
// the process is idle; one that polls adds one per poll.
#include <filesystem>
#include <fstream>
#include <string>

namespace idle {

inline long VoluntarySwitches()
{
    long total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                total += std::stol(line.substr(line.find(':') + 1));
    }
    return total;
}

}  // namespace idle
