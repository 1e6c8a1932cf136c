#include "slatehall/dispatch/DocCommandDispatcher.h"

#include <QPointer>

#include <cwchar>

#include "common/PktParser.h"
#include "kits/strokeloom/Strokeloom.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/ui/ModalService.h"
#include "slatehall/engine/model/ContentItem.h"
#include "slatehall/engine/model/ContentRules.h"
#include "slatehall/contents/DlgContentsList.h"
#include "slatehall/contents/convert/ConvObj.h"
#include "slatehall/contents/fileserver/MngrFileServer.h"
#include "slatehall/contents/sharing/DocumentOutput.h"
#include "slatehall/contents/sharing/UnsentPages.h"
#include "slatehall/contents/web/DlgPageViewer.h"
#include "slatehall/engine/canvas/CanvasOutput.h"
#include "slatehall/engine/canvas/GeometryBoard.h"
#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/container/DlgBoardContainer.h"
#include "slatehall/engine/model/ColorKey.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/DownloadedFiles.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/packets/BoardPackets.h"
#include "slatehall/engine/packets/DocShareRequests.h"
#include "slatehall/engine/settings/BoardFolders.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "slatehall/engine/tools/CanvasInput.h"
#include "slatehall/engine/tools/ScrCapTool.h"
#include "slatehall/engine/tools/ToolObj.h"
#include "uikit/CustMessageBox.h"
#include "uikit/JpegSave.h"
#include "uikit/Language.h"

namespace {

constexpr const wchar_t* kPresentationTitle = L"Presentation";
constexpr const wchar_t* kWhiteboardKeyPrefix = L"Whiteboard_";
constexpr UINT kTextNotNotePage = 1710;

CaptureDialogOpener g_captureOpener;
NotePageUploader g_noteUploader;
QPointer<CDlgPageViewer> g_pageViewer;

// The draw type a tool command selects; -1 for a command that is not a tool command.
int ToolTypeOf(int command)
{
    switch (command) {
    case DOCTOOL_MARK: return DRAW_MARK;
    case DOCTOOL_SELECT: return DRAW_NONE;
    case DOCTOOL_PEN: return DRAW_PEN;
    case DOCTOOL_HIGHLIGHTER: return DRAW_HIGHLIGHTER;
    case DOCTOOL_TEXT: return DRAW_TEXT;
    case DOCTOOL_LINE: return DRAW_LINE;
    case DOCTOOL_RECTANGLE: return DRAW_RECTANGLE;
    case DOCTOOL_FILLED_RECTANGLE: return DRAW_FILLED_RECTANGLE;
    case DOCTOOL_ELLIPSE: return DRAW_ELLIPSE;
    case DOCTOOL_FILLED_ELLIPSE: return DRAW_FILLED_ELLIPSE;
    case DOCTOOL_ERASER_PEN: return DRAW_ERASER_PEN;
    case DOCTOOL_ERASER_AREA: return DRAW_ERASER_AREA;
    case DOCTOOL_POINTER: return DRAW_POINTER;
    case DOCTOOL_DIAMOND: return DRAW_DIAMOND;
    case DOCTOOL_FILLED_DIAMOND: return DRAW_FILLED_DIAMOND;
    case DOCTOOL_ARROW_LINE: return DRAW_ARROW_LINE;
    case DOCTOOL_AXES: return DRAW_AXES;
    case DOCTOOL_DASHED_LINE: return DRAW_DASHED_LINE;
    case DOCTOOL_CHECK: return DRAW_CHECK;
    default:
        // Triangle to filled hexagon run in step with their draw types.
        if (command >= DOCTOOL_TRIANGLE && command <= DOCTOOL_FILLED_HEXAGON)
            return DRAW_TRIANGLE + (command - DOCTOOL_TRIANGLE);
        return -1;
    }
}

std::wstring TextArg(const void* arg) { return arg ? static_cast<const wchar_t*>(arg) : L""; }

// Makes a type current; in pen mode the ink surface follows (the pen draws on it, every
// other tool turns it off).
int SelectTool(CViewBoard& canvas, int type)
{
    stDRAW_DATA* data = canvas.GetDrawData();
    if (!data)
        return 0;
    SetDrawType(data, type);
    if (CCanvasInput* input = CCanvasInput::Of(canvas))
        input->OnToolChosen();
    return 1;
}

void DisableInk(CViewBoard& canvas)
{
    const CCanvasInput* input = CCanvasInput::Of(canvas);
    if (!IsBoardPenMode() || !input || input->InkSurface() < 0)
        return;
    Strokeloom_SetEnable(input->InkSurface(), 0);
    Strokeloom_SetCursor(input->InkSurface(), nullptr);
}

// Every command that ran ends here: in pen mode the ink surface takes the settings'
// colour, mask and width.
void AfterCommand(CViewBoard& canvas)
{
    if (CCanvasInput* input = CCanvasInput::Of(canvas))
        input->AfterCommand();
}

// Shares a whiteboard page with the room: insert into the room's shared list, then
// select it when the insert was taken.
void ShareWhiteboardPage(CViewBoard& canvas, const std::wstring& pageName, const std::wstring& key)
{
    CDocShareRequests requests(static_cast<int>(GetBoardSettings().roomId), canvas.GetBoardId(),
                               GetBoardSettings().project);
    if (requests.DocShareFileInsert(key, pageName, kContentWhiteboard))
        requests.DocShareFileSelect(key);
}

// Adds (or shows) whiteboard page `number` with a content packet; with a file-server
// manager the page is shared. False when there is no such page number.
bool ShowWhiteboardPage(CViewBoard& canvas, int number)
{
    if (number < 1)
        return false;
    const std::wstring page = PageName(number);
    const std::wstring key = kWhiteboardKeyPrefix + page;
    canvas.AddContentPage(page, key, kContentWhiteboard, TRUE, TRUE);
    if (FileServerOf(canvas))
        ShareWhiteboardPage(canvas, page, key);
    return true;
}

int UndoRedo(CViewBoard& canvas, bool undo)
{
    CObjectDrawing* drawing = canvas.Page().Drawing();
    if (!GetBoardSettings().keepObjects || !drawing)
        return 1;
    CDrawObj* obj = undo ? drawing->Undo() : drawing->Redo();
    if (!obj)
        return 1;
    const bool move = obj->GetKind() == DRAW_MOVE_OBJECT || obj->GetKind() == DRAW_MOVE_GROUP;
    canvas.RebuildPageLayer(move ? nullptr : obj);
    PostObjTouchPacket(obj->GetOwner(), GetCurrentOwnerId(), undo ? DRAW_UNDO : DRAW_REDO, 0, undo ? 1 : 2,
                       obj->GetNumber(), 0, 0);
    return 1;
}

void ClearPage(CViewBoard& canvas)
{
    if (CToolObj* tool = FindTool(DRAW_CLEAR_PAGE)) {
        stDRAW_DATA record;
        record.type = DRAW_CLEAR_PAGE;
        record.tool = tool;
        record.owner = GetCurrentOwnerId();
        tool->DrawData(canvas, &record);
    }
    if (FindPacketPrototype(DRAW_CLEAR_PAGE))
        CPktRect::PostClearPage();
}

int SetZoom(CViewBoard& canvas, const int* zoom)
{
    stDRAW_DATA* data = canvas.GetDrawData();
    if (!zoom || !data)
        return 0;
    if (*zoom >= 1 && *zoom != data->zoom) {
        data->zoom = *zoom;
        canvas.Redraw();  // the ink surface follows
    }
    return 1;
}

// The board container leaves its parent and shows the boards in a window of its own
// (a rectangle), or goes back to its board area (null).
void SetPresentationMode(CViewBoard& canvas, const RECT* rect)
{
    auto* container = dynamic_cast<CDlgBoardContainer*>(canvas.GetContainer());
    if (!container)
        return;
    if (rect) {
        container->setParent(nullptr, Qt::Window);
        container->setWindowTitle(QString::fromWCharArray(kPresentationTitle));
        container->setAttribute(Qt::WA_ShowWithoutActivating);
        container->setGeometry(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
        container->show();
        return;
    }
    // Only a container in presentation mode goes back; one already in its board area
    // keeps its place and visibility.
    if (!container->isWindow())
        return;
    container->setParent(container->BoardAreaParent(), Qt::Widget);
    const RECT& kept = container->BoardAreaRect();
    container->setGeometry(kept.left, kept.top, kept.right - kept.left, kept.bottom - kept.top);
    container->show();
}

void ShowPageViewer()
{
    if (!g_pageViewer)
        g_pageViewer = new CDlgPageViewer;
    g_pageViewer->ShowViewer();
}

int CaptureOnLastWhiteboardPage(CViewBoard& canvas, int command, void* arg)
{
    stDRAW_DATA* data = canvas.GetDrawData();
    CDlgContentsList* list = ContentsListOf(canvas.GetContentsList());
    if (!arg || !data)
        return 0;
    if (!list || !ShowWhiteboardPage(canvas, list->LastWhiteboardPageNo()))
        return 1;
    SelectTool(canvas, DRAW_CAPTURE_NEW_PAGE);
    if (command == DOCTOOL_CAPTURE_NEW_PAGE)
        OpenCaptureDialog(3, data->tool, kCaptureShowCommand, TextArg(arg), HWND(), nullptr);
    else  // the argument itself, not what it points to, names the window
        OpenCaptureDialog(4, data->tool, kCaptureShowCommand, std::wstring(), HWND::FromNumber(static_cast<long long>(reinterpret_cast<std::uintptr_t>(arg))), nullptr);
    return 1;
}

// Note pages go up through the board's file-server manager; without one, through the
// installed uploader (if any).
NotePageUploader NoteUploaderOf(CViewBoard& canvas)
{
    if (CMngrFileServer* manager = FileServerOf(canvas))
        return [manager](QWidget*, const std::wstring& file, const std::wstring& serverFolder, const std::wstring&,
                         const std::wstring&) { return manager->UploadFile(file, serverFolder); };
    return g_noteUploader;
}

// The note or writing page on screen written back: into the note or writing folder
// under the downloaded file's name with its owner, then uploaded to the server folder
// it came from. A page that was not downloaded from the server folders is told so.
void WriteBackNotePage(CViewBoard& canvas)
{
    const stCONTENT_ITEM* item = canvas.Page().Item();
    if (!item)
        return;
    const stDOWNLOADED_FILE* record = FindDownloadedFile(item->contentName.c_str(), item->pageName.c_str());
    if (!record) {
        const std::wstring text = LangText(kTextNotNotePage);
        const std::wstring caption = LangText(kTextPageSaveCaption);
        CCustMessageBox box(&canvas, text.c_str(), caption.c_str(), MB_ICONSTOP | MB_TOPMOST);
        box.DoModal();
        return;
    }
    // Another kind has no place to be written back to. The page is written beside the
    // earlier one and takes its place whole, in the format of its server name.
    const std::wstring file = NoteWriteBackFile(*record);
    const QImage* layer = canvas.Page().PageLayer();
    std::wstring why = L"the page could not be drawn";
    if (file.empty() || !layer || !WriteNotePageFile(file, *layer, &why)) {
        TellPagesNotWritten(&canvas, {platform::FormatW(L"%s: %s", file.c_str(), why.c_str())});
        return;
    }
    const NotePageUploader upload = NoteUploaderOf(canvas);
    if (!upload) {
        platform::LogWriteln(FALSE, L"WriteBackNotePage => no file server to store %s", file.c_str());
        return;
    }
    const std::wstring serverPath = record->serverPath;
    const std::wstring serverFolder = serverPath.substr(0, serverPath.size() - platform::FileNameOf(serverPath).size());
    // A page the server did not take is kept and the person told where; once it takes
    // one, the pages kept from before are offered.
    std::wstring kept;
    if (SendNotePage(&canvas, file, serverFolder, upload, &kept))
        OfferUnsentPages(&canvas, upload);
    else if (!kept.empty())
        TellPagesNotStored(&canvas, {kept});
}

}  // namespace

CMngrFileServer* FileServerOf(CViewBoard& canvas) { return dynamic_cast<CMngrFileServer*>(canvas.GetFileServer()); }

void SetCaptureDialogOpener(CaptureDialogOpener opener) { g_captureOpener = std::move(opener); }

void OpenCaptureDialog(int mode, CToolObj* tool, int showCommand, const std::wstring& caption, HWND window,
                       void* restore)
{
    if (g_captureOpener)
        g_captureOpener(mode, tool, showCommand, caption, window, restore);
    else if (auto* capture = dynamic_cast<CToolScrCap*>(tool))
        CToolScrCap::ShowCaptureDialog(mode, capture, showCommand, caption, window, static_cast<QWidget*>(restore));
}

void SetNotePageUploader(NotePageUploader uploader) { g_noteUploader = std::move(uploader); }

int LoadRoomSharedDocuments(CViewBoard&, CMngrFileServer& manager) { return manager.LoadSharedDocuments(); }

int DocControlCommand(CViewBoard& canvas, int command, void* arg)
{
    stDRAW_DATA* data = canvas.GetDrawData();
    CDlgContentsList* list = ContentsListOf(canvas.GetContentsList());
    CMngrFileServer* manager = FileServerOf(canvas);
    const int* value = static_cast<const int*>(arg);
    if (const int type = ToolTypeOf(command); type >= 0) {
        if (!SelectTool(canvas, type))
            return 0;
        AfterCommand(canvas);
        return 1;
    }
    switch (command) {
    case DOCTOOL_NEW_PAGE:
        if (!list)
            return 0;
        ShowWhiteboardPage(canvas, list->NextWhiteboardPageNo());
        break;
    case DOCTOOL_OPEN_DOCUMENT:
        if (!manager)
            return 0;
        manager->OpenDocumentDialog();
        break;
    case DOCTOOL_OPEN_IMAGE_EDIT:
        if (!manager)
            return 0;
        manager->OpenImageWithEditDialog();
        break;
    case DOCTOOL_OPEN_FILE:
        if (!arg || !manager)
            return 0;
        manager->OpenFile(TextArg(arg));
        break;
    case DOCTOOL_OPEN_SERVER_CONTENTS:
    case DOCTOOL_OPEN_SERVER_CONTENTS_LOCAL:
        if (!value || !manager)
            return 0;
        manager->OpenContentFile(*value, command == DOCTOOL_OPEN_SERVER_CONTENTS ? 0 : 1);
        break;
    case DOCTOOL_SAVE_PAGE_IMAGE:
        SaveImageAs(canvas);
        break;
    case DOCTOOL_PRINT_PAGE:
        PrintPage(canvas);
        break;
    case DOCTOOL_SCREEN_CAPTURE:
    case DOCTOOL_SCREEN_CAPTURE_ALT: {
        const bool first = command == DOCTOOL_SCREEN_CAPTURE;
        if (!SelectTool(canvas, first ? DRAW_SCREEN_CAPTURE : DRAW_SCREEN_CAPTURE_ALT))
            return 0;
        OpenCaptureDialog(first ? 2 : 1, data->tool, kCaptureShowCommand, std::wstring(), HWND(), arg);
        break;
    }
    case DOCTOOL_CLEAR_PAGE:
        ClearPage(canvas);
        break;
    case DOCTOOL_PEN_COLOR:
        if (!arg || !data)
            return 0;
        data->lineColor = data->fillColor = StoreChosenColor(*static_cast<const COLORREF*>(arg));
        break;
    case DOCTOOL_PEN_WIDTH:
        if (!value || !data)
            return 0;
        data->width = *value;
        break;
    case DOCTOOL_ZOOM:
        if (!SetZoom(canvas, value))
            return 0;
        break;
    case DOCTOOL_PRESENTATION:
        SetPresentationMode(canvas, static_cast<const RECT*>(arg));
        break;
    case DOCTOOL_SELECT_PAGE:
        if (!value)
            return 0;
        if (list && *value >= 0)
            list->SelectItem(*value, TRUE);
        break;
    case DOCTOOL_THUMBNAIL_VIEW:
        if (list)
            list->ShowThumbnails(value ? *value : -1);
        break;
    case DOCTOOL_SHARED_FILE_VIEWER:
        ShowPageViewer();
        break;
    case DOCTOOL_UNDO:
    case DOCTOOL_REDO:
        UndoRedo(canvas, command == DOCTOOL_UNDO);
        break;
    case DOCTOOL_ERASER_OBJECT:
        if (!data)
            return 0;
        if (GetBoardSettings().keepObjects)
            SelectTool(canvas, DRAW_ERASER_OBJECT);
        break;
    case DOCTOOL_MOVE_OBJECT:
        if (!data)
            return 0;
        if (GetBoardSettings().keepObjects && canvas.Page().Drawing())
            SelectTool(canvas, DRAW_MOVE_OBJECT);
        DisableInk(canvas);
        break;
    case DOCTOOL_PRINT_DOCUMENT:
    case DOCTOOL_SAVE_DOCUMENT_PDF: {
        const stCONTENT_ITEM* item = canvas.Page().Item();
        IDocumentOutput* output = canvas.GetDocumentOutput();
        if (!item || !output)
            return 0;
        if (command == DOCTOOL_PRINT_DOCUMENT)
            output->PrintDocument(item->contentName);
        else
            output->SaveDocumentAsPdf(item->contentName);
        break;
    }
    case DOCTOOL_DELETE_PAGE:
        if (!value)
            return 0;
        if (list)
            list->ConfirmDeleteItem(*value);
        break;
    case DOCTOOL_LOAD_SHARED_DOCUMENTS:
        if (!manager)
            return 0;
        LoadRoomSharedDocuments(canvas, *manager);
        break;
    case DOCTOOL_CAPTURE_NEW_PAGE:
    case DOCTOOL_CAPTURE_NEW_PAGE_ALT:
        if (!CaptureOnLastWhiteboardPage(canvas, command, arg))
            return 0;
        break;
    case DOCTOOL_OPEN_IF_NEW: {
        if (!arg || !manager)
            return 0;
        const std::wstring path = TextArg(arg);
        return manager->IsContentOpen(path) ? 0 : manager->OpenContent(path, TRUE);
    }
    case DOCTOOL_OPEN_SERVER_FILE: {
        if (!arg)
            return 0;
        // The address and the file name, each ended by a separator; what follows the
        // last separator is not taken.
        const wchar_t* text = static_cast<const wchar_t*>(arg);
        CPktParser parser(PKT_FIELD_SEP, PKT_RECORD_SEP);
        parser.Parse(text, static_cast<int>(std::wcslen(text)));
        const std::wstring address = parser.GetAt(0) ? parser.GetAt(0) : L"";
        const std::wstring fileName = parser.GetAt(1) ? parser.GetAt(1) : L"";
        if (!manager) {
            canvas.HoldServerFile(address, fileName);
            return 1;
        }
        manager->OpenServerContent(address, fileName);
        break;
    }
    case DOCTOOL_SAVE_NOTE_PAGE:
        WriteBackNotePage(canvas);
        break;
    case DOCTOOL_SAVE_NOTE_PAGES:
        if (list)
            WriteBackNotePages(*list, &canvas, NoteUploaderOf(canvas), arg && *static_cast<const int*>(arg) != 0);
        break;
    case DOCTOOL_OPEN_EMPTY_GGB:
        GetGeometryBoard().OpenEmptyGGBFile();
        break;
    case DOCTOOL_OPEN_IMAGE_FILE_EDIT:
        if (!arg || !manager)
            return 0;
        manager->OpenFileWithEdit(TextArg(arg));
        break;
    default:
        return 0;
    }
    AfterCommand(canvas);
    return 1;
}

int OptionCommand(CViewBoard& canvas, int option, void* arg)
{
    if (!arg)
        return 0;
    const int value = *static_cast<const int*>(arg);
    const wchar_t* kind = nullptr;
    switch (option) {
    case OPTION_PPT_AUTOMATION: kind = L"PPT"; break;
    case OPTION_HWP_AUTOMATION: kind = L"HWP"; break;
    case OPTION_PDF_AUTOMATION: kind = L"PDF"; break;
    case OPTION_SERVER_FOLDER_MODE:
        canvas.SetServerFolderMode(value);
        if (CMngrFileServer* manager = FileServerOf(canvas))
            manager->SetFolderMode(value);
        return 1;
    default:
        return 1;
    }
    if (CConvObj* converter = FindConverter(kind))
        converter->m_bUseAutomation = value == 1 ? TRUE : FALSE;
    return 1;
}

int GetDocControlStatus(CViewBoard& canvas, int command, int* out)
{
    const stDRAW_DATA* data = canvas.GetDrawData();
    if (!data || !out)
        return 0;
    const CDlgContentsList* list = ContentsListOf(canvas.GetContentsList());
    switch (command) {
    case DOCTOOL_PEN_COLOR:
    case DOCTOOL_PEN_WIDTH:
    case DOCTOOL_ZOOM:
        return GetDrawStatus(command, data, *out);
    case DOCTOOL_PRESENTATION:
        return 1;
    case DOCTOOL_SELECT_PAGE:
        if (!list)
            return 0;
        *out = list->GetSelectedItem();
        return 1;
    case DOCTOOL_THUMBNAIL_VIEW:
        *out = list && list->GetViewMode() == 0 ? 1 : 0;  // view mode 0 shows thumbnails
        return 1;
    default:
        return 0;
    }
}

int GetSelectedDocControl(CViewBoard& canvas, int& out, int* width)
{
    const stDRAW_DATA* data = canvas.GetDrawData();
    return data ? DrawTypeToDocTool(data, out, width) : 0;
}

int SetAuthorityMode(CViewBoard& canvas, int mode)
{
    bool drops = false;
    switch (mode) {
    case AUTHORITY_NONE:
    case AUTHORITY_VIEW:
        canvas.setEnabled(mode != AUTHORITY_NONE);
        canvas.SetListInput(false);
        break;
    case AUTHORITY_EDIT:
    case AUTHORITY_FULL:
        canvas.setEnabled(true);
        canvas.SetListInput(true);
        drops = true;
        break;
    case -1:
        drops = GetBoardSettings().authorityMode > 1;
        break;
    default:
        return 1;
    }
    canvas.viewport()->setAcceptDrops(drops && !canvas.IsViewer());
    return 1;
}

void InstallDocCommands()
{
    CDlgBoardContainer::SetDocCommandHandler(&DocControlCommand);
    CViewBoard::SetServerFileOpener([](CViewBoard& canvas, const std::wstring& address, const std::wstring& fileName) {
        if (CMngrFileServer* manager = FileServerOf(canvas))
            manager->OpenServerContent(address, fileName);
    });
}

void ClosePageViewer()
{
    if (g_pageViewer)
        g_pageViewer->DestroyWindow();
}
