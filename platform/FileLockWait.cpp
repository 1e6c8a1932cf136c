#include "platform/FileLockWait.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/TextCodec.h"

namespace platform {

bool FlockWithin(int fd, int op, std::chrono::milliseconds bound, std::wstring* holders)
{
    const auto giveUp = std::chrono::steady_clock::now() + bound;
    // Short first steps: a holder that writes a small file lets go within moments.
    std::chrono::milliseconds pause(2);
    for (;;) {
        if (::flock(fd, op | LOCK_NB) == 0)
            return true;
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR)
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= giveUp) {
            if (holders)
                *holders = FlockHolders(fd);
            errno = EWOULDBLOCK;
            return false;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, giveUp - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

std::wstring FlockHolders(int fd)
{
    struct stat st{};
    std::string text;
    if (::fstat(fd, &st) == 0) {
        std::ifstream locks("/proc/locks");
        for (std::string line; std::getline(locks, line);) {
            // "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF"; a waiter's line has "->".
            std::istringstream words(line);
            std::string number, kind, mode, access, pid, file;
            if (!(words >> number >> kind >> mode >> access >> pid >> file) || kind != "FLOCK")
                continue;
            unsigned major = 0, minor = 0;
            unsigned long long inode = 0;
            if (std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3 || inode != st.st_ino ||
                major != ::major(st.st_dev) || minor != ::minor(st.st_dev))
                continue;
            std::string name;
            std::getline(std::ifstream("/proc/" + pid + "/comm"), name);
            const std::string holder = std::string("프로세스 ") + pid + (name.empty() ? "" : " (" + name + ")");
            if (text.find(holder) == std::string::npos)
                text += (text.empty() ? "" : ", ") + holder;
        }
    }
    return text.empty() ? std::wstring(L"다른 프로그램") : FromUtf8(text);
}

}  // namespace platform
