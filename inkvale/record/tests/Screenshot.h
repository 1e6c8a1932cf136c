#pragma once
// Saves a picture of a widget for review (testing/ReviewPictures.h), when the test run
// names a folder for it.
#include <gtest/gtest.h>

#include <QWidget>

#include "testing/ReviewPictures.h"

inline void SaveScreenshot(QWidget& widget, const char* name) { EXPECT_TRUE(SaveForReview(widget.grab(), name)); }
