// A program that holds a share of a disk's allowance, for the allowance's tests:
//
//     disk_allowance_share open LEDGERS FOLDER MEASURED [own=OWN] STEP...
//     disk_allowance_share join DESCRIPTOR FOLDER STEP...
//
// opens a share of the allowance of FOLDER's disk (MEASURED: the bytes it opens with when
// no share is open; alone in the ledgers' folder OWN where LEDGERS cannot be used) or joins the share whose descriptor it was handed (seeing the disk of
// FOLDER, none when it is "-"), prints "bound N",
// then runs the steps in order, printing one line for each: "take:N" ("took N 1" or
// "took N 0"), "give:N" ("gave N"), "left" ("left N"), "pid" ("pid N", its process
// id), "child:STEP,STEP..." (starts this
// program joining its share with those steps, seeing the disk of its FOLDER; "child PID"), "hold" ("holding", then
// waits until it is killed). It ends normally after the last step. "none" when it gets
// no share.
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/DiskAllowance.h"

extern char** environ;

namespace {

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// This program joining `descriptor`, seeing the disk of `folder`, with the steps `steps`
// (separated by commas).
pid_t StartChild(int descriptor, const std::string& folder, const std::string& steps)
{
    std::vector<std::string> args{"/proc/self/exe", "join", std::to_string(descriptor), folder};
    for (std::size_t start = 0; start <= steps.size();) {
        const std::size_t comma = std::min(steps.find(',', start), steps.size());
        args.push_back(steps.substr(start, comma - start));
        start = comma + 1;
    }
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The share's descriptor is closed on exec: the child gets it under its own number.
    posix_spawn_file_actions_adddup2(&actions, descriptor, descriptor);
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started ? pid : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string how = argv[1];
    std::unique_ptr<platform::DiskAllowance> share;
    platform::LedgerTrouble why;  // said on stderr, for a test that fails
    std::string folder;  // of the disk: a child is handed it
    int first = 0;
    if (how == "open" && argc >= 5) {
        const std::uint64_t measured = std::strtoull(argv[4], nullptr, 10);
        first = 5;
        const std::string own = argc > 5 && std::string(argv[5]).rfind("own=", 0) == 0 ? argv[first++] + 4 : "";
        share = platform::DiskAllowance::Open(argv[2], argv[3], platform::DiskMeasure{measured, 0}, &why, own);
        folder = argv[3];
    } else if (how == "join" && argc >= 4) {
        folder = argv[3];
        share = platform::DiskAllowance::Join(std::atoi(argv[2]), folder == "-" ? std::string() : folder);
        first = 4;
    } else {
        return 2;
    }
    if (!share) {
        std::fprintf(stderr, "disk_allowance_share: no share: %s %s\n", why.path.c_str(), why.reason.c_str());
        Say("none");
        return 1;
    }
    Say("bound " + std::to_string(share->Bound()));
    for (int i = first; i < argc; ++i) {
        const std::string step = argv[i];
        if (step.rfind("take:", 0) == 0) {
            const std::uint64_t bytes = std::strtoull(step.c_str() + 5, nullptr, 10);
            const bool took = share->Take(bytes);
            if (!took && share->Trouble().Any())
                std::fprintf(stderr, "disk_allowance_share: %s %s\n", share->Trouble().path.c_str(),
                             share->Trouble().reason.c_str());
            Say("took " + std::to_string(bytes) + (took ? " 1" : " 0"));
        } else if (step.rfind("give:", 0) == 0) {
            const std::uint64_t bytes = std::strtoull(step.c_str() + 5, nullptr, 10);
            share->GiveBack(bytes);
            Say("gave " + std::to_string(bytes));
        } else if (step == "pid") {
            Say("pid " + std::to_string(::getpid()));
        } else if (step == "left") {
            Say("left " + std::to_string(share->Left()));
        } else if (step.rfind("child:", 0) == 0) {
            Say("child " + std::to_string(StartChild(share->Descriptor(), folder, step.substr(6))));
        } else if (step == "hold") {
            Say("holding");
            for (;;)
                ::pause();
        } else {
            return 2;
        }
    }
    return 0;
}
