#include "inkvale/ui/ComboMenu.h"

#include <QPainter>

#include "inkvale/ui/Draw3dRect.h"
#include "uikit/GdipButtonStyle.h"
#include "uikit/SysColors.h"

namespace {

constexpr int kImageGap = 10;  // after the image, and after the text
constexpr int kBareGap = 5;    // for a row without image, or without text

}  // namespace

CComboMenu::CComboMenu(QWidget* parent) : COwnerDrawMenu(parent) {}

void CComboMenu::SetBrushes(COLORREF normal, COLORREF selection)
{
    m_normal = ToQColor(normal);
    m_selection = ToQColor(selection);
    SetMenuBackground(m_normal);
}

void CComboMenu::SetFrames(int count, int index)
{
    m_nFrameCount = std::max(1, count);
    m_nFrameIndex = index;
}

QAction* CComboMenu::AppendItem(UINT id, const QString& text, const QImage* image, bool checked)
{
    QAction* action = AddCommand(MF_OWNERDRAW | (checked ? MF_CHECKED : 0), id, text);
    if (image) {
        const std::vector<QImage> frames = SplitStrip(*image, m_nFrameCount);
        if (m_nFrameIndex >= 0 && m_nFrameIndex < static_cast<int>(frames.size()))
            m_frames[action] = frames[static_cast<std::size_t>(m_nFrameIndex)];
    }
    return action;
}

const QImage* CComboMenu::ItemFrame(const QAction* action) const
{
    const auto found = m_frames.find(action);
    return found == m_frames.end() ? nullptr : &found->second;
}

QSize CComboMenu::MeasureItem(const QAction* action) const
{
    const QImage* frame = ItemFrame(action);
    const int imagePart = frame ? frame->width() + kImageGap : kBareGap;
    const int textPart = action->text().isEmpty() ? kBareGap : fontMetrics().horizontalAdvance(action->text()) + kImageGap;
    return QSize(imagePart + textPart, m_nItemHeight);
}

void CComboMenu::DrawItem(QPainter& painter, const QAction* action, const QRect& rect, UINT state) const
{
    const bool selected = state & ODS_SELECTED;
    const bool checked = state & ODS_CHECKED;
    painter.fillRect(rect, selected || checked ? m_selection : m_normal);
    if (checked)
        DrawSunkenEdge(painter, rect);
    int textLeft = rect.left() + kBareGap;
    if (const QImage* frame = ItemFrame(action)) {
        painter.drawImage(QPoint(rect.left(), rect.top() + (rect.height() - frame->height()) / 2), *frame);
        textLeft = rect.left() + frame->width() + kImageGap;
    }
    painter.setPen(Qt::black);
    painter.drawText(QRect(textLeft, rect.top(), rect.right() - textLeft + 1, rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, action->text());
}
