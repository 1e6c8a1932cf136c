// The test sound server is there once it answers, however long a busy machine keeps it
// from answering, and a daemon that ends before it answers is said so at once.
#include <signal.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "testing/PulseAudioServer.h"

// The daemon is stopped as soon as it runs and continued 20 s later: longer than a
// wait of its own would have allowed it, as a machine busy with other work may keep it.
TEST(PulseAudioServerTest, WaitsForTheDaemonAsLongAsItRuns)
{
    std::thread goOn;
    PulseAudioServer pulse([&](pid_t pid) {
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        goOn = std::thread([pid] {
            std::this_thread::sleep_for(std::chrono::seconds(20));
            ::kill(pid, SIGCONT);
        });
    });
    ASSERT_TRUE(goOn.joinable());
    goOn.join();
    ASSERT_TRUE(pulse.Running()) << pulse.Error();
    EXPECT_TRUE(pulse.Pactl({"info"})) << "the daemon does not answer";
}

// A daemon killed before it answers: the wait ends, and the error says so.
TEST(PulseAudioServerTest, ADaemonThatEndsBeforeItAnswersIsReported)
{
    PulseAudioServer pulse([](pid_t pid) { ::kill(pid, SIGKILL); });
    EXPECT_FALSE(pulse.Running());
    EXPECT_NE(pulse.Error().find("ended before it answered"), std::string::npos) << pulse.Error();
}
