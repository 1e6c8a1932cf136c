#pragma once
// What the shared page viewer needs of the board library: the active board's contents
// list, a frame whose view is a board canvas, and that canvas set up as the viewer's.
// The board library fills the hooks at start-up; empty hooks give a viewer with an
// empty page area and an empty list.
#include <QWidget>

#include <functional>
#include <memory>

#include "platform/WinTypes.h"
#include "uikit/DFVDocTemplate.h"

// A board's contents list as the viewer uses it (CDlgContentsList).
class IViewerContentsList {
public:
    virtual ~IViewerContentsList() = default;
    // The list's window, which the viewer places in its own window.
    virtual QWidget* ListWindow() = 0;
    // Fills this list from `boardList`: every row ticked, row 0 selected without
    // sharing the selection with the room.
    virtual void CopyFromList(IViewerContentsList& boardList) = 0;
    // Pages added to or deleted from this list are added to or deleted from `mirror`
    // too; null stops that.
    virtual void SetMirrorList(IViewerContentsList* mirror) = 0;
    // -1 toggles between list and thumbnail mode.
    virtual void ShowThumbnails(int mode) = 0;
    virtual BOOL IsThumbnailMode() const = 0;
};

// The viewer's board canvas (CViewBoard set up with the viewer flag).
class IViewerCanvas {
public:
    virtual ~IViewerCanvas() = default;
    virtual IViewerContentsList* ContentsList() = 0;
    virtual int DocControlCommand(int command, void* arg) = 0;
};

struct PageViewerLink {
    // The contents list of the board container's active canvas; null without one.
    std::function<IViewerContentsList*()> activeBoardList;
    // The document template of the viewer's frame host: a frame whose view is a canvas.
    std::function<std::unique_ptr<CDFVDocTemplate>()> makeViewerTemplate;
    // Sets the frame's view up as a board with the viewer flag 1, no container and an
    // empty id and name; null when the view is not a canvas.
    std::function<IViewerCanvas*(CDFVView* view)> initViewerCanvas;
};

void SetPageViewerLink(PageViewerLink link);
const PageViewerLink& GetPageViewerLink();
