#pragma once
// Zip archives for the updater's tests, written by make_zip.py (Python's zipfile): files
// of given content and permission bits, folders, symbolic links, zip64 entries of zeros,
// and the damage a description adds ("cut", "corrupt", "declare").
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "freshet/ShellRun.h"
#include "platform/ProgramLaunch.h"
#include "platform/TextCodec.h"

namespace ziptest {

namespace fs = std::filesystem;

struct ZipEntry {
    std::string name;
    std::string data;
    std::uint64_t zeros = 0;  // this many zero bytes instead of data (zip64 form)
    int mode = 0644;
    std::string link = {};  // a symbolic-link entry to this target
    bool dir = false;
    bool stored = false;
};

inline ZipEntry File(std::string name, std::string data, int mode = 0644, bool stored = false)
{
    ZipEntry e;
    e.name = std::move(name), e.data = std::move(data), e.mode = mode, e.stored = stored;
    return e;
}
inline ZipEntry Dir(std::string name)
{
    ZipEntry e;
    e.name = std::move(name), e.dir = true;
    return e;
}
inline ZipEntry Link(std::string name, std::string target)
{
    ZipEntry e;
    e.name = std::move(name), e.link = std::move(target);
    return e;
}

inline std::string Json(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\')
            out += '\\', out += static_cast<char>(c);
        else if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else
            out += static_cast<char>(c);
    }
    return out + "\"";
}

// Writes the archive (and its folder); `extra` adds keys to the description ("cut",
// "corrupt", "declare").
inline void MakeZip(const fs::path& out, const std::vector<ZipEntry>& entries, const std::string& extra = "")
{
    std::string plan = "{\"out\":" + Json(out.string()) + ",\"entries\":[";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry& e = entries[i];
        plan += (i ? ",{" : "{") + std::string("\"name\":") + Json(e.name);
        if (e.dir)
            plan += ",\"dir\":true";
        else if (!e.link.empty())
            plan += ",\"link\":" + Json(e.link);
        else if (e.zeros)
            plan += ",\"zeros\":" + std::to_string(e.zeros);
        else
            plan += ",\"data\":" + Json(e.data) + ",\"mode\":" + std::to_string(e.mode);
        if (e.stored)
            plan += ",\"stored\":true";
        plan += "}";
    }
    plan += "]" + extra + "}";
    fs::create_directories(out.parent_path());
    const std::string script = std::string(std::getenv("SUITE_SOURCE_DIR")) + "/freshet/tests/make_zip.py";
    const int pid = platform::SpawnProgram({L"/usr/bin/python3", platform::FromUtf8(script), platform::FromUtf8(plan)});
    ASSERT_GT(pid, 0);
    ASSERT_EQ(freshet::WaitForProgram(pid), 0) << plan;
}

}  // namespace ziptest
