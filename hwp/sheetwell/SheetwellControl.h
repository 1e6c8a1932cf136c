#pragma once
// Inside Sheetwell: which document control the dialog creates. The library makes the
// LibreOffice control; tests put a recording control in its place.
#include <functional>
#include <memory>

#include "hwp/sheetwell/IHwpDocControl.h"

namespace sheetwell {

using ControlFactory = std::function<std::unique_ptr<IHwpDocControl>()>;
// An empty factory restores the LibreOffice control.
void SetControlFactory(ControlFactory factory);
std::unique_ptr<IHwpDocControl> MakeControl();
// Whether the control made shows its documents to the person (a control put in by a
// test always does).
bool ControlShowsDocuments();

}  // namespace sheetwell
