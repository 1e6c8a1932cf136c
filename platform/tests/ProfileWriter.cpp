// Another program writing a settings file, for the profile tests:
//   profile_writer GO_FD FILE SECTION PREFIX COUNT [STOP_AT]
// waits until GO_FD (an inherited pipe) reaches its end, so that several writers start
// at the same moment, then writes PREFIX0 .. PREFIX<COUNT-1> into SECTION of FILE, each
// with the value "<key> of <pid>", one write per key. With STOP_AT ("locked" or
// "written"), the program stops itself (SIGSTOP) each time a write holds the lock, or
// has its new file whole beside the old one: a writer that hangs, or is killed, there.
// Exit code 0 when every write answered TRUE, 1 when one did not, 2 for a wrong
// command line.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Profile.h"
#include "platform/ProfileFile.h"
#include "platform/TextCodec.h"

namespace {

using platform::profile::FileStep;

FileStep g_stopAt = FileStep::Locked;

void StopAt(FileStep step)
{
    if (step == g_stopAt)
        ::raise(SIGSTOP);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6 && argc != 7)
        return 2;
    if (argc == 7) {
        if (std::strcmp(argv[6], "locked") == 0)
            g_stopAt = FileStep::Locked;
        else if (std::strcmp(argv[6], "written") == 0)
            g_stopAt = FileStep::TemporaryWritten;
        else
            return 2;
        platform::profile::FileSeams seams;
        seams.reached = StopAt;
        platform::profile::SetFileSeams(seams);
    }
    const int go = std::atoi(argv[1]);
    char byte;
    while (::read(go, &byte, 1) > 0) {
    }
    ::close(go);
    const std::wstring file = platform::FromUtf8(argv[2]);
    const std::wstring section = platform::FromUtf8(argv[3]);
    const std::wstring prefix = platform::FromUtf8(argv[4]);
    const int count = std::atoi(argv[5]);
    int refused = 0;
    for (int i = 0; i < count; ++i) {
        const std::wstring key = prefix + std::to_wstring(i);
        const std::wstring value = key + L" of " + std::to_wstring(::getpid());
        if (!platform::WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), file.c_str())) {
            std::fprintf(stderr, "refused: %s\n", platform::ToUtf8(key).c_str());
            ++refused;
        }
    }
    return refused == 0 ? 0 : 1;
}
