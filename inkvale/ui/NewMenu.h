#pragma once
// An owner-drawn popup menu whose rows can carry a line sample: each item appended
// with AppendItem keeps its text and a line width, and a row draws a horizontal bar
// of that thickness from x = 69 to 9 pixels short of its right edge, under its text.
// The owner sets the colours, the item size, the text margins and the font (the pen
// width menu: 120 x 20 items, margins 15, 2, 2, 2).
#include <QFont>

#include <optional>
#include <vector>

#include "inkvale/ui/OwnerDrawMenu.h"
#include "platform/Rect.h"

class CNewMenu : public COwnerDrawMenu {
public:
    explicit CNewMenu(QWidget* parent = nullptr);

    // Stores the text and line width, then appends the item (owners pass MF_OWNERDRAW).
    BOOL AppendItem(UINT flags, UINT id, const QString& text, UINT lineWidth);
    void SetBackColors(COLORREF normal, COLORREF selected, COLORREF checked, COLORREF checkedSelected);
    void SetTextColors(COLORREF normal, COLORREF disabled, COLORREF selected);
    // Makes the normal background the menu's background.
    void ApplyBackground();
    // The line width of the item with command `id`; 0 for a command not appended here.
    UINT LineWidth(UINT id) const;

    QSize MeasureItem(const QAction* action) const override;
    void DrawItem(QPainter& painter, const QAction* action, const QRect& rect, UINT state) const override;

    // Set directly by the owner: the size of every item, the text margins and the font.
    RECT m_rcItem{};
    RECT m_rcMargins{};
    std::optional<QFont> m_font;

private:
    struct Item {
        UINT id;
        QString text;
        UINT lineWidth;
    };

    std::vector<Item> m_items;
    COLORREF m_clrText = CLR_UNSET;
    COLORREF m_clrTextDisabled = CLR_UNSET;
    COLORREF m_clrTextSelected = CLR_UNSET;
    COLORREF m_clrBack = CLR_UNSET;
    COLORREF m_clrBackSelected = CLR_UNSET;
    COLORREF m_clrBackChecked = CLR_UNSET;
    COLORREF m_clrBackCheckedSelected = CLR_UNSET;

    static constexpr COLORREF CLR_UNSET = 0xFFFFFFFF;
};
