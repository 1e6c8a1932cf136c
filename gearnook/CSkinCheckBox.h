#pragma once
// The wizard's check boxes (the frame's option box and the camera panels' flip box):
// the kit's button made with BS_AUTOCHECKBOX, drawn with a check box square before its
// text over its background brush. BS_LEFT puts both at the left, BS_CENTER centres them.
#include "uikit/GdipButtonStyle.h"

class CSkinCheckBox : public CGdipButtonStyle {
protected:
    void paintEvent(QPaintEvent* event) override;
};
