#pragma once
// The main program's coloured edit that switches the input method: whenever it takes
// the focus it asks Typeshift for the mode the kit's edits use.
#include "inkvale/ui/EditColor.h"

class CEditColorEx : public CEditColor {
public:
    explicit CEditColorEx(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
};
