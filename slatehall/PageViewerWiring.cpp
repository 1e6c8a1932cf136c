#include "slatehall/PageViewerWiring.h"

#include <QPointer>

#include <string>
#include <utility>

#include "slatehall/contents/DlgContentsList.h"
#include "slatehall/contents/web/PageViewerLink.h"
#include "slatehall/dispatch/DocCommandDispatcher.h"
#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/container/BoardViewHost.h"
#include "slatehall/engine/container/MainFrame.h"
#include "uikit/DFVDocTemplate.h"

namespace {

// The viewer's frame is a board frame: same document, frame and view classes.
constexpr UINT kViewerFrameTemplateId = 1006;

// A contents list as the viewer sees it. It holds the list weakly: a list that is gone
// is an empty list, never a dangling one.
class ContentsListPort : public IViewerContentsList {
public:
    void Bind(CDlgContentsList* list) { m_list = list; }
    CDlgContentsList* List() const { return m_list.data(); }

    QWidget* ListWindow() override { return m_list.data(); }

    void CopyFromList(IViewerContentsList& boardList) override
    {
        auto* from = dynamic_cast<ContentsListPort*>(&boardList);
        if (m_list && from && from->List())
            m_list->CopyFromList(from->List());
    }

    void SetMirrorList(IViewerContentsList* mirror) override
    {
        if (!m_list)
            return;
        auto* port = dynamic_cast<ContentsListPort*>(mirror);
        m_list->SetMirrorList(port ? port->List() : nullptr);
    }

    void ShowThumbnails(int mode) override
    {
        if (m_list)
            m_list->ShowThumbnails(mode);
    }

    BOOL IsThumbnailMode() const override { return m_list && m_list->GetViewMode() == 0; }

private:
    QPointer<CDlgContentsList> m_list;
};

// The viewer canvas as the viewer drives it; a child of the canvas, so it goes with it.
class ViewerCanvasPort : public QObject, public IViewerCanvas {
public:
    explicit ViewerCanvasPort(CViewBoard* canvas) : QObject(canvas), m_canvas(canvas)
    {
        m_list.Bind(ContentsListOf(canvas->GetContentsList()));
    }

    IViewerContentsList* ContentsList() override { return m_canvas && m_list.List() ? &m_list : nullptr; }

    int DocControlCommand(int command, void* arg) override
    {
        return m_canvas ? ::DocControlCommand(*m_canvas, command, arg) : 0;
    }

private:
    QPointer<CViewBoard> m_canvas;
    ContentsListPort m_list;
};

// The board list of the viewer window that exists (at most one). When that list goes
// (its board removed, the container replaced) the viewer window goes first in effect:
// its rows were that list's items.
ContentsListPort g_boardList;
QMetaObject::Connection g_boardListGone;

void WatchBoardList(CDlgContentsList* list)
{
    QObject::disconnect(g_boardListGone);
    g_boardList.Bind(list);
    if (list)
        g_boardListGone = QObject::connect(list, &QObject::destroyed, [] {
            // The list is already half gone here: unbind before the viewer lets go of it.
            g_boardList.Bind(nullptr);
            ClosePageViewer();
        });
}

}  // namespace

void InstallPageViewerLink(std::function<CViewBoard*()> activeCanvas)
{
    PageViewerLink link;
    link.activeBoardList = [activeCanvas = std::move(activeCanvas)]() -> IViewerContentsList* {
        CViewBoard* canvas = activeCanvas ? activeCanvas() : nullptr;
        CDlgContentsList* list = canvas ? ContentsListOf(canvas->GetContentsList()) : nullptr;
        WatchBoardList(list);
        return list ? &g_boardList : nullptr;
    };
    link.makeViewerTemplate = [] {
        return CDFVDocTemplate::Make<CDFVDocument, CMainFrame, CBoardViewHost>(kViewerFrameTemplateId);
    };
    link.initViewerCanvas = [](CDFVView* view) -> IViewerCanvas* {
        auto* host = dynamic_cast<CBoardViewHost*>(view);
        CViewBoard* canvas = host ? host->Canvas() : nullptr;
        if (!canvas)
            return nullptr;
        canvas->CreateDefaultWhiteboard(TRUE, nullptr, std::wstring(), std::wstring(),
                                        new CDlgContentsList(TRUE, canvas, canvas));
        return new ViewerCanvasPort(canvas);
    };
    SetPageViewerLink(std::move(link));
}

void RemovePageViewerLink()
{
    ClosePageViewer();
    WatchBoardList(nullptr);
    SetPageViewerLink({});
}
