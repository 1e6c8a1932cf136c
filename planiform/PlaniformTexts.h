#pragma once
// The library's own dialog texts (not language-module texts), in Korean and English:
// Korean when the calling thread's UI language is Korean, English otherwise.
#include <QString>

enum class PlaniformText {
    WaitMessage,           // the wait dialog's line while the page starts
    MenuCapturePaste,      // menu 22002, popup 0
    MenuCaptureNew,
    MenuNewDocument2D,     // menu 22002, popup 1
    MenuNewDocument3D,
    MenuOpenLocalFile,
    MenuOpenServerFile,
    KeptDrawingTitle,      // the title of a drawing kept as a document of its own
    DrawingNotKept,        // the question before an open replaces a drawing that could not be kept
};

QString PlaniformString(PlaniformText id);
