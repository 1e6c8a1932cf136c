#pragma once
// The base of the main program's owner-drawn popup menus: the menu measures and
// paints every item itself (its own background, no frame of the desktop's style),
// and Track shows it where the owner asks and tells the owner the chosen command.
//
//   menu.Track(globalPoint, GetSafeHwnd());  // WM_COMMAND with the chosen id, if any
#include <QMenu>
#include <QStyleOptionMenuItem>

#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"

// Menu item flags of the owners' AppendItem calls.
constexpr UINT MF_STRING = 0x0;
constexpr UINT MF_GRAYED = 0x1;
constexpr UINT MF_DISABLED = 0x2;
constexpr UINT MF_CHECKED = 0x8;
constexpr UINT MF_OWNERDRAW = 0x100;
constexpr UINT MF_SEPARATOR = 0x800;

// Item draw states.
constexpr UINT ODS_SELECTED = 0x1;
constexpr UINT ODS_GRAYED = 0x2;
constexpr UINT ODS_DISABLED = 0x4;
constexpr UINT ODS_CHECKED = 0x8;

class COwnerDrawMenu : public QMenu {
public:
    explicit COwnerDrawMenu(QWidget* parent = nullptr);
    ~COwnerDrawMenu() override;

    // An item with command `id`; MF_SEPARATOR makes a separator, MF_CHECKED checks
    // it, MF_GRAYED or MF_DISABLED disables it.
    QAction* AddCommand(UINT flags, UINT id, const QString& text);
    static UINT CommandId(const QAction* action);
    QAction* FindCommand(UINT id) const;
    // The menu's background.
    void SetMenuBackground(const QColor& colour);

    // Shows the menu with its top-left corner at `at` (screen) until the user chooses
    // or dismisses it; a chosen command is sent to `owner` as WM_COMMAND (the id in
    // the low word) and returned, 0 for none.
    UINT Track(const QPoint& at, HWND owner);

    // Item draw state of an action as the menu shows it now (ODS_* bits).
    UINT ItemState(const QAction* action) const;
    // Paints one item into `painter` (the item's own rectangle at 0, 0).
    virtual void DrawItem(QPainter& painter, const QAction* action, const QRect& rect, UINT state) const = 0;
    // The size of an item (the menu makes every item as wide as the widest).
    virtual QSize MeasureItem(const QAction* action) const = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;

private:
    class Style;
    Style* m_style;
    QColor m_background;
    mutable const QAction* m_measuring = nullptr;
};
