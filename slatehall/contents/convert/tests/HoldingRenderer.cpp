// A stand-in for the kit's renderer program whose end its parent cannot see at once: a
// helper outside its process group traces it, so when the group is killed the renderer
// dies but its parent's wait for it returns only after the helper has held it for
// $HOLD_RENDERER_MS milliseconds. It writes "ready" (its process id, or "untraced" when
// it cannot be traced here) and then "released" into the folder $HOLD_RENDERER_MARKS.
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void Mark(const char* name, const std::string& text)
{
    const std::string folder = std::getenv("HOLD_RENDERER_MARKS") ? std::getenv("HOLD_RENDERER_MARKS") : ".";
    // Written under another name and renamed: whoever sees the mark sees it whole.
    const std::string path = folder + "/" + name;
    {
        std::ofstream file(path + ".part");
        file << text;
    }
    std::rename((path + ".part").c_str(), path.c_str());
}

}  // namespace

int main()
{
    const pid_t renderer = ::getpid();
    const int holdMs = std::getenv("HOLD_RENDERER_MS") ? std::atoi(std::getenv("HOLD_RENDERER_MS")) : 1500;
    int ready[2];
    if (::pipe(ready) != 0)
        return 1;
    const pid_t helper = ::fork();
    if (helper < 0)
        return 1;
    if (helper == 0) {
        ::close(ready[0]);
        ::setsid();  // out of the renderer's group: the kill of the group passes it by
        const char answer = ::ptrace(PTRACE_SEIZE, renderer, nullptr, nullptr) == 0 ? 'y' : 'n';
        [[maybe_unused]] const auto written = ::write(ready[1], &answer, 1);
        ::close(ready[1]);
        if (answer != 'y')
            ::_exit(1);
        // The renderer's end, seen without taking it: its parent is told of it only once
        // the tracer has waited for it.
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(renderer), &info, WEXITED | WNOWAIT | __WALL) != 0 && errno == EINTR) {
        }
        ::usleep(static_cast<useconds_t>(holdMs) * 1000);
        Mark("released", "1");
        ::waitpid(renderer, nullptr, __WALL);
        ::_exit(0);
    }
    ::close(ready[1]);
    char answer = 0;
    if (::read(ready[0], &answer, 1) != 1 || answer != 'y') {
        Mark("ready", "untraced");
        return 1;
    }
    std::printf("pages 1\n");
    std::fflush(stdout);
    Mark("ready", std::to_string(renderer));
    for (;;)
        ::pause();
}
