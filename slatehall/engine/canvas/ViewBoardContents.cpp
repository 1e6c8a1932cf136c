#include "slatehall/engine/canvas/ViewBoard.h"

#include <QCoreApplication>
#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QThread>

#include <algorithm>

#include "platform/Format.h"
#include "platform/MulDiv.h"
#include "platform/PathText.h"
#include "slatehall/engine/model/ContentItem.h"
#include "slatehall/engine/model/ContentRules.h"
#include "slatehall/engine/canvas/BoardContainerLink.h"
#include "slatehall/engine/canvas/CanvasInputLink.h"
#include "slatehall/engine/canvas/CanvasPacketPort.h"
#include "slatehall/engine/canvas/CanvasMessages.h"
#include "slatehall/engine/canvas/GeometryBoard.h"
#include "slatehall/engine/canvas/RecordMailbox.h"
#include "slatehall/engine/canvas/WndBoardName.h"
#include "slatehall/engine/canvas/WndPointer.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawHistoryRecords.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/DrawObjectFactory.h"
#include "slatehall/engine/model/DrawPoly.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/model/PageStore.h"
#include "slatehall/engine/settings/BoardFolders.h"
#include "slatehall/engine/settings/BoardSettings.h"

// Switching the shown content and adding pages to the contents list.
namespace {

bool IsWhiteboardOrNote(const std::wstring& kind) { return kind == kContentWhiteboard || IsNoteTemplate(kind); }

}  // namespace

LRESULT CViewBoard::OnSwitchContent(WPARAM wParam, LPARAM)
{
    GetGeometryBoard().ShowGGBBoard(0);
    if (!GetContentsList())
        return 1;
    if (wParam == 0) {
        stCONTENT_ITEM* item = GetContentsList()->GetCurrentItem();
        const bool otherPage = item != m_page.Item();
        m_page.Bind(item, item ? FindPageDrawing(m_boardId.c_str(), item->key.c_str()) : nullptr);
        // Another page opens at its top left corner: the offset of the one before
        // could lie outside a smaller page, which would then look empty.
        if (otherPage)
            ApplyTypedRecord(ScrollRecord{0, 0});
        m_packetPort->SetPageKey(item ? item->key : std::wstring());
        // The layer may have been made again while the page was away: it is rebuilt
        // from the baked buffer with the kept objects drawn back at once, so that an
        // object a tool draws before the next paint is not drawn twice.
        // A viewer canvas shares the board's items and shows their layers as the board
        // drew them; only the board rebuilds them.
        if (!m_viewer && m_page.RebuildLayer())
            m_page.ReplayIfPending();
        m_zoomCache.Clear();
        m_page.NotifyUndoStatus();
        m_modified = TRUE;
        InvalidateAll();
        if (item)
            ApplyContentType();
        if (ICanvasInputLink* input = InputLink())
            input->OnCanvasLayoutChanged();
        return 1;
    }
    if (m_viewer || !m_fileServer || !m_fileServer->HasUploadLink())
        return 1;
    const stCONTENT_ITEM* item = GetContentsList()->GetCurrentItem();
    if (!item)
        return 1;
    const std::wstring file(platform::FileNameOf(std::wstring_view(item->key)));
    if (!m_fileServer->IsUploadQueued(file)) {
        if (GetBoardSettings().project != kProjectSubViews)
            SendContentPacket(platform::FormatW(L"%d%c%s%c%s%c%s", 1, 1, item->contentName.c_str(), 1,
                                                item->pageName.c_str(), 1, file.c_str()));
        m_fileServer->DocShareFileSelect(file);
    }
    return 1;
}

LRESULT CViewBoard::OnPagePicture(bool newLayer, const stCONTENT_ITEM* item)
{
    if (!item || item != m_page.Item())
        return 0;
    // Objects that came while the page had no layer are in its drawing list: they are
    // drawn onto the new one. A viewer shows what the board drew.
    if (newLayer && !m_viewer && m_page.RebuildLayer())
        m_page.ReplayIfPending();
    Redraw();
    return 1;
}

const QImage* CViewBoard::FinishedPageLayer()
{
    stCONTENT_ITEM* item = m_page.Item();
    if (item && item->decoding && GetContentsList())
        GetContentsList()->FinishPagePicture(*item);
    return m_page.PageLayer();
}

void CViewBoard::ApplyContentType()
{
    const stCONTENT_ITEM* item = m_page.Item();
    if (!item)
        return;
    if (m_container) {
        const bool flash = item->contentName == kContentFlash;
        m_container->SetFlashPageShown(flash, flash ? std::wstring(platform::FileNameOf(std::wstring_view(item->key)))
                                                    : std::wstring());
    }
    int subView = 5;
    if (IsWhiteboardOrNote(item->contentName)) {
        m_whiteboardKey = item->key;
        if (platform::EqualNoCase(item->contentName, L"GreenNote"))
            m_greenNotePage = item->pageName;
        subView = 4;
    } else {
        m_documentKey = item->key;
    }
    BoardSettings& settings = GetBoardSettings();
    settings.subView = subView;
    if (settings.project == kProjectSubViews)
        PostNotify(BOARD_NOTIFY_SUBVIEW, subView);
    PostNotify(BOARD_NOTIFY_PAGE, GetContentsList() ? GetContentsList()->GetSelectedItem() : -1);
}

void CViewBoard::SelectSubView(int subView)
{
    if (!GetContentsList())
        return;
    const std::wstring& key = subView == 4 ? m_whiteboardKey : subView == 5 ? m_documentKey : std::wstring();
    GetContentsList()->SelectItemByKey(key.c_str());
}

// ---- contents ----------------------------------------------------------------------

int CViewBoard::AddContentPage(const std::wstring& pageName, const std::wstring& key, const std::wstring& kind,
                               BOOL show, BOOL announce)
{
    if (!GetContentsList())
        return 0;
    const int result = GetContentsList()->AddContent(this, kind.c_str(), pageName.c_str(), key.c_str(), show);
    if (announce && GetBoardSettings().project != kProjectSubViews)
        SendContentPacket(platform::FormatW(L"%d%c%s%c%s%c%s", show ? 1 : 0, 1, kind.c_str(), 1, pageName.c_str(), 1,
                                            std::wstring(platform::FileNameOf(std::wstring_view(key))).c_str()));
    return result;
}

void CViewBoard::AddWebPageContent(const std::wstring& pageName, const std::wstring& imagePath)
{
    IContentsList* list = GetContentsList();
    if (!list)
        return;
    // Every capture is a page of its own, also of a page captured before or of another
    // page with the same title: a name the list holds already gets the first free
    // number, "Title (2)", as the list would otherwise show the earlier page again.
    const std::wstring base = CutContentText(pageName).substr(0, kContentTextMax - 16);
    std::wstring page = CutContentText(pageName);
    for (int n = 2; list->HasPage(kContentWebpage, page.c_str()); ++n)
        page = base.empty() ? platform::FormatW(L"(%d)", n) : platform::FormatW(L"%s (%d)", base.c_str(), n);
    list->AddContent(this, kContentWebpage, page.c_str(), imagePath.c_str(), TRUE);
    TakeKeys();
    if (m_fileServer && m_fileServer->HasUploadLink())
        m_fileServer->QueueUpload(kContentWebpage, page, imagePath);
    if (const DocOpenFileCallback callback = GetBoardSettings().docOpenFile)
        callback(1, imagePath.c_str(), 0);
}

// A canvas hidden now (the web view shows while its capture lands) gets the keys as it
// shows: Qt keeps the focus for it until then.
void CViewBoard::TakeKeys() { setFocus(Qt::OtherFocusReason); }

int CViewBoard::AddImagePage(BOOL show, const std::wstring& imagePath, const std::wstring& kind, BOOL upload)
{
    if (!GetContentsList())
        return 0;
    const std::wstring page = PageName(GetContentsList()->NextScreenCaptureNo());
    const int result = GetContentsList()->AddContent(this, kind.c_str(), page.c_str(), imagePath.c_str(), show);
    if (show)
        TakeKeys();
    if (upload && m_fileServer && m_fileServer->HasUploadLink())
        m_fileServer->QueueUpload(kind, page, imagePath);
    if (const DocOpenFileCallback callback = GetBoardSettings().docOpenFile)
        callback(1, imagePath.c_str(), 0);
    return result;
}
