#pragma once
// The list of an image drop-down button while it is open: one row per item with the
// item's image (one frame of its strip) and its text; the row under the mouse on the
// selection colour, the checked row (the button's choice) sunken on it.
#include <QImage>

#include <map>

#include "inkvale/ui/OwnerDrawMenu.h"
#include "platform/WinTypes.h"

class CComboMenu : public COwnerDrawMenu {
public:
    explicit CComboMenu(QWidget* parent = nullptr);

    void SetBrushes(COLORREF normal, COLORREF selection);
    void SetItemHeight(int height) { m_nItemHeight = height; }
    // Every item's strip is cut into `count` frames, and frame `index` is shown.
    void SetFrames(int count, int index);
    // A row with command `id`, `text` and the strip `image` (may be null).
    QAction* AppendItem(UINT id, const QString& text, const QImage* image, bool checked);

    QSize MeasureItem(const QAction* action) const override;
    void DrawItem(QPainter& painter, const QAction* action, const QRect& rect, UINT state) const override;

private:
    // The frame the menu shows of an action's strip; null without one.
    const QImage* ItemFrame(const QAction* action) const;

    QColor m_normal;
    QColor m_selection;
    int m_nItemHeight = 27;
    int m_nFrameCount = 1;
    int m_nFrameIndex = 0;
    std::map<const QAction*, QImage> m_frames;
};
