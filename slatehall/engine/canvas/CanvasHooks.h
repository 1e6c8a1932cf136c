#pragma once
// What the board library installs into every board canvas through CViewBoard's static
// setters, read by the canvas's own source files.
#include "slatehall/engine/canvas/ViewBoard.h"

struct CanvasHooks {
    CViewBoard::DrawRecordApplier applier;
    CViewBoard::PointerApplier pointerApplier;
    CViewBoard::DocumentOutputFactory documentOutputFactory;
    CViewBoard::InputInstaller inputInstaller;
    CViewBoard::ServerFileOpener serverFileOpener;
    CViewBoard::TextBarFactory textBarFactory;
    CViewBoard::GeometryCaptureHandler geometryCaptureHandler;
    unsigned contentDeleteWaitMs = 500;
};

CanvasHooks& InstalledCanvasHooks();
