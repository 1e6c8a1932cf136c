#pragma once
// Whether this process has mapped a library whose path contains `name` (from
// /proc/self/maps): for tests of libraries that are loaded only when first used.
#include <fstream>
#include <string>

inline bool LibraryMapped(const std::string& name)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(name) != std::string::npos)
            return true;
    return false;
}
