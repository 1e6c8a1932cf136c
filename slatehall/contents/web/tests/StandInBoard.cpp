#include "StandInBoard.h"

#include "uikit/DFVDocTemplate.h"

StandInContentsList::StandInContentsList(QWidget* parent) : m_list(new QTreeWidget(parent))
{
    m_list->setColumnCount(2);
}

StandInContentsList::~StandInContentsList() { delete m_list.data(); }

void StandInContentsList::CopyFromList(IViewerContentsList& boardList)
{
    auto& board = static_cast<StandInContentsList&>(boardList);
    m_thumbnails = board.m_thumbnails;
    m_list->clear();
    m_pages.clear();
    for (StandInPage* page : board.m_pages) {
        page->viewerCheck = 1;
        AddPage(page);
    }
    if (!m_pages.empty())
        Select(0, false);
}

void StandInContentsList::ShowThumbnails(int mode) { m_thumbnails = mode == -1 ? !m_thumbnails : mode; }

void StandInContentsList::AddPage(StandInPage* page, bool shareSelection)
{
    m_pages.push_back(page);
    auto* row = new QTreeWidgetItem(m_list);
    row->setText(0, QString::fromStdWString(page->name));
    row->setCheckState(0, Qt::Checked);
    if (shareSelection)
        Select(RowCount() - 1, true);
    if (auto* mirror = static_cast<StandInContentsList*>(m_mirror))
        mirror->AddPage(page);
}

void StandInContentsList::DeletePage(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    m_pages.erase(m_pages.begin() + row);
    delete m_list->topLevelItem(row);
    if (auto* mirror = static_cast<StandInContentsList*>(m_mirror))
        mirror->DeletePage(row);
}

void StandInContentsList::Select(int row, bool share)
{
    m_selected = row;
    m_list->setCurrentItem(m_list->topLevelItem(row));
    if (share)
        ++m_sharedSelections;
}

bool StandInContentsList::Checked(int row) const { return m_list->topLevelItem(row)->checkState(0) == Qt::Checked; }

QString StandInContentsList::Text(int row) const { return m_list->topLevelItem(row)->text(0); }

StandInViewerCanvas::StandInViewerCanvas(QWidget* parent) : CDFVView(parent) { ++alive; }

StandInViewerCanvas::~StandInViewerCanvas() { --alive; }

void StandInViewerCanvas::InitBoard(int flag)
{
    viewerFlag = flag;
    m_list = std::make_unique<StandInContentsList>(this);
}

int StandInViewerCanvas::DocControlCommand(int command, void* arg)
{
    if (!arg)
        return 0;
    commands.emplace_back(command, *static_cast<const int*>(arg));
    return 1;
}

void UseStandInBoard(StandInContentsList* boardList)
{
    PageViewerLink link;
    link.activeBoardList = [boardList]() -> IViewerContentsList* { return boardList; };
    link.makeViewerTemplate = [] { return CDFVDocTemplate::Make<CDocumentEx, CDFVFrameWnd, StandInViewerCanvas>(1006); };
    link.initViewerCanvas = [](CDFVView* view) -> IViewerCanvas* {
        auto* canvas = dynamic_cast<StandInViewerCanvas*>(view);
        if (canvas)
            canvas->InitBoard(1);
        return canvas;
    };
    SetPageViewerLink(link);
}
