#pragma once
// How the wizard's frame and panels make, place and show their controls from the
// layout table:
// - image buttons and pictures stand at their record's anchored point, one frame of
//   their image in size, and only move;
// - texts, sliders and level meters take their record's whole rectangle;
// - lists take the rectangle's left, top and width (the list drops below it) and their
//   drop-down is as wide as the rectangle.
// Places are in the dialog's client area. Texts are made with the static id 0xFFFF;
// every other control carries its record's id.
#include <QComboBox>

#include <initializer_list>

#include "gearnook/CProgressSkin.h"
#include "gearnook/CSkinCheckBox.h"
#include "gearnook/GearnookSkin.h"
#include "gearnook/IDeviceBase.h"
#include "uikit/GdipButtonStyle.h"
#include "uikit/SliderCtrlEx.h"
#include "uikit/StaticColorEx.h"

namespace gearnook {

constexpr UINT kStaticId = 0xFFFF;
// A list's notification of a chosen entry (WM_COMMAND's high word).
constexpr UINT CBN_SELCHANGE = 1;
constexpr COLORREF kBlack = 0x000000;
// Trackbar styles of the sliders (the image slider reads TBS_VERT only).
constexpr DWORD TBS_BOTH = 0x8;
constexpr DWORD TBS_NOTICKS = 0x10;
constexpr DWORD TBS_FIXEDLENGTH = 0x40;
constexpr DWORD TBS_DOWNISLEFT = 0x400;
constexpr DWORD kSliderStyle = WS_CHILD | TBS_BOTH | TBS_NOTICKS | TBS_FIXEDLENGTH | TBS_DOWNISLEFT;
// The volume scale of the sliders.
constexpr int kVolumeMax = 65535;
constexpr COLORREF kWhite = 0xFFFFFF;

// A text's look: font, wrapping and alignment (0 left, 1 centred).
struct TextLook {
    int font;  // DeviceSkinFont
    bool multiLine;
    int align;
};
constexpr TextLook kBoldLines{kFontBold, true, 1};
constexpr TextLook kBoldLine{kFontBold, false, 1};
constexpr TextLook kNormalLines{kFontNormal, true, 0};
constexpr TextLook kNormalLine{kFontNormal, false, 0};
constexpr int kAlignLeft = 0;
constexpr int kAlignCentre = 1;
constexpr int kAlignRight = 2;
// The drop-down width of the device lists on the voice page.
constexpr int kVoiceDroppedWidth = 180;

// A place of a text on one page: the fields 2 to 13 of a layout record. A place of all
// zero puts the text at 0, 0 with no size.
struct PageTextPlace {
    int x = 0, y = 0, cx = 0, cy = 0;
    int anchors[4] = {0, 0, 0, 0};
    int offsets[4] = {0, 0, 0, 0};
};
// The plain rectangle (left, top) to (right, bottom).
constexpr PageTextPlace TextPlace(int left, int top, int right, int bottom)
{
    return PageTextPlace{0, 0, 0, 0, {1, 2, 1, 2}, {left, top, right, bottom}};
}
constexpr PageTextPlace kNoPlace{};

// The rectangle of record `id` in `parent`'s client area (empty for an unknown id).
RECT RecordRect(UINT id, const QWidget* parent);
QString Text(UINT id);

void CreateImageButton(CGdipButtonStyle& button, UINT id, QWidget* parent, UINT textId, DWORD style);
// A picture: an image button that is disabled, so it ignores clicks.
void CreatePicture(CGdipButtonStyle& picture, UINT id, QWidget* parent);
// A text in the rectangle of `recordId` (owner-drawn, black unless `colour` says).
void CreateText(CStaticColorEx& text, UINT recordId, QWidget* parent, UINT textId, const TextLook& look,
                DWORD style = 0, COLORREF colour = kBlack);
void CreateSlider(CSliderCtrlEx& slider, UINT id, QWidget* parent, DWORD style, int minimum, int maximum);
void CreateList(QComboBox& list, UINT id, QWidget* parent);
void CreateLevelMeter(CProgressSkin& meter, UINT id, QWidget* parent);
void CreateCheckBox(CSkinCheckBox& box, UINT id, QWidget* parent, UINT textId, DWORD style, COLORREF brush);

// Moves to the record's point, keeping the size.
void MoveImage(CGdipButtonStyle& button, UINT id);
// The whole rectangle.
void MoveControl(QWidget& control, const RECT& rect);
void MoveList(QComboBox& list, const RECT& rect, int droppedWidth);
void MoveText(QWidget& text, const PageTextPlace& place);

void ShowControls(std::initializer_list<QWidget*> controls);
void HideControls(std::initializer_list<QWidget*> controls);
// Takes a control off its dialog (hidden, without parent), ready to be made again.
void DestroyControl(QWidget& control);
template <typename Controls>
void DestroyControls(const Controls& controls)
{
    for (QWidget* control : controls)
        DestroyControl(*control);
}
template <typename Controls>
void HideAll(const Controls& controls)
{
    for (QWidget* control : controls)
        control->hide();
}
// The item data of the list's chosen entry (-1 without one).
int ChosenData(const QComboBox& list);
// The same, taking the last entry when none is chosen; -1 for an empty list.
int ChosenOrLastData(const QComboBox& list);
// The camera panels' black preview area, handed to the engine (when there is one) to
// draw the camera's picture in.
void CreatePreviewArea(CStaticColorEx& preview, UINT id, QWidget* parent, IDeviceBase* engine);

}  // namespace gearnook
