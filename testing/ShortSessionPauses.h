#pragma once
// Test programs that open a classroom session per request include this once: the
// pause before a reconnect try is shortened, so a test with many requests does not
// spend its time waiting. The pause after "DCON" keeps its ceiling: it ends as soon
// as the goodbye is written. Other waits keep their values.
#include <gtest/gtest.h>

#include "platform/SessionTimings.h"

namespace testing_support {

class ShortSessionPauses : public ::testing::Environment {
public:
    void SetUp() override
    {
        platform::SessionTimings timings;
        timings.reconnectPauseMs = 10;
        platform::SetSessionTimings(timings);
    }
};

inline ::testing::Environment* const g_shortSessionPauses =
    ::testing::AddGlobalTestEnvironment(new ShortSessionPauses);

}  // namespace testing_support
