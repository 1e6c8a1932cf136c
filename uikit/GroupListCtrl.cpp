#include "uikit/GroupListCtrl.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>

#include <algorithm>

#include "platform/Format.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"
#include "uikit/Language.h"
#include "uikit/WinUser.h"

namespace {

constexpr int kRowRole = Qt::UserRole;
constexpr int kGroupRole = Qt::UserRole + 1;
constexpr UINT kTextSaveDocument = 1094;
constexpr UINT kTextDeleteDocument = 1086;
constexpr UINT kTextSavePage = 1095;
constexpr UINT kTextDeletePage = 1087;

}  // namespace

// A row's item answers its row index (kRowRole) from a plain member: renumbering the
// rows after an insertion or a deletion then tells the model nothing, as the index is
// no data the view shows.
class CGroupListCtrl::RowItem : public QTreeWidgetItem {
public:
    RowItem(const QStringList& texts, int index) : QTreeWidgetItem(texts, QTreeWidgetItem::UserType), row(index) {}
    QVariant data(int column, int role) const override
    {
        if (column == 0 && role == kRowRole)
            return row;
        return QTreeWidgetItem::data(column, role);
    }
    int row;
};

CGroupListCtrl::CGroupListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setColumnCount(0);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { OnColumnClick(column); });
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        OnItemChanged(item, column);
    });
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
}

void CGroupListCtrl::PreSubclassWindow(Host* host)
{
    m_host = host;
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    header()->setSectionsMovable(true);
    header()->setSectionsClickable(true);
    setMouseTracking(true);
    m_checkBoxes = host && host->IsCheckListMode();
    setFrameShape(m_checkBoxes ? QFrame::StyledPanel : QFrame::NoFrame);
    Rebuild();
}

int CGroupListCtrl::InsertColumn(int column, const QString& heading, int width)
{
    QStringList labels;
    for (int i = 0; i < columnCount(); ++i)
        labels << headerItem()->text(i);
    column = std::clamp(column, 0, static_cast<int>(labels.size()));
    labels.insert(column, heading);
    setColumnCount(static_cast<int>(labels.size()));
    setHeaderLabels(labels);
    setColumnWidth(column, width);
    for (Row& row : m_rows) {
        if (column <= row.texts.size())
            row.texts.insert(column, QString());
    }
    m_sortedRows = 0;
    Rebuild();
    return column;
}

int CGroupListCtrl::InsertItem(int row, const QString& text)
{
    row = std::clamp(row, 0, GetItemCount());
    Row entry;
    entry.texts << text;
    m_rows.insert(m_rows.begin() + row, entry);
    m_sortedRows = std::min(m_sortedRows, static_cast<std::size_t>(row));
    RenumberFrom(row + 1);
    PlaceRow(row);
    return row;
}

BOOL CGroupListCtrl::SetItemText(int row, int column, const QString& text)
{
    if (row < 0 || row >= GetItemCount() || column < 0)
        return FALSE;
    Row& entry = m_rows[static_cast<std::size_t>(row)];
    while (entry.texts.size() <= column)
        entry.texts << QString();
    entry.texts[column] = text;
    if (column == 0)
        m_sortedRows = std::min(m_sortedRows, static_cast<std::size_t>(row));
    if (entry.item) {
        m_rebuilding = true;
        entry.item->setText(column, text);
        m_rebuilding = false;
    }
    return TRUE;
}

QString CGroupListCtrl::GetItemText(int row, int column) const
{
    if (row < 0 || row >= GetItemCount() || column < 0)
        return {};
    return m_rows[static_cast<std::size_t>(row)].texts.value(column);
}

BOOL CGroupListCtrl::SetItemData(int row, LPARAM data)
{
    if (row < 0 || row >= GetItemCount())
        return FALSE;
    m_rows[static_cast<std::size_t>(row)].data = data;
    return TRUE;
}

LPARAM CGroupListCtrl::GetItemData(int row) const
{
    return row >= 0 && row < GetItemCount() ? m_rows[static_cast<std::size_t>(row)].data : 0;
}

BOOL CGroupListCtrl::DeleteAllItems()
{
    m_rows.clear();
    m_sortedRows = 0;
    Rebuild();
    return TRUE;
}

BOOL CGroupListCtrl::SetCheck(int row, BOOL check)
{
    if (row < 0 || row >= GetItemCount())
        return FALSE;
    Row& entry = m_rows[static_cast<std::size_t>(row)];
    entry.checked = check != FALSE;
    if (entry.item && m_checkBoxes) {
        m_rebuilding = true;
        entry.item->setCheckState(0, entry.checked ? Qt::Checked : Qt::Unchecked);
        m_rebuilding = false;
    }
    return TRUE;
}

BOOL CGroupListCtrl::GetCheck(int row) const
{
    return row >= 0 && row < GetItemCount() && m_rows[static_cast<std::size_t>(row)].checked;
}

int CGroupListCtrl::GetItemGroupId(int row) const
{
    return row >= 0 && row < GetItemCount() ? m_rows[static_cast<std::size_t>(row)].groupId : -1;
}

BOOL CGroupListCtrl::SetItemGroupId(int row, int groupId)
{
    if (row < 0 || row >= GetItemCount())
        return FALSE;
    Row& entry = m_rows[static_cast<std::size_t>(row)];
    if (entry.groupId == groupId)
        return TRUE;
    entry.groupId = groupId;
    m_sortedRows = std::min(m_sortedRows, static_cast<std::size_t>(row));
    if (m_groupView)
        PlaceRow(row);
    return TRUE;
}

std::vector<int> CGroupListCtrl::GetGroupIds() const
{
    std::vector<int> ids;
    for (const Group& group : m_groups)
        ids.push_back(group.id);
    return ids;
}

bool CGroupListCtrl::HasGroup(int id) const
{
    return std::any_of(m_groups.begin(), m_groups.end(), [id](const Group& g) { return g.id == id; });
}

BOOL CGroupListCtrl::InsertGroup(int id, const QString& header)
{
    if (HasGroup(id))
        return FALSE;
    m_groups.push_back({id, header});
    return TRUE;
}

QString CGroupListCtrl::GetGroupHeaderText(int groupId) const
{
    for (const Group& group : m_groups) {
        if (group.id == groupId)
            return group.header;
    }
    return {};
}

void CGroupListCtrl::ClearSortMark() { header()->setSortIndicatorShown(false); }

BOOL CGroupListCtrl::GroupByColumn(int column)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ClearSortMark();
    m_groups.clear();
    m_groupView = !m_rows.empty();
    if (!m_groupView) {
        for (Row& row : m_rows)
            row.groupId = -1;
        Rebuild();
        QApplication::restoreOverrideCursor();
        return FALSE;
    }
    // Distinct texts (compared exactly) in order of first appearance, each a group.
    QHash<QString, int> ids;
    for (Row& row : m_rows) {
        const QString text = row.texts.value(column);
        auto found = ids.constFind(text);
        if (found == ids.constEnd()) {
            found = ids.insert(text, static_cast<int>(ids.size()));
            InsertGroup(found.value(), text);
        }
        row.groupId = found.value();
    }
    m_sortedRows = 0;
    Rebuild();
    QApplication::restoreOverrideCursor();
    return TRUE;
}

bool CGroupListCtrl::RowLess(const Row& a, const Row& b)
{
    if (a.groupId != b.groupId)
        return a.groupId < b.groupId;
    return QString::compare(a.texts.value(0), b.texts.value(0), Qt::CaseSensitive) < 0;
}

void CGroupListCtrl::SortRows()
{
    // Rows arrive one at a time behind rows already in order: only the rows after those
    // are compared, and a single row out of place is moved where a stable sort puts it.
    const std::size_t count = m_rows.size();
    std::size_t next = std::max<std::size_t>(m_sortedRows, 1);
    while (next < count && !RowLess(m_rows[next], m_rows[next - 1]))
        ++next;
    if (next >= count) {
        m_sortedRows = count;
        return;
    }
    if (next == count - 1) {
        const auto at = std::upper_bound(m_rows.begin(), m_rows.end() - 1, m_rows.back(), RowLess);
        const int to = static_cast<int>(at - m_rows.begin());
        std::rotate(at, m_rows.end() - 1, m_rows.end());
        RenumberFrom(to);
        PlaceRow(to);
        m_sortedRows = count;
        return;
    }
    std::stable_sort(m_rows.begin(), m_rows.end(), RowLess);
    m_sortedRows = count;
    Rebuild();
}

void CGroupListCtrl::CheckEntireGroup(int groupId)
{
    if (!m_checkBoxes)
        return;
    for (int i = 0; i < GetItemCount(); ++i) {
        if (m_rows[static_cast<std::size_t>(i)].groupId == groupId)
            SetCheck(i, TRUE);
    }
}

int CGroupListCtrl::AddGroup(const QString& header)
{
    const bool wasGrouped = m_groupView;
    m_groupView = true;
    int id = 0;
    for (; id < GetItemCount() && HasGroup(id); ++id) {
        if (GetGroupHeaderText(id) == header)
            return id;
    }
    if (!InsertGroup(id, header))
        return -1;
    // A new group of no row only adds its header after the others; rows that already
    // name its id, or a list that was not grouped, need the whole view.
    const bool hasRows = std::any_of(m_rows.begin(), m_rows.end(), [id](const Row& row) { return row.groupId == id; });
    if (!wasGrouped || hasRows) {
        Rebuild();
    } else {
        m_rebuilding = true;
        AddHeaderItem(m_groups.back());
        m_rebuilding = false;
    }
    return id;
}

QString CGroupListCtrl::GetCellText(int row, int column, const QPoint& point) const
{
    if (row < 0 || column < 0) {
        if (!m_groupView)
            return {};
        return GetGroupHeaderText(GroupHitTest(point));
    }
    return GetItemText(row, column);
}

int CGroupListCtrl::GroupHitTest(const QPoint& point) const
{
    const QTreeWidgetItem* item = itemAt(point);
    if (!item || !item->data(0, kGroupRole).isValid())
        return -1;
    return item->data(0, kGroupRole).toInt();
}

void CGroupListCtrl::OnColumnClick(int column)
{
    if (column == m_sortColumn) {
        m_ascending = !m_ascending;
    } else {
        m_sortColumn = column;
        m_ascending = true;
    }
    if (m_groupView) {
        GroupByColumn(column);
        const bool ascending = m_ascending;
        std::stable_sort(m_groups.begin(), m_groups.end(), [ascending](const Group& a, const Group& b) {
            const int order = QString::compare(a.header, b.header, Qt::CaseSensitive);
            return ascending ? order < 0 : order > 0;
        });
        Rebuild();
    } else {
        SortRows();
    }
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(column, m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

int CGroupListCtrl::RowOfItem(const QTreeWidgetItem* item) const
{
    if (!item)
        return -1;
    const QVariant row = item->data(0, kRowRole);
    return row.isValid() ? row.toInt() : -1;
}

CGroupListCtrl::RowItem* CGroupListCtrl::MakeItem(int index)
{
    const Row& row = m_rows[static_cast<std::size_t>(index)];
    auto* item = new RowItem(row.texts, index);
    if (!row.image.isNull())
        item->setIcon(0, row.image);
    if (m_checkBoxes) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
    }
    return item;
}

void CGroupListCtrl::AddHeaderItem(Group& group)
{
    QFont headerFont = font();
    headerFont.setBold(true);
    group.item = new QTreeWidgetItem(QStringList{group.header});
    group.item->setData(0, kGroupRole, group.id);
    group.item->setFlags(Qt::ItemIsEnabled);
    group.item->setFont(0, headerFont);
    addTopLevelItem(group.item);
    group.item->setFirstColumnSpanned(true);
}

QTreeWidgetItem* CGroupListCtrl::HeaderOfGroup(int id) const
{
    for (const Group& group : m_groups) {
        if (group.id == id)
            return group.item;
    }
    return nullptr;
}

QTreeWidgetItem* CGroupListCtrl::ParentOfRow(const Row& row) const
{
    return m_groupView ? HeaderOfGroup(row.groupId) : invisibleRootItem();
}

void CGroupListCtrl::RenumberFrom(int index)
{
    for (std::size_t i = static_cast<std::size_t>(std::max(index, 0)); i < m_rows.size(); ++i) {
        if (m_rows[i].item)
            m_rows[i].item->row = static_cast<int>(i);
    }
}

void CGroupListCtrl::PlaceRow(int index)
{
    m_rebuilding = true;
    Row& row = m_rows[static_cast<std::size_t>(index)];
    if (row.item) {
        QTreeWidgetItem* from = row.item->parent() ? row.item->parent() : invisibleRootItem();
        from->takeChild(from->indexOfChild(row.item));
    }
    QTreeWidgetItem* parent = ParentOfRow(row);
    if (!parent) {
        delete row.item;
        row.item = nullptr;
        m_rebuilding = false;
        return;
    }
    if (!row.item)
        row.item = MakeItem(index);
    // A parent holds its rows in row order: the last row goes last (the common case, a
    // row appended); another goes after the rows before it that share its parent.
    int position = parent->childCount();
    if (index + 1 < GetItemCount()) {
        const auto sameParent = [&row](const Row& other) { return other.groupId == row.groupId; };
        position = m_groupView ? static_cast<int>(std::count_if(m_rows.begin(), m_rows.begin() + index, sameParent))
                               : index;
    }
    parent->insertChild(position, row.item);
    // Groups show their rows, a group that gets a row too.
    if (parent != invisibleRootItem())
        parent->setExpanded(true);
    if (row.selected)
        row.item->setSelected(true);
    m_rebuilding = false;
}

void CGroupListCtrl::Rebuild()
{
    m_rebuilding = true;
    for (Row& row : m_rows)
        row.item = nullptr;
    for (Group& group : m_groups)
        group.item = nullptr;
    clear();
    setRootIsDecorated(m_groupView);
    if (m_groupView) {
        // Each group's rows in row order, gathered in one pass over the rows.
        QHash<int, QList<QTreeWidgetItem*>> children;
        for (Group& group : m_groups)
            children.insert(group.id, {});
        for (int i = 0; i < GetItemCount(); ++i) {
            Row& row = m_rows[static_cast<std::size_t>(i)];
            const auto found = children.find(row.groupId);
            if (found != children.end())
                found->append(row.item = MakeItem(i));
        }
        for (Group& group : m_groups) {
            AddHeaderItem(group);
            group.item->addChildren(children.value(group.id));
            group.item->setExpanded(true);
        }
    } else {
        QList<QTreeWidgetItem*> items;
        for (int i = 0; i < GetItemCount(); ++i)
            items.append(m_rows[static_cast<std::size_t>(i)].item = MakeItem(i));
        addTopLevelItems(items);
    }
    for (const Row& row : m_rows) {
        if (row.item && row.selected)
            row.item->setSelected(true);
    }
    m_rebuilding = false;
}

QTreeWidgetItem* CGroupListCtrl::ItemOfRow(int row) const
{
    return row >= 0 && row < GetItemCount() ? m_rows[static_cast<std::size_t>(row)].item : nullptr;
}

void CGroupListCtrl::Notify(int row, bool wasSelected, bool isSelected, bool checkChanged)
{
    if (m_rowStateHandler)
        m_rowStateHandler(row, wasSelected, isSelected, checkChanged);
}

BOOL CGroupListCtrl::SelectRow(int row)
{
    if (row < 0 || row >= GetItemCount())
        return FALSE;
    std::vector<int> cleared;
    for (int i = 0; i < GetItemCount(); ++i) {
        Row& entry = m_rows[static_cast<std::size_t>(i)];
        if (i != row && entry.selected) {
            entry.selected = false;
            cleared.push_back(i);
        }
    }
    const bool was = m_rows[static_cast<std::size_t>(row)].selected;
    m_rows[static_cast<std::size_t>(row)].selected = true;
    m_rebuilding = true;
    clearSelection();
    if (QTreeWidgetItem* item = ItemOfRow(row)) {
        item->setSelected(true);
        setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    }
    m_rebuilding = false;
    for (const int i : cleared)
        Notify(i, true, false, false);
    if (!was)
        Notify(row, false, true, false);
    return TRUE;
}

BOOL CGroupListCtrl::IsRowSelected(int row) const
{
    return row >= 0 && row < GetItemCount() && m_rows[static_cast<std::size_t>(row)].selected;
}

int CGroupListCtrl::GetNextSelectedRow(int after) const
{
    for (int i = std::max(after + 1, 0); i < GetItemCount(); ++i) {
        if (m_rows[static_cast<std::size_t>(i)].selected)
            return i;
    }
    return -1;
}

BOOL CGroupListCtrl::DeleteItem(int row)
{
    if (row < 0 || row >= GetItemCount())
        return FALSE;
    m_rebuilding = true;
    delete m_rows[static_cast<std::size_t>(row)].item;
    m_rebuilding = false;
    m_rows.erase(m_rows.begin() + row);
    RenumberFrom(row);
    if (static_cast<std::size_t>(row) < m_sortedRows)
        --m_sortedRows;
    return TRUE;
}

void CGroupListCtrl::EnsureVisible(int row)
{
    if (QTreeWidgetItem* item = ItemOfRow(row))
        scrollToItem(item);
}

BOOL CGroupListCtrl::SetItemImage(int row, const QIcon& image)
{
    if (row < 0 || row >= GetItemCount())
        return FALSE;
    m_rows[static_cast<std::size_t>(row)].image = image;
    if (QTreeWidgetItem* item = ItemOfRow(row))
        item->setIcon(0, image);
    return TRUE;
}

void CGroupListCtrl::SetImageSize(const QSize& size)
{
    setIconSize(size);
    // Rows share one height (the first row's, a group header's without a picture) only
    // while the pictures fit a line of text: thumbnails would be squeezed into it.
    setUniformRowHeights(size.height() <= fontMetrics().height());
    doItemsLayout();
}

void CGroupListCtrl::OnSelectionChanged()
{
    if (m_rebuilding)
        return;
    std::vector<bool> now(m_rows.size(), false);
    for (const QTreeWidgetItem* item : selectedItems()) {
        if (const int row = RowOfItem(item); row >= 0)
            now[static_cast<std::size_t>(row)] = true;
    }
    std::vector<std::pair<int, bool>> changes;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].selected != now[i]) {
            m_rows[i].selected = now[i];
            changes.emplace_back(static_cast<int>(i), now[i]);
        }
    }
    // Rows losing the selection are told first, as the list control does.
    std::stable_sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) { return !a.second && b.second; });
    for (const auto& [row, selected] : changes)
        Notify(row, !selected, selected, false);
}

void CGroupListCtrl::OnItemChanged(QTreeWidgetItem* item, int column)
{
    if (m_rebuilding || column != 0)
        return;
    const int row = RowOfItem(item);
    if (row < 0)
        return;
    Row& entry = m_rows[static_cast<std::size_t>(row)];
    const bool checked = item->checkState(0) == Qt::Checked;
    if (entry.checked == checked)
        return;
    entry.checked = checked;
    Notify(row, entry.selected, entry.selected, true);
}

bool CGroupListCtrl::IsPageDeleteGreyed(int row) const
{
    if (m_host && m_host->IsEstimateMode())
        return true;
    std::wstring fileName;
    std::wstring pageName;
    if (!m_host || !m_host->GetRowNames(GetItemData(row), fileName, pageName))
        return false;
    if (fileName == L"Whiteboard" && pageName == platform::FormatW(L"Page %03d", 1))
        return true;
    const auto dot = fileName.rfind(L'.');
    return dot != std::wstring::npos && QString::fromStdWString(fileName.substr(dot + 1)).compare(
                                            QLatin1String("sym"), Qt::CaseInsensitive) == 0;
}

void CGroupListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_host || m_host->IsCheckListMode())
        return;
    m_host->SetContextMenuIndex(-1);
    // A menu opened with the mouse comes through the viewport, in its coordinates.
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->pos() : viewport()->mapFrom(this, event->pos());
    QMenu menu(this);
    int target = -1;
    const int group = m_groupView && event->reason() == QContextMenuEvent::Mouse ? GroupHitTest(at) : -1;
    const auto add = [&menu](UINT id, UINT textId, bool enabled) {
        QAction* action = menu.addAction(LangQString(textId));
        action->setData(id);
        action->setEnabled(enabled);
    };
    if (group >= 0) {
        add(ID_GROUP_SAVE_JPEG, kTextSaveDocument, true);
        add(ID_GROUP_DELETE, kTextDeleteDocument, !m_host->IsEstimateMode());
        target = group;
    } else {
        const int row = RowOfItem(itemAt(at));
        if (row < 0 || GetItemData(row) == 0)
            return;
        add(ID_ROW_SAVE_PAGE, kTextSavePage, true);
        add(ID_ROW_DELETE_PAGE, kTextDeletePage, !IsPageDeleteGreyed(row));
        target = row;
    }
    const QAction* chosen = platform::RunMenu(menu, event->globalPos());
    m_host->SetContextMenuIndex(target);
    if (chosen && parentWidget())
        platform::PostMessage(platform::HandleOf(parentWidget()), WM_COMMAND, chosen->data().toUInt(), 0);
}

QString CGroupListCtrl::ToolTipTextAt(const QPoint& point) const
{
    const QTreeWidgetItem* item = itemAt(point);
    const int row = RowOfItem(item);
    QString text = GetCellText(row, row >= 0 ? indexAt(point).column() : -1, point);
    if (text.size() > kToolTipLength)
        text = text.left(kToolTipLength - 1) + QChar(0x2026);
    return text;
}

bool CGroupListCtrl::viewportEvent(QEvent* event)
{
    if (!m_inputEnabled && IsGatedInput(event->type()))
        return true;
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = ToolTipTextAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        return true;
    }
    return QTreeWidget::viewportEvent(event);
}

bool CGroupListCtrl::event(QEvent* event)
{
    if (!m_inputEnabled && IsGatedInput(event->type()))
        return true;
    return QTreeWidget::event(event);
}

bool CGroupListCtrl::IsGatedInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return true;
    default:
        return false;
    }
}
