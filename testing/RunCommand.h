#pragma once
// Runs a shell command line and collects what it prints, for tests of the suite's
// programs: `status` gets the exit status as pclose gives it (-1 when it cannot start).
#include <array>
#include <cstdio>
#include <string>

inline std::string RunCommand(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    std::array<char, 512> chunk{};
    while (fgets(chunk.data(), static_cast<int>(chunk.size()), pipe))
        output += chunk.data();
    status = pclose(pipe);
    return output;
}
