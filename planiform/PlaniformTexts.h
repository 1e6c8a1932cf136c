#pragma once
// The library's own dialog texts (not language-module texts), in Korean and English:
// Korean when the calling thread's UI language is Korean, English otherwise.
#include <QString>

enum class PlaniformText {
    WaitMessage,  // the wait dialog's line while the page starts
};

QString PlaniformString(PlaniformText id);
