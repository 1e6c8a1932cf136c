#pragma once
// One QGuiApplication for the test program, made on first use on the main thread and
// ended by the test environment's tear-down (text drawing needs the font database).
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <memory>

class GuiApplication : public ::testing::Environment {
public:
    static void Ensure()
    {
        if (!Instance()) {
            static int argc = 1;
            static char name[] = "inkvale_shell_tests";
            static char* argv[] = {name, nullptr};
            Instance() = std::make_unique<QGuiApplication>(argc, argv);
        }
    }
    void TearDown() override { Instance().reset(); }

private:
    static std::unique_ptr<QGuiApplication>& Instance()
    {
        static std::unique_ptr<QGuiApplication> app;
        return app;
    }
};

inline ::testing::Environment* const g_guiApplication = ::testing::AddGlobalTestEnvironment(new GuiApplication);
