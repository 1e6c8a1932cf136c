#pragma once
// What the tests of the store, its name lock, its records and its rights share: files of
// known bytes, a client connected to a test server, a lock held as another store holds
// it, and a store in a process of its own.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kits/ftpclient/FtpClient.h"
#include "platform/TextCodec.h"
#include "testing/FtpServer.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;
using kits::FtpStore;

namespace store_test {

inline std::string Bytes(std::size_t count, int seed)
{
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>((i * 131 + seed * 7 + i / 256) & 0xFF);
    return bytes;
}

inline std::wstring W(const fs::path& path) { return platform::FromUtf8(path.string()); }

inline std::vector<std::string> NamesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The size of the store's file on its way to its name, once there is one.
inline std::optional<std::uintmax_t> PartSize(const fs::path& folder)
{
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(".~part-", 0) == 0)
            return e.file_size();
    return std::nullopt;
}

inline bool Connect(kits::FtpClient& client, const FtpServer& server)
{
    client.SetTimeouts(std::chrono::seconds(10), std::chrono::seconds(10), std::chrono::seconds(10));
    return client.Connect(server.HostW(), server.Port(), server.UserW(), server.PasswordW());
}

inline std::string Error(const kits::FtpClient& client) { return platform::ToUtf8(client.LastError()); }

// The name of the lock the store takes for `name`.
inline std::string LockOf(const std::string& name) { return platform::ToUtf8(kits::FtpLockName(platform::FromUtf8(name))); }

// A lock of `name` as another store holds it, saying it may go `boundMs` unrenewed.
inline void HoldLock(const fs::path& folder, const std::string& name, int boundMs)
{
    fs::create_directory(folder / LockOf(name));
    TestFolder::Write(folder / LockOf(name) / "mark", "0123456789abcdef " + std::to_string(boundMs) + " 1\n");
}

// A store in a process of its own, so that the test can hold it (SIGSTOP) or kill it:
// its result is the exit code, its error text goes to `errorFile`.
inline pid_t StoreInChild(const FtpServer& server, std::chrono::milliseconds reply, const fs::path& local,
                   const std::wstring& remote, const fs::path& errorFile)
{
    const pid_t child = ::fork();
    if (child == 0) {
        kits::FtpClient own;
        own.SetTimeouts(std::chrono::seconds(10), reply, std::chrono::seconds(10));
        if (!own.Connect(server.HostW(), server.Port(), server.UserW(), server.PasswordW()))
            ::_exit(9);
        const FtpStore stored = own.PutFile(W(local), remote);
        TestFolder::Write(errorFile, Error(own));
        ::_exit(static_cast<int>(stored));
    }
    return child;
}

// The exit code of a child, or -1 when it did not exit.
inline int ExitCode(pid_t child)
{
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

}  // namespace store_test
