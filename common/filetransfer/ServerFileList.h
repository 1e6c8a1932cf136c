#pragma once
// The list of a server folder's files, as the geometry board's server browser and the
// writing board's content list show it: six columns (name, size right-aligned, time,
// two of the dialog's own, and a hidden note), many rows selectable, the name edited in
// place through CListLabelDelegate (F2 edits the selected row's name).
#include <QFrame>
#include <QProgressBar>
#include <QRect>
#include <QTreeWidgetItem>

#include <functional>
#include <span>

#include "common/filetransfer/ListLabelDelegate.h"
#include "uikit/GdipButtonStyle.h"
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

// The controls of a server file dialog around its list: the frame that groups its lower
// buttons, the list and the transfer's progress bar (0 to 100, no text).
struct ServerListControls {
    QFrame*& frame;
    CListCtrlContents*& list;
    QProgressBar*& progress;
};
struct ServerListIds {
    UINT frame;
    UINT list;
    UINT progress;
};

// Makes the frame (at `frameRect`, shown, below its siblings), the list and the progress
// bar in `parent`; placing and showing the list and the bar is left to the dialog.
void CreateServerListControls(QWidget* parent, ServerListIds ids, const QRect& frameRect, ServerListControls controls);
// Destroys the dialog's buttons and deletes its list controls (their pointers end null).
void DestroyServerListControls(std::span<CGdipButtonStyle> buttons, ServerListControls controls);
