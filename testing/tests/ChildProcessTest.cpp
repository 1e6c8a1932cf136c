// A child's line comes whole however the child writes it: a line written in pieces, with
// a read's time-out between them, is not returned cut.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "testing/ChildProcess.h"
#include "testing/TestFolder.h"

TEST(ChildProcessTest, ALineWrittenInPiecesComesWholeAfterATimeOut)
{
    TestFolder folder;
    const std::string go = (folder / "go").string();
    ChildProcess child({"/bin/sh", "-c",
                        "printf 'comm'; while [ ! -e '" + go + "' ]; do sleep 0.01; done; printf 'and 3\\nlast'"});
    EXPECT_EQ(child.ReadLine(std::chrono::milliseconds(200)), "") << "a part of a line was given as a line";
    TestFolder::Write(go, "");
    EXPECT_EQ(child.ReadLine(std::chrono::seconds(30)), "command 3");
    EXPECT_EQ(child.ReadLine(std::chrono::seconds(30)), "last") << "the output's end ends its last line";
}
