#include "common/filetransfer/ServerFileList.h"

#include <QHeaderView>

#include "platform/ui/Window.h"
#include "uikit/Language.h"

namespace {

struct ServerFileColumn {
    UINT text;   // language-table text of the header
    int width;   // 0: hidden
    bool right;  // right-aligned
};
constexpr ServerFileColumn kServerFileColumns[] = {{1016, 180, false}, {1017, 80, true}, {1018, 140, false},
                                                   {1025, 100, false}, {1027, 0, false}, {1026, 0, false}};
constexpr int kNameColumn = 0;

}  // namespace

void SetUpServerFileList(CListCtrlContents& list, ServerFileListHooks hooks, bool focusWholeRow)
{
    QStringList headers;
    for (const ServerFileColumn& column : kServerFileColumns)
        headers << LangQString(column.text);
    const int count = static_cast<int>(std::size(kServerFileColumns));
    list.setColumnCount(count);
    list.setHeaderLabels(headers);
    for (int c = 0; c < count; ++c) {
        list.setColumnWidth(c, kServerFileColumns[c].width);
        list.setColumnHidden(c, kServerFileColumns[c].width == 0);
        if (kServerFileColumns[c].right)
            list.headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    list.setRootIsDecorated(false);
    if (focusWholeRow)
        list.setAllColumnsShowFocus(true);
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    list.setEditTriggers(QAbstractItemView::NoEditTriggers);
    list.setItemDelegate(new CListLabelDelegate(&list, kNameColumn, std::move(hooks.canEditName),
                                                std::move(hooks.nameEdited)));
    QObject::connect(&list, &QTreeWidget::itemSelectionChanged, &list, std::move(hooks.selectionChanged));
    QObject::connect(&list, &QTreeWidget::itemDoubleClicked, &list,
                     [doubleClicked = std::move(hooks.doubleClicked)](QTreeWidgetItem* item, int) { doubleClicked(item); });
    list.onKeyDown = [editName = std::move(hooks.editSelectedName)](int key) {
        if (key == Qt::Key_F2)
            editName();
    };
}

void CreateServerListControls(QWidget* parent, ServerListIds ids, const QRect& frameRect, ServerListControls controls)
{
    controls.frame = new QFrame(parent);
    platform::SetDlgCtrlID(controls.frame, ids.frame);
    controls.frame->setFrameShape(QFrame::StyledPanel);
    controls.frame->setGeometry(frameRect);
    controls.frame->lower();
    controls.frame->show();
    controls.list = new CListCtrlContents(parent);
    platform::SetDlgCtrlID(controls.list, ids.list);
    controls.progress = new QProgressBar(parent);
    platform::SetDlgCtrlID(controls.progress, ids.progress);
    controls.progress->setRange(0, 100);
    controls.progress->setValue(0);
    controls.progress->setTextVisible(false);
}

void DestroyServerListControls(std::span<CGdipButtonStyle> buttons, ServerListControls controls)
{
    for (CGdipButtonStyle& button : buttons)
        button.DestroyWindow();
    delete controls.list;
    controls.list = nullptr;
    delete controls.progress;
    controls.progress = nullptr;
    delete controls.frame;
    controls.frame = nullptr;
}
