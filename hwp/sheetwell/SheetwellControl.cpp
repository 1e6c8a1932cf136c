#include "hwp/sheetwell/SheetwellControl.h"

#include "hwp/sheetwell/LibreOfficeHwpControl.h"

namespace sheetwell {
namespace {

ControlFactory& Factory()
{
    static ControlFactory factory;
    return factory;
}

}  // namespace

void SetControlFactory(ControlFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<IHwpDocControl> MakeControl()
{
    if (Factory())
        return Factory()();
    return std::make_unique<LibreOfficeHwpControl>();
}

bool ControlShowsDocuments() { return Factory() || LibreOfficeShowsDocuments(); }

}  // namespace sheetwell
