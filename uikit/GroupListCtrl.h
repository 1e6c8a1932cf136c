#pragma once
// The contents list's report view. Its rows can be grouped by the distinct texts of a
// column (collapsible groups, in order of first appearance); a click on a column
// header sorts the groups by their header text (or, without groups, the rows) and
// shows the direction in the header; the text of the cell under the mouse shows as a
// tooltip; a context menu over a row or a group header sends its command to the
// parent window (WM_COMMAND, posted after the menu closes); and the owner can make it
// ignore every click and key while it is busy (the context menu still opens).
//
// Rows keep their order and index as in a list control (InsertItem, SetItemText,
// SetItemData); the view shows them under their group headers while group view is on.
// A document of a thousand pages arrives a row at a time: appending a row, giving it a
// group, changing a cell and sorting rows that are already in order touch only that row
// in the view, so that adding N rows costs O(N); the view is built afresh only when the
// grouping or the order really changes.
#include <QEvent>
#include <QIcon>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "uikit/ToolTipCtrl.h"

class CGroupListCtrl : public QTreeWidget {
public:
    // Context menu commands.
    static constexpr UINT ID_GROUP_SAVE_JPEG = 32794;
    static constexpr UINT ID_GROUP_DELETE = 32784;
    static constexpr UINT ID_ROW_SAVE_PAGE = 32793;
    static constexpr UINT ID_ROW_DELETE_PAGE = 32788;
    // The longest tooltip text, in characters (without the terminator).
    static constexpr int kToolTipLength = 129;

    // What the list reads of its parent dialog and of its rows' item data.
    class Host {
    public:
        virtual ~Host() = default;
        virtual BOOL IsCheckListMode() const = 0;
        // The row or group the context menu was opened on (-1 none).
        virtual void SetContextMenuIndex(int index) = 0;
        virtual BOOL IsEstimateMode() const = 0;
        // The content file name and page name of a row's item data.
        virtual BOOL GetRowNames(LPARAM itemData, std::wstring& fileName, std::wstring& pageName) const = 0;
    };

    explicit CGroupListCtrl(QWidget* parent = nullptr);

    // Takes the host and sets the list up: full-row select, movable headers, tooltips,
    // and check boxes in check-list mode.
    void PreSubclassWindow(Host* host);

    // The list.
    int InsertColumn(int column, const QString& heading, int width = 100);
    int InsertItem(int row, const QString& text);
    BOOL SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    BOOL SetItemData(int row, LPARAM data);
    LPARAM GetItemData(int row) const;
    int GetItemCount() const { return static_cast<int>(m_rows.size()); }
    BOOL DeleteAllItems();
    BOOL SetCheck(int row, BOOL check);
    BOOL GetCheck(int row) const;
    BOOL HasCheckBoxes() const { return m_checkBoxes; }
    int GetItemGroupId(int row) const;
    // Puts the row into a group (the list control's iGroupId); FALSE for a row out of
    // range. A group id without a group hides the row while group view is on.
    BOOL SetItemGroupId(int row, int groupId);
    BOOL IsGroupViewEnabled() const { return m_groupView; }
    int GetGroupCount() const { return static_cast<int>(m_groups.size()); }
    // Group ids in the order the groups are shown.
    std::vector<int> GetGroupIds() const;

    // Selection, as the list control's item state: each row keeps its own selected
    // flag through sorting and regrouping. SelectRow makes `row` the only selected row.
    BOOL SelectRow(int row);
    BOOL IsRowSelected(int row) const;
    // The first selected row after `after` (-1 from the start), or -1.
    int GetNextSelectedRow(int after = -1) const;
    BOOL DeleteItem(int row);
    void EnsureVisible(int row);
    // The row's picture: a kind icon in list mode, a thumbnail tile in icon mode.
    BOOL SetItemImage(int row, const QIcon& image);
    // Icon mode shows the row pictures at `size` (the tiles); list mode at the small size.
    void SetImageSize(const QSize& size);
    // Told of every change of a row's selection or check box, by the user or by the
    // calls above (LVN_ITEMCHANGED): row, selected before, selected now, check changed.
    using RowStateHandler = std::function<void(int row, bool wasSelected, bool isSelected, bool checkChanged)>;
    void SetRowStateHandler(RowStateHandler handler) { m_rowStateHandler = std::move(handler); }

    BOOL GroupByColumn(int column);
    void SortRows();
    QString GetGroupHeaderText(int groupId) const;
    BOOL IsGroupStateEnabled() const { return m_groupView; }
    void CheckEntireGroup(int groupId);
    BOOL IsThemeEnabled() const { return TRUE; }
    int AddGroup(const QString& header);
    QString GetCellText(int row, int column, const QPoint& point) const;
    int GroupHitTest(const QPoint& point) const;
    // The tooltip over a point of the viewport: the cell's text, or the header of the
    // group under it; cut to kToolTipLength characters; empty shows nothing.
    QString ToolTipTextAt(const QPoint& point) const;
    // Sorts by a click on the header of `column`.
    void OnColumnClick(int column);
    int GetSortColumn() const { return m_sortColumn; }
    bool IsSortAscending() const { return m_ascending; }

    void SetInputEnabled(BOOL enabled) { m_inputEnabled = enabled; }
    BOOL IsInputEnabled() const { return m_inputEnabled; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // While input is disabled, clicks, moves and keys are swallowed here.
    bool viewportEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    class RowItem;
    struct Row {
        QStringList texts;
        LPARAM data = 0;
        int groupId = -1;
        bool checked = false;
        bool selected = false;
        QIcon image;
        RowItem* item = nullptr;  // owned by the view; null while the row is not shown
    };
    struct Group {
        int id;
        QString header;
        QTreeWidgetItem* item = nullptr;  // owned by the view
    };

    static bool IsGatedInput(QEvent::Type type);
    bool HasGroup(int id) const;
    BOOL InsertGroup(int id, const QString& header);
    void Rebuild();
    RowItem* MakeItem(int index);
    void AddHeaderItem(Group& group);
    QTreeWidgetItem* HeaderOfGroup(int id) const;
    // The view's parent of a row's item: its group's header in group view (null when the
    // group does not exist), else the invisible root.
    QTreeWidgetItem* ParentOfRow(const Row& row) const;
    // Shows a row that has no item yet, or moves its item to where its group and index
    // put it (or hides it when its group does not exist).
    void PlaceRow(int index);
    void RenumberFrom(int index);
    static bool RowLess(const Row& a, const Row& b);
    void OnItemChanged(QTreeWidgetItem* item, int column);
    void OnSelectionChanged();
    void Notify(int row, bool wasSelected, bool isSelected, bool checkChanged);
    QTreeWidgetItem* ItemOfRow(int row) const;
    void ClearSortMark();
    int RowOfItem(const QTreeWidgetItem* item) const;
    bool IsPageDeleteGreyed(int row) const;

    Host* m_host = nullptr;
    BOOL m_inputEnabled = TRUE;
    int m_sortColumn = -1;
    bool m_ascending = true;
    bool m_groupView = false;
    bool m_checkBoxes = false;
    bool m_rebuilding = false;
    // The leading rows known to be in SortRows order: sorting after an append compares
    // only the rows after them.
    std::size_t m_sortedRows = 0;
    std::vector<Row> m_rows;
    std::vector<Group> m_groups;
    RowStateHandler m_rowStateHandler;
};
