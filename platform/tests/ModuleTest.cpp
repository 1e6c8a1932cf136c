#include <gtest/gtest.h>

#include "platform/Module.h"

using platform::Module;

TEST(Module, LoadsBySuiteNameFromTheProgramFolder)
{
    EXPECT_EQ(Module::FileName("Logger"), "libLogger.so");
    auto logger = Module::Load("Logger");
    ASSERT_NE(logger, nullptr);
    EXPECT_NE(logger->Resolve("Logger_Writeln"), nullptr);
    EXPECT_EQ(logger->Resolve("No_Such_Export"), nullptr);
}

TEST(Module, MissingOrPathLikeNamesAreRefused)
{
    EXPECT_EQ(Module::Load("NoSuchModule"), nullptr);
    EXPECT_EQ(Module::Load("../bin/Logger"), nullptr);
    EXPECT_EQ(Module::Load(""), nullptr);
}
