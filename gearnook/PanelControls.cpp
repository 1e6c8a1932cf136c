#include "gearnook/PanelControls.h"

#include <QAbstractItemView>

#include <algorithm>

#include "platform/ui/RectConvert.h"
#include "platform/ui/Window.h"
#include "uikit/ChildControl.h"
#include "uikit/Language.h"
#include "uikit/SysColors.h"

namespace gearnook {

namespace {

constexpr RECT kLevelMargins{4, 3, 4, 3};
constexpr COLORREF kLevelBar = 0xF49B68;
constexpr int kLevelTop = 100;
constexpr int kSliderPageSize = 5;

RECT ParentClient(const QWidget* parent)
{
    return parent ? RECT{0, 0, parent->width(), parent->height()} : RECT{};
}

const DeviceLayoutItem& Record(UINT id)
{
    static const DeviceLayoutItem none;
    const DeviceLayoutItem* record = GetDeviceLayout(id);
    return record ? *record : none;
}

// The anchored point of an image record.
QPoint ImagePoint(UINT id, const QWidget* parent)
{
    const RECT place = RecordRect(id, parent);
    return QPoint(place.left, place.top);
}

}  // namespace

RECT RecordRect(UINT id, const QWidget* parent)
{
    if (!GetDeviceLayout(id))
        return RECT{};
    return CalcAnchoredRect(ParentClient(parent), Record(id));
}

QString Text(UINT id) { return LangQString(id); }

void CreateImageButton(CGdipButtonStyle& button, UINT id, QWidget* parent, UINT textId, DWORD style)
{
    const QPoint at = ImagePoint(id, parent);
    button.Create(textId ? Text(textId) : QString(), style | BS_OWNERDRAW, RECT{at.x(), at.y(), at.x(), at.y()},
                  parent, id);
    const DeviceLayoutItem& record = Record(id);
    button.SetImage(record.bitmap, record.frames);
    if (textId)
        button.setFont(SkinFontOf(kFontNormal));
    button.SizeToImage();
}

void CreatePicture(CGdipButtonStyle& picture, UINT id, QWidget* parent)
{
    CreateImageButton(picture, id, parent, 0, WS_CHILD | WS_DISABLED);
}

void CreateText(CStaticColorEx& text, UINT recordId, QWidget* parent, UINT textId, const TextLook& look, DWORD style,
                COLORREF colour)
{
    text.Create(textId ? Text(textId) : QString(), WS_CHILD | SS_OWNERDRAW | style, RecordRect(recordId, parent),
                parent, kStaticId);
    text.SetTextColor(colour);
    text.SetTextAlign(look.align);
    text.SetMultiLine(look.multiLine);
    text.setFont(SkinFontOf(look.font));
}

void CreateSlider(CSliderCtrlEx& slider, UINT id, QWidget* parent, DWORD style, int minimum, int maximum)
{
    slider.Create(style, RecordRect(id, parent), parent, GetSkinImage(kImgVolumeBack).bitmap,
                  GetSkinImage(kImgVolumeBar).bitmap, id);
    slider.SetRange(minimum, maximum);
    slider.setPageStep(kSliderPageSize);
    slider.SetBackgroundBrush(ToQColor(kWhite));
}

void CreateList(QComboBox& list, UINT id, QWidget* parent)
{
    AttachChildControl(list, WS_CHILD, RecordRect(id, parent), parent, id);
    list.setFont(SkinFontOf(kFontNormal));
    // A choice of the user is told to the dialog as CBN_SELCHANGE (a choice made by the
    // program is not).
    QObject::disconnect(&list, &QComboBox::activated, nullptr, nullptr);
    QObject::connect(&list, &QComboBox::activated, &list, [&list] { NotifyParentCommand(&list, CBN_SELCHANGE); });
    MoveList(list, RecordRect(id, parent), RecordRect(id, parent).Width());
    list.hide();
}

void CreateLevelMeter(CProgressSkin& meter, UINT id, QWidget* parent)
{
    AttachChildControl(meter, WS_CHILD, RecordRect(id, parent), parent, id);
    const DeviceLayoutItem& record = Record(id);
    meter.m_hBkBitmap = record.bitmap ? *record.bitmap : QImage();
    meter.m_rcMargin = kLevelMargins;
    meter.m_clrBar = kLevelBar;
    meter.SetRange(0, kLevelTop);
    meter.hide();
}

void CreateCheckBox(CSkinCheckBox& box, UINT id, QWidget* parent, UINT textId, DWORD style, COLORREF brush)
{
    box.Create(Text(textId), style | BS_AUTOCHECKBOX, RecordRect(id, parent), parent, id);
    box.setChecked(false);
    box.SetBackgroundBrush(ToQColor(brush));
    box.setFont(SkinFontOf(kFontNormal));
}

void MoveImage(CGdipButtonStyle& button, UINT id)
{
    button.move(ImagePoint(id, button.parentWidget()));
}

void MoveControl(QWidget& control, const RECT& rect) { control.setGeometry(platform::ToQRect(rect)); }

void MoveList(QComboBox& list, const RECT& rect, int droppedWidth)
{
    // The rectangle's height is where a drop-down would end; the list itself is as high
    // as its font needs.
    const int height = std::min(rect.Height(), list.sizeHint().height());
    list.setGeometry(rect.left, rect.top, rect.Width(), height);
    list.view()->setMinimumWidth(droppedWidth);
}

void MoveText(QWidget& text, const PageTextPlace& place)
{
    const SkinLayoutItem item{.anchorLeft = place.anchors[0],
                              .anchorTop = place.anchors[1],
                              .anchorRight = place.anchors[2],
                              .anchorBottom = place.anchors[3],
                              .offsetLeft = place.offsets[0],
                              .offsetTop = place.offsets[1],
                              .offsetRight = place.offsets[2],
                              .offsetBottom = place.offsets[3]};
    MoveControl(text, CalcAnchoredRect(ParentClient(text.parentWidget()), item));
}

void ShowControls(std::initializer_list<QWidget*> controls)
{
    for (QWidget* control : controls)
        control->show();
}

void HideControls(std::initializer_list<QWidget*> controls)
{
    for (QWidget* control : controls)
        control->hide();
}

void DestroyControl(QWidget& control)
{
    if (auto* button = dynamic_cast<CGdipButtonStyle*>(&control)) {
        button->DestroyWindow();
        return;
    }
    if (auto* text = dynamic_cast<CStaticColorEx*>(&control)) {
        text->DestroyWindow();
        return;
    }
    control.hide();
    control.setParent(nullptr);
}

int ChosenOrLastData(const QComboBox& list)
{
    const int entry = list.currentIndex() >= 0 ? list.currentIndex() : list.count() - 1;
    return entry < 0 ? -1 : list.itemData(entry).toInt();
}

void CreatePreviewArea(CStaticColorEx& preview, UINT id, QWidget* parent, IDeviceBase* engine)
{
    preview.Create(QString(), WS_CHILD | SS_OWNERDRAW, RecordRect(id, parent), parent, kStaticId);
    preview.SetBackground(CStaticColorEx::kFrameRect, kBlack, CLR_NONE_KIT);
    if (engine)
        engine->SetPreviewWnd(platform::HandleOf(&preview));
}

int ChosenData(const QComboBox& list)
{
    const int chosen = list.currentIndex();
    return chosen < 0 ? -1 : list.itemData(chosen).toInt();
}

}  // namespace gearnook
