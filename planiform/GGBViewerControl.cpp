#include "planiform/GGBViewerControl.h"

#include "planiform/PlaniformSkin.h"
#include "planiform/PopupLayout.h"
#include "platform/ui/RectConvert.h"
#include "uikit/Language.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGreyed = RGB(192, 192, 192);

struct ViewerButton {
    UINT id;
    UINT text;  // language text; 0 for the image-only buttons
    COLORREF colour;
    bool visible;
};

constexpr ViewerButton kViewerButtons[] = {
    {CGGBViewerControl::kMinimizeId, 0, kWhite, false},
    {CGGBViewerControl::kMaximizeId, 0, kWhite, false},
    {CGGBViewerControl::kCloseId, 0, kWhite, true},
    {CGGBViewerControl::kDocumentMenuId, 317, kBlack, true},
    {CGGBViewerControl::kFetchId, 333, kBlack, false},
    {CGGBViewerControl::kCaptureMenuId, 318, kBlack, true},
    {CGGBViewerControl::kInputId, 1691, kBlack, true},
};

// The selector's row gives its left and the distance of its top from the bottom; its
// right edge is a fixed client coordinate.
RECT SelectorPlace(QWidget* parent)
{
    return CalcAnchoredRect(platform::ToRECT(parent->rect()), GetSkinLayout(CGGBViewerControl::kSelectorId));
}

}  // namespace

void CGGBViewerControl::CreateControls(QWidget* parent)
{
    for (const ViewerButton& entry : kViewerButtons) {
        CGdipButtonStyle& button = Button(entry.id);
        CreateSkinButton(button, parent, entry.id, entry.text ? LangQString(entry.text) : QString(), false, entry.visible);
        button.SetTextColors(entry.colour, kGreyed);
    }
    m_selector = new QComboBox(parent);
    platform::SetDlgCtrlID(m_selector, static_cast<int>(kSelectorId));
    const RECT place = SelectorPlace(parent);
    m_selector->setGeometry(place.left, place.top, place.right - place.left, m_selector->sizeHint().height());
    if (const auto& font = GetSkinFont(kGgbControlFont).font)
        m_selector->setFont(*font);
    m_selector->show();
}

void CGGBViewerControl::MoveControls(QWidget* parent)
{
    for (const ViewerButton& entry : kViewerButtons)
        MoveSkinButton(Button(entry.id), parent, entry.id);
    if (m_selector) {
        const RECT place = SelectorPlace(parent);
        m_selector->move(place.left, place.top);
    }
}

void CGGBViewerControl::DestroyControls()
{
    for (CGdipButtonStyle& button : m_buttons)
        button.DestroyWindow();
    delete m_selector;
    m_selector = nullptr;
}
