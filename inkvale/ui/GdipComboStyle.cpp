#include "inkvale/ui/GdipComboStyle.h"

#include <QPainter>

#include <algorithm>

#include "inkvale/ui/ComboMenu.h"
#include "inkvale/ui/Draw3dRect.h"
#include "uikit/ChildControl.h"
#include "uikit/DrawText.h"
#include "uikit/SysColors.h"

namespace {

constexpr int kItemHeight = 27;
constexpr std::size_t kTextChars = 63;

}  // namespace

ComboItem MakeComboItem(int position, const std::wstring& text, SkinBitmap image, int frames)
{
    ComboItem item;
    item.position = position;
    const std::size_t length = std::min(text.size(), kTextChars);
    std::copy_n(text.begin(), length, item.text);
    item.text[length] = L'\0';
    item.textLength = static_cast<int>(length);
    item.image = image;
    item.frames = frames;
    return item;
}

CGdipComboStyle::CGdipComboStyle() : MessageWindow(this) {}

void CGdipComboStyle::AddItem(const ComboItem& item)
{
    const auto at = static_cast<std::size_t>(std::clamp(item.position, 0, GetCount()));
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), item);
    m_itemFrames.insert(m_itemFrames.begin() + static_cast<std::ptrdiff_t>(at),
                        item.image ? SplitStrip(*item.image, item.frames) : std::vector<QImage>{});
}

void CGdipComboStyle::SetImage(SkinBitmap strip, int frames)
{
    m_nFrames = frames;
    m_buttonFrames = strip ? SplitStrip(*strip, frames) : std::vector<QImage>{};
    if (IsWindowCreated())
        RedrawParentArea();
}

void CGdipComboStyle::SizeToImage()
{
    if (m_buttonFrames.empty())
        resize(0, 0);
    else
        resize(m_buttonFrames.front().size());
}

void CGdipComboStyle::SetTooltip(const QString& text) { SetToolTipText(text); }

void CGdipComboStyle::SetMenuColors(COLORREF background, COLORREF selection)
{
    m_clrMenuBack = background;
    m_clrMenuSelect = selection;
}

void CGdipComboStyle::SetChecked(bool checked)
{
    m_bChecked = checked;
    RedrawParentArea();
}

int CGdipComboStyle::CurrentFrame() const
{
    int frame = 0;  // normal
    if (!isEnabled())
        frame = 3;
    else if (isDown())
        frame = 2;
    else if (IsHovering())
        frame = 1;
    if (m_bMenuOpen)  // pressed while the list is open, whatever else
        frame = 2;
    return m_nFrames == 1 ? 0 : frame;
}

void CGdipComboStyle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (const std::optional<QColor>& brush = GetBackgroundBrush())
        painter.fillRect(rect(), *brush);
    const int frame = CurrentFrame();
    if (static_cast<int>(m_buttonFrames.size()) == m_nFrames && frame < m_nFrames)
        painter.drawImage(QPoint(0, 0), m_buttonFrames[static_cast<std::size_t>(frame)]);
    if (!m_items.empty()) {
        const auto shown = static_cast<std::size_t>(std::max(m_nSelected, 0));
        const std::vector<QImage>& frames = m_itemFrames[std::min(shown, m_itemFrames.size() - 1)];
        if (static_cast<std::size_t>(frame) < frames.size())
            painter.drawImage(QPoint(0, 0), frames[static_cast<std::size_t>(frame)]);
    }
    if (!text().isEmpty()) {
        RECT area{m_rcTextMargins.left, m_rcTextMargins.top, width() - m_rcTextMargins.right,
                  height() - m_rcTextMargins.bottom};
        painter.setFont(font());
        painter.setPen(ToQColor(isEnabled() ? m_clrText : m_clrTextDisabled));
        DrawText(painter, text(), area, DT_SINGLELINE | DT_VCENTER);
    }
    if (m_bChecked)
        DrawSunkenEdge(painter, rect());
}

void CGdipComboStyle::BuildMenu(CComboMenu& menu) const
{
    menu.SetBrushes(m_clrMenuBack, m_clrMenuSelect);
    menu.setFont(font());
    menu.SetItemHeight(kItemHeight);
    menu.SetFrames(m_items.empty() ? 1 : m_items.front().frames, 0);
    for (int i = 0; i < GetCount(); ++i) {
        const ComboItem& item = m_items[static_cast<std::size_t>(i)];
        menu.AppendItem(kFirstCommand + static_cast<UINT>(i),
                        QString::fromWCharArray(item.text, item.textLength), item.image, i == m_nSelected);
    }
}

void CGdipComboStyle::OnClicked()
{
    m_bMenuOpen = true;
    RedrawParentArea();
    CComboMenu menu(this);
    BuildMenu(menu);
    menu.Track(mapToGlobal(QPoint(m_ptMenuOffset.x, height())), GetSafeHwnd());
    m_bMenuOpen = false;
    RedrawParentArea();
}

void CGdipComboStyle::Select(int index)
{
    m_nSelected = index;
    RedrawParentArea();
}

LRESULT CGdipComboStyle::WindowProc(UINT message, WPARAM wParam, LPARAM)
{
    if (message == CB_SETCURSEL) {
        Select(static_cast<int>(wParam));
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) > kFirstCommand - 1) {
        Select(LOWORD(wParam) - static_cast<int>(kFirstCommand));
        NotifyParentCommand(this, CBN_SELCHANGE);
        return 1;
    }
    return 0;
}
