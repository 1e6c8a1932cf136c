// main() of the recorder's test programs: the screen they record is a private Xvfb of
// 640 × 480, with one QApplication on it for the whole run.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>

#include "testing/XvfbServer.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    XvfbServer xvfb(640, 480);
    if (!xvfb.Running()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    xvfb.UseInThisProcess();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
