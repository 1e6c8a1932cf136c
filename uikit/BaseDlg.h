#pragma once
// The base of every skinned dialog: Enter, Esc and the IDOK and IDCANCEL commands do
// nothing unless a derived dialog overrides OnOK or OnCancel; such a dialog ends
// through EndDialog. It also holds the set-up that the box and popup skins share.
#include "uikit/ResizableDialogEx.h"

class CBaseDlg : public CResizableDialogEx {
public:
    CBaseDlg(UINT templateId, QWidget* parent);

    // The skin of a borderless box or popup: a nine-grid picture of the module's skin
    // tables behind a title band, with the caption in that band.
    struct FrameSkin {
        int imageSlot;     // skin picture (400 x 167, title band 34 pixels)
        int captionFont;   // skin font of the caption
        int captionInset;  // the caption's distance from the window's top
    };

    // A dialog used as a child panel shows its parent through its background unless
    // it is given a brush (nullopt: transparent again).
    void SetPanelBrush(std::optional<QColor> brush);

protected:
    void OnOK() override;
    void OnCancel() override;
    BOOL OnEraseBkgnd(QPainter& painter) override;

    // Nine-grid cells, background picture in mode 5, left-aligned caption in the skin
    // font, and the static brush of the skin's body colour.
    void ApplyFrameSkin(const FrameSkin& skin);
    // What a box or popup does with a message before its base: on a size change the
    // rounded window shape and the caption's place in the band; a press in the title
    // band drags the window (posted as a press on the caption).
    void FrameMessage(const FrameSkin& skin, UINT message, LPARAM lParam);

private:
    std::optional<QColor> m_panelBrush;
};
