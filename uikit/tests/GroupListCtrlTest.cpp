// The contents list's report view: grouping, sorting by header clicks, the context
// menus and their greyed entries, the input gate and the cell tooltips.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <functional>
#include <map>

#include "KitTestSupport.h"
#include "uikit/GroupListCtrl.h"

using namespace kittest;

namespace {

// The contents dialog's side: its modes and the names behind each row's item data.
class Host : public CGroupListCtrl::Host {
public:
    BOOL IsCheckListMode() const override { return checkList; }
    void SetContextMenuIndex(int index) override { menuIndex.push_back(index); }
    BOOL IsEstimateMode() const override { return estimate; }
    BOOL GetRowNames(LPARAM data, std::wstring& fileName, std::wstring& pageName) const override
    {
        const auto found = names.find(data);
        if (found == names.end())
            return FALSE;
        fileName = found->second.first;
        pageName = found->second.second;
        return TRUE;
    }

    bool checkList = false;
    bool estimate = false;
    std::vector<int> menuIndex;
    std::map<LPARAM, std::pair<std::wstring, std::wstring>> names;
};

struct ListOnDialog {
    explicit ListOnDialog(bool checkList = false)
    {
        host.checkList = checkList;
        dialog.resize(500, 400);
        list = new CGroupListCtrl(&dialog);
        list->setGeometry(0, 0, 500, 400);
        list->PreSubclassWindow(&host);
        list->InsertColumn(0, QStringLiteral("페이지"), 200);
        list->InsertColumn(1, QStringLiteral("문서"), 200);
        dialog.show();
    }

    void AddRow(const QString& page, const QString& document, LPARAM data = 0)
    {
        const int row = list->InsertItem(list->GetItemCount(), page);
        list->SetItemText(row, 1, document);
        list->SetItemData(row, data);
    }

    // The rows in the order they show, as their page texts.
    QStringList Shown() const
    {
        QStringList shown;
        for (QTreeWidgetItemIterator it(list); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).isValid())
                shown << (*it)->text(0);
        return shown;
    }

    QPoint RowPoint(int row) const
    {
        for (QTreeWidgetItemIterator it(list); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toInt() == row && (*it)->data(0, Qt::UserRole).isValid())
                return list->visualItemRect(*it).center();
        return {};
    }

    QPoint GroupPoint(int group) const
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            if (item->data(0, Qt::UserRole + 1).toInt() == group && item->data(0, Qt::UserRole + 1).isValid())
                return list->visualItemRect(item).center();
        }
        return {};
    }

    Recorder dialog;
    Host host;
    CGroupListCtrl* list = nullptr;
};

struct MenuEntry {
    UINT id;
    QString text;
    bool enabled;
};

// Opens the context menu at a point of the list's viewport, reads its entries and
// chooses the one with `choose` (0: none).
std::vector<MenuEntry> ContextMenu(CGroupListCtrl* list, QPoint at, UINT choose = 0)
{
    std::vector<MenuEntry> entries;
    bool opened = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        opened = true;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            entries.push_back({action->data().toUInt(), action->text(), action->isEnabled()});
            if (action->data().toUInt() == choose)
                chosen = action;
        }
        if (chosen) {
            menu->setActiveAction(chosen);
            Key(menu, Qt::Key_Return);
        } else {
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    QApplication::processEvents();  // a menu that never opened leaves the timer
    if (!opened)
        entries.clear();
    return entries;
}

}  // namespace

TEST(GroupListCtrl, GroupsByTheDistinctTextsOfAColumnInOrderOfFirstAppearance)
{
    ListOnDialog l;
    for (const char* text : {"B", "A", "B", "C", "A"})
        l.AddRow(QString::fromLatin1(text), QStringLiteral("doc"));
    EXPECT_TRUE(l.list->GroupByColumn(0));
    EXPECT_TRUE(l.list->IsGroupViewEnabled());
    EXPECT_EQ(l.list->GetGroupIds(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(l.list->GetGroupHeaderText(0), QStringLiteral("B"));
    EXPECT_EQ(l.list->GetGroupHeaderText(1), QStringLiteral("A"));
    EXPECT_EQ(l.list->GetGroupHeaderText(2), QStringLiteral("C"));
    const int groups[] = {0, 1, 0, 2, 1};
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(l.list->GetItemGroupId(row), groups[row]) << row;
    EXPECT_EQ(l.list->GroupHitTest(l.GroupPoint(1)), 1);
    EXPECT_EQ(l.list->GroupHitTest(l.RowPoint(0)), -1) << "a row is no group header";
    EXPECT_TRUE(l.list->GetGroupHeaderText(7).isEmpty());

    // Case matters: "a" and "A" are two groups.
    l.AddRow(QStringLiteral("a"), QStringLiteral("doc"));
    l.list->GroupByColumn(0);
    EXPECT_EQ(l.list->GetGroupCount(), 4);

    ListOnDialog empty;
    EXPECT_FALSE(empty.list->GroupByColumn(0));
    EXPECT_FALSE(empty.list->IsGroupViewEnabled()) << "an empty list switches group view off";
}

// Thumbnails under group headers get rows as tall as the thumbnails; small icons keep
// rows of one height.
// Pages arrive one at a time, as a long document's do: each joins its group and its
// sorted place, while the rest of the list stays as the user left it (scrolled, a row
// current, a group folded), and the view always shows the rows as their indexes, texts
// and groups say.
TEST(GroupListCtrl, RowsArrivingOneByOneLeaveTheRestOfTheListAlone)
{
    ListOnDialog l;
    l.list->resize(500, 200);
    const auto arrive = [&](const QString& page, const QString& document) {
        const int row = l.list->InsertItem(l.list->GetItemCount(), page);
        l.list->SetItemText(row, 1, document);
        l.list->SetItemGroupId(row, l.list->AddGroup(document));
        l.list->SortRows();
    };
    // Each shown row under the header of its group, in row order, with its own texts.
    const auto viewMatchesRows = [&] {
        int shown = 0;
        for (int g = 0; g < l.list->topLevelItemCount(); ++g) {
            const QTreeWidgetItem* header = l.list->topLevelItem(g);
            const int group = header->data(0, Qt::UserRole + 1).toInt();
            int previous = -1;
            for (int c = 0; c < header->childCount(); ++c, ++shown) {
                const int row = header->child(c)->data(0, Qt::UserRole).toInt();
                if (row <= previous || l.list->GetItemGroupId(row) != group ||
                    header->child(c)->text(0) != l.list->GetItemText(row, 0))
                    return false;
                previous = row;
            }
        }
        return shown == l.list->GetItemCount();
    };
    for (int n = 1; n <= 60; ++n)
        arrive(QStringLiteral("Page %1").arg(n, 3, 10, QLatin1Char('0')), QStringLiteral("a.pdf"));
    arrive(QStringLiteral("Page 001"), QStringLiteral("b.pdf"));
    ASSERT_EQ(l.list->topLevelItemCount(), 2);
    l.list->topLevelItem(1)->setExpanded(false);
    QApplication::processEvents();
    QScrollBar* scroll = l.list->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 10);
    scroll->setValue(scroll->maximum() / 2);
    const int scrolled = scroll->value();
    l.list->SelectRow(30);

    const struct {
        const char* page;
        const char* document;
        int row;  // where the page lands
    } cases[] = {
        {"Page 061", "a.pdf", 60},   // after the others
        {"Page 000", "a.pdf", 0},    // before them all
        {"Page 030x", "a.pdf", 31},  // between two
        {"Page 001", "c.pdf", 64},   // a group of its own, after the others
        {"Page 030x", "a.pdf", 32},  // the same text again: after the one already there
    };
    for (const auto& c : cases) {
        arrive(QString::fromLatin1(c.page), QString::fromLatin1(c.document));
        QApplication::processEvents();
        EXPECT_EQ(l.list->GetItemText(c.row, 0), QString::fromLatin1(c.page)) << c.page;
        EXPECT_EQ(l.list->GetGroupHeaderText(l.list->GetItemGroupId(c.row)), QString::fromLatin1(c.document));
        EXPECT_TRUE(viewMatchesRows()) << c.page;
        EXPECT_EQ(scroll->value(), scrolled) << "the list jumped when " << c.page << " arrived";
        ASSERT_NE(l.list->currentItem(), nullptr) << c.page;
        EXPECT_EQ(l.list->currentItem()->text(0), QStringLiteral("Page 031")) << c.page;
        EXPECT_FALSE(l.list->topLevelItem(1)->isExpanded()) << "the folded group opened when " << c.page << " arrived";
    }
    EXPECT_EQ(l.list->GetGroupCount(), 3);
    EXPECT_EQ(l.list->GetItemText(l.list->GetNextSelectedRow(), 0), QStringLiteral("Page 031"))
        << "the selected page stays selected as rows come before it";

    // A row going leaves the others as they are too.
    const int selected = l.list->GetNextSelectedRow();
    ASSERT_TRUE(l.list->DeleteItem(0));
    EXPECT_EQ(l.list->GetNextSelectedRow(), selected - 1);
    EXPECT_TRUE(viewMatchesRows());
    EXPECT_EQ(l.list->GetItemText(0, 0), QStringLiteral("Page 001"));
    EXPECT_EQ(l.list->currentItem()->text(0), QStringLiteral("Page 031"));
}

TEST(GroupListCtrl, RowsAreAsTallAsTheirImages)
{
    ListOnDialog l;
    l.AddRow(QStringLiteral("Page 001"), QStringLiteral("Whiteboard"));
    l.AddRow(QStringLiteral("Page 002"), QStringLiteral("Whiteboard"));
    ASSERT_TRUE(l.list->GroupByColumn(1));
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (int row = 0; row < 2; ++row)
        l.list->SetItemImage(row, QIcon(QPixmap::fromImage(picture)));
    l.list->SetImageSize(QSize(64, 64));
    l.dialog.show();
    for (int row = 0; row < 2; ++row) {
        const QPoint at = l.RowPoint(row);
        QTreeWidgetItem* item = l.list->itemAt(at);
        ASSERT_NE(item, nullptr) << row;
        EXPECT_GE(l.list->visualItemRect(item).height(), 64) << "row " << row << " squeezes its thumbnail";
    }
    l.list->SetImageSize(QSize(16, 16));
    const QPoint at = l.RowPoint(0);
    ASSERT_NE(l.list->itemAt(at), nullptr);
    EXPECT_LT(l.list->visualItemRect(l.list->itemAt(at)).height(), 64);
}

TEST(GroupListCtrl, HeaderClicksSortAscendingThenDescending)
{
    ListOnDialog l;
    l.AddRow(QStringLiteral("Page 002"), QStringLiteral("b.pdf"));
    l.AddRow(QStringLiteral("Page 001"), QStringLiteral("a.pdf"));
    l.AddRow(QStringLiteral("Page 001"), QStringLiteral("c.pdf"));
    l.list->GroupByColumn(1);
    l.list->OnColumnClick(1);
    EXPECT_EQ(l.list->GetSortColumn(), 1);
    EXPECT_TRUE(l.list->IsSortAscending());
    const auto headers = [&] {
        QStringList shown;
        for (const int id : l.list->GetGroupIds())
            shown << l.list->GetGroupHeaderText(id);
        return shown;
    };
    EXPECT_EQ(headers(), (QStringList{"a.pdf", "b.pdf", "c.pdf"}));
    EXPECT_TRUE(l.list->header()->isSortIndicatorShown());
    EXPECT_EQ(l.list->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    l.list->OnColumnClick(1);
    EXPECT_FALSE(l.list->IsSortAscending());
    EXPECT_EQ(headers(), (QStringList{"c.pdf", "b.pdf", "a.pdf"}));
    EXPECT_EQ(l.list->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(l.list->header()->sortIndicatorSection(), 1);
    l.list->OnColumnClick(0);
    EXPECT_TRUE(l.list->IsSortAscending()) << "another column starts ascending";

    // Without groups the rows are sorted by group, then by the first column.
    ListOnDialog flat;
    for (const char* page : {"3", "1", "2"})
        flat.AddRow(QString::fromLatin1(page), QStringLiteral("x"));
    flat.list->OnColumnClick(1);
    EXPECT_EQ(flat.Shown(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(flat.list->GetItemText(0, 0), QStringLiteral("1")) << "the rows themselves move";
}

TEST(GroupListCtrl, AddGroupFindsOrInsertsAHeader)
{
    ListOnDialog l;
    for (int i = 0; i < 3; ++i)
        l.AddRow(QString::number(i), QStringLiteral("doc"));
    EXPECT_EQ(l.list->AddGroup(QStringLiteral("first")), 0);
    EXPECT_EQ(l.list->AddGroup(QStringLiteral("second")), 1);
    EXPECT_EQ(l.list->AddGroup(QStringLiteral("first")), 0) << "found, not inserted again";
    EXPECT_EQ(l.list->GetGroupCount(), 2);
    EXPECT_TRUE(l.list->IsGroupViewEnabled());
}

TEST(GroupListCtrl, ContextMenusAndTheirGreyedEntries)
{
    ListOnDialog l;
    l.host.names[1] = {L"Whiteboard", L"Page 001"};
    l.host.names[2] = {L"Whiteboard", L"Page 002"};
    l.host.names[3] = {L"shapes.SYM", L"Page 001"};
    l.AddRow(QStringLiteral("Page 001"), QStringLiteral("Whiteboard"), 1);
    l.AddRow(QStringLiteral("Page 002"), QStringLiteral("Whiteboard"), 2);
    l.AddRow(QStringLiteral("Page 001"), QStringLiteral("shapes.SYM"), 3);
    l.AddRow(QStringLiteral("no data"), QStringLiteral("x"), 0);

    // Over rows: save page and delete page.
    const struct {
        int row;
        bool deleteEnabled;
    } rows[] = {{0, false}, {1, true}, {2, false}};
    for (const auto& r : rows) {
        l.host.menuIndex.clear();
        const auto entries = ContextMenu(l.list, l.RowPoint(r.row));
        ASSERT_EQ(entries.size(), 2u) << r.row;
        EXPECT_EQ(entries[0].id, CGroupListCtrl::ID_ROW_SAVE_PAGE);
        EXPECT_EQ(entries[0].text, LangQString(1095));
        EXPECT_TRUE(entries[0].enabled);
        EXPECT_EQ(entries[1].id, CGroupListCtrl::ID_ROW_DELETE_PAGE);
        EXPECT_EQ(entries[1].enabled, r.deleteEnabled) << r.row;
        EXPECT_EQ(l.host.menuIndex, (std::vector<int>{-1, r.row}));
    }
    EXPECT_TRUE(ContextMenu(l.list, l.RowPoint(3)).empty()) << "a row without item data";
    l.host.estimate = true;
    EXPECT_FALSE(ContextMenu(l.list, l.RowPoint(1))[1].enabled) << "estimate mode";
    l.host.estimate = false;

    // Over a group header: save the document as JPEG and delete it.
    l.list->GroupByColumn(1);
    l.dialog.messages.clear();
    auto entries = ContextMenu(l.list, l.GroupPoint(0), CGroupListCtrl::ID_GROUP_DELETE);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, CGroupListCtrl::ID_GROUP_SAVE_JPEG);
    EXPECT_EQ(entries[1].id, CGroupListCtrl::ID_GROUP_DELETE);
    EXPECT_TRUE(entries[1].enabled);
    EXPECT_EQ(l.host.menuIndex.back(), 0) << "the group id";
    QApplication::processEvents();
    ASSERT_EQ(l.dialog.Only(WM_COMMAND).size(), 1u) << "the chosen command, posted to the parent";
    EXPECT_EQ(l.dialog.Only(WM_COMMAND)[0].wParam, CGroupListCtrl::ID_GROUP_DELETE);
    l.host.estimate = true;
    entries = ContextMenu(l.list, l.GroupPoint(0));
    EXPECT_FALSE(entries[1].enabled);

    l.host.checkList = true;
    EXPECT_TRUE(ContextMenu(l.list, l.RowPoint(1)).empty()) << "no menu in check-list mode";
}

TEST(GroupListCtrl, WithInputDisabledClicksAndKeysDoNothingButTheMenuOpens)
{
    ListOnDialog l;
    l.host.names[1] = {L"a.pdf", L"Page 001"};
    l.AddRow(QStringLiteral("Page 001"), QStringLiteral("a.pdf"), 1);
    l.AddRow(QStringLiteral("Page 002"), QStringLiteral("a.pdf"), 1);
    l.list->SetInputEnabled(FALSE);
    Click(l.list->viewport(), l.RowPoint(1));
    EXPECT_TRUE(l.list->selectedItems().isEmpty());
    Key(l.list, Qt::Key_Down);
    EXPECT_TRUE(l.list->selectedItems().isEmpty());
    EXPECT_EQ(ContextMenu(l.list, l.RowPoint(0)).size(), 2u);

    l.list->SetInputEnabled(TRUE);
    Click(l.list->viewport(), l.RowPoint(1));
    ASSERT_EQ(l.list->selectedItems().size(), 1);
    EXPECT_EQ(l.list->selectedItems()[0]->text(0), QStringLiteral("Page 002"));
}

TEST(GroupListCtrl, CheckListModeAndWholeGroups)
{
    ListOnDialog l(true);
    EXPECT_TRUE(l.list->HasCheckBoxes());
    for (const char* doc : {"a", "b", "a"})
        l.AddRow(QStringLiteral("p"), QString::fromLatin1(doc));
    l.list->GroupByColumn(1);
    l.list->CheckEntireGroup(0);
    EXPECT_TRUE(l.list->GetCheck(0));
    EXPECT_FALSE(l.list->GetCheck(1));
    EXPECT_TRUE(l.list->GetCheck(2));

    ListOnDialog plain;
    plain.AddRow(QStringLiteral("p"), QStringLiteral("a"));
    plain.list->GroupByColumn(1);
    plain.list->CheckEntireGroup(0);
    EXPECT_FALSE(plain.list->GetCheck(0)) << "without check boxes nothing is checked";
}

TEST(GroupListCtrl, CellTooltips)
{
    ListOnDialog l;
    l.AddRow(QStringLiteral("Page 001"), QString(200, QLatin1Char('x')));
    l.AddRow(QString(), QStringLiteral("doc"));
    const auto tip = [&](QPoint at) { return l.list->ToolTipTextAt(at); };
    const QPoint row0 = l.RowPoint(0);
    EXPECT_EQ(tip({10, row0.y()}), QStringLiteral("Page 001"));
    const QString longText = tip({300, row0.y()});
    EXPECT_EQ(longText.size(), CGroupListCtrl::kToolTipLength) << "cut to the tooltip's buffer";
    EXPECT_TRUE(longText.startsWith(QStringLiteral("xxx")));
    EXPECT_TRUE(tip({10, l.RowPoint(1).y()}).isEmpty()) << "an empty cell shows nothing";

    // The viewport's tooltip request shows it.
    QHelpEvent help(QEvent::ToolTip, {10, row0.y()}, l.list->viewport()->mapToGlobal(QPoint(10, row0.y())));
    QApplication::sendEvent(l.list->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Page 001"));

    l.list->GroupByColumn(1);
    EXPECT_EQ(tip(l.GroupPoint(1)), QStringLiteral("doc")) << "a group header";
    QToolTip::hideText();
}
