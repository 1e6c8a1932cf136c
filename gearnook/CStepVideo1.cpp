#include "gearnook/CStepVideo1.h"

using namespace gearnook;

namespace {

constexpr CameraPanelIds kVideo1Ids{kIdVideo1Passed, kIdVideo1Failed, kIdVideo1Preview, 4177, 4178, kIdVideo1Yes,
                              kIdVideo1No,     kIdVideo1Tool,   kIdVideo1Ok,      kIdVideo1Next, 4179,
                              kIdVideo1Flip,   4181,            kIdVideo1List};

constexpr CameraTextPlaces kVideo1Places[] = {
    {kPageVideo, TextPlace(316, 245, 585, 280), TextPlace(316, 340, 585, 420)},
    {kPageVideoPassed, TextPlace(316, 182, 585, 202), TextPlace(316, 300, 585, 340)},
    {kPageVideoFailed, TextPlace(316, 182, 585, 202), TextPlace(316, 215, 585, 350)},
};

}  // namespace

CStepVideo1::CStepVideo1(EngineSlot& slot) : CStepCamera(slot, kVideo1Ids, kVideo1Places) {}

void CStepVideo1::FillDeviceList()
{
    IDeviceBase* engine = Engine();
    if (!engine)
        return;
    const int camIdx = FillCameraList(*engine);
    if (camIdx >= 0)
        engine->SelectResolution(camIdx);
}
