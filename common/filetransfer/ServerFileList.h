#pragma once
// The list of a server folder's files, as the geometry board's server browser and the
// writing board's content list show it: six columns (name, size right-aligned, time,
// two of the dialog's own, and a hidden note), many rows selectable, the name edited in
// place through CListLabelDelegate (F2 edits the selected row's name).
#include <QTreeWidgetItem>

#include <functional>

#include "common/filetransfer/ListLabelDelegate.h"
#include "uikit/ListCtrlContents.h"

// What the owner of the list does when it is used.
struct ServerFileListHooks {
    CListLabelDelegate::CanEdit canEditName;
    CListLabelDelegate::EndEdit nameEdited;
    std::function<void()> selectionChanged;
    std::function<void(QTreeWidgetItem* item)> doubleClicked;
    std::function<void()> editSelectedName;  // F2
};

// Sets up the columns and the behaviour of `list`. With `focusWholeRow` the focus frame
// spans every column.
void SetUpServerFileList(CListCtrlContents& list, ServerFileListHooks hooks, bool focusWholeRow);
