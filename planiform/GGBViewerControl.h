#pragma once
// The viewer's controls: seven skinned buttons and the document selector, each placed
// at the anchored point of its layout row. Moving the set after a size change keeps
// every control's size; the selector keeps the size it was made with.
#include <QComboBox>

#include <array>

#include "uikit/GdipButtonStyle.h"

class CGGBViewerControl {
public:
    static constexpr UINT kMinimizeId = 4098;
    static constexpr UINT kMaximizeId = 4099;
    static constexpr UINT kCloseId = 4100;
    static constexpr UINT kDocumentMenuId = 4101;
    static constexpr UINT kFetchId = 4102;
    static constexpr UINT kCaptureMenuId = 4103;
    static constexpr UINT kInputId = 4104;
    static constexpr UINT kSelectorId = 4105;

    CGGBViewerControl() = default;
    virtual ~CGGBViewerControl() = default;
    CGGBViewerControl(const CGGBViewerControl&) = delete;
    CGGBViewerControl& operator=(const CGGBViewerControl&) = delete;

    void CreateControls(QWidget* parent);
    void MoveControls(QWidget* parent);
    void DestroyControls();

    CGdipButtonStyle& Button(UINT id) { return m_buttons.at(id - kMinimizeId); }
    QComboBox* Selector() const { return m_selector; }

private:
    std::array<CGdipButtonStyle, kInputId - kMinimizeId + 1> m_buttons;
    QComboBox* m_selector = nullptr;
};
