#include "slatehall/engine/canvas/ViewBoard.h"

#include <utility>

#include "slatehall/engine/canvas/CanvasHooks.h"

CanvasHooks& InstalledCanvasHooks()
{
    static CanvasHooks hooks;
    return hooks;
}

void CViewBoard::SetDrawRecordApplier(DrawRecordApplier applier)
{
    InstalledCanvasHooks().applier = std::move(applier);
}
void CViewBoard::SetPointerApplier(PointerApplier applier)
{
    InstalledCanvasHooks().pointerApplier = std::move(applier);
}
void CViewBoard::SetDocumentOutputFactory(DocumentOutputFactory factory)
{
    InstalledCanvasHooks().documentOutputFactory = std::move(factory);
}
void CViewBoard::SetServerFileOpener(ServerFileOpener opener)
{
    InstalledCanvasHooks().serverFileOpener = std::move(opener);
}
void CViewBoard::SetInputInstaller(InputInstaller installer)
{
    InstalledCanvasHooks().inputInstaller = std::move(installer);
}
void CViewBoard::SetTextBarFactory(TextBarFactory factory)
{
    InstalledCanvasHooks().textBarFactory = std::move(factory);
}
void CViewBoard::SetGeometryCaptureHandler(GeometryCaptureHandler handler)
{
    InstalledCanvasHooks().geometryCaptureHandler = std::move(handler);
}
void CViewBoard::SetContentDeleteWait(unsigned milliseconds)
{
    InstalledCanvasHooks().contentDeleteWaitMs = milliseconds;
}
