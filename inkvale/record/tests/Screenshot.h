#pragma once
// Saves a picture of a widget into the test artifacts folder (SUITE_ARTIFACT_DIR),
// when the test run names one.
#include <gtest/gtest.h>

#include <QWidget>

#include <cstdlib>
#include <filesystem>

inline void SaveScreenshot(QWidget& widget, const char* name)
{
    if (const char* artifacts = std::getenv("SUITE_ARTIFACT_DIR")) {
        std::filesystem::create_directories(artifacts);
        EXPECT_TRUE(widget.grab().save(QString::fromStdString((std::filesystem::path(artifacts) / name).string())));
    }
}
