#pragma once
// Stand-ins for the board's contents list and canvas, as the page viewer uses them, for
// the viewer's tests until the board library's own classes fill the page viewer link.
// They keep what the viewer does to them: rows, ticks, the selection (and whether it was
// shared with the room), the mirror list, the view mode and the canvas commands.
#include <QPointer>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "slatehall/contents/web/PageViewerLink.h"
#include "uikit/DFVView.h"

struct StandInPage {
    std::wstring name;
    int viewerCheck = 0;
};

class StandInContentsList : public IViewerContentsList {
public:
    explicit StandInContentsList(QWidget* parent);
    ~StandInContentsList() override;

    QWidget* ListWindow() override { return m_list; }
    void CopyFromList(IViewerContentsList& boardList) override;
    void SetMirrorList(IViewerContentsList* mirror) override { m_mirror = mirror; }
    void ShowThumbnails(int mode) override;
    BOOL IsThumbnailMode() const override { return m_thumbnails; }

    // A page added to the list (and to its mirror, ticked) and a page deleted.
    void AddPage(StandInPage* page, bool shareSelection = false);
    void DeletePage(int row);
    // Selects a row; `share` tells the room (the board's own clicks do).
    void Select(int row, bool share);

    int RowCount() const { return static_cast<int>(m_pages.size()); }
    StandInPage* Page(int row) const { return m_pages.at(static_cast<std::size_t>(row)); }
    bool Checked(int row) const;
    QString Text(int row) const;
    int Selected() const { return m_selected; }
    int SharedSelections() const { return m_sharedSelections; }
    IViewerContentsList* Mirror() const { return m_mirror; }

private:
    QPointer<QTreeWidget> m_list;
    std::vector<StandInPage*> m_pages;
    IViewerContentsList* m_mirror = nullptr;
    BOOL m_thumbnails = FALSE;
    int m_selected = -1;
    int m_sharedSelections = 0;
};

class StandInViewerCanvas : public CDFVView, public IViewerCanvas {
public:
    explicit StandInViewerCanvas(QWidget* parent);
    ~StandInViewerCanvas() override;

    // Board set-up with the viewer flag: the canvas gets its own contents list.
    void InitBoard(int viewerFlag);
    IViewerContentsList* ContentsList() override { return m_list.get(); }
    StandInContentsList* List() const { return m_list.get(); }
    int DocControlCommand(int command, void* arg) override;

    int viewerFlag = 0;
    std::vector<std::pair<int, int>> commands;  // command, value
    static inline int alive = 0;

private:
    std::unique_ptr<StandInContentsList> m_list;
};

// Fills the page viewer link with the stand-ins; `boardList` is the active board's list.
void UseStandInBoard(StandInContentsList* boardList);
