// main() of the widget test programs: one QApplication for the whole run (offscreen,
// as suite_test sets it) and a private folder for the copy-data channel's sockets,
// which the programs a test starts inherit.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

#include "testing/TestFolder.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TestFolder runtime;
    setenv("VARSK_RUNTIME_DIR", (runtime / "run").c_str(), 1);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
