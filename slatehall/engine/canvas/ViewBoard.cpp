#include "slatehall/engine/canvas/ViewBoard.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QThread>

#include <algorithm>

#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/MulDiv.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"
#include "platform/ui/RegularQFile.h"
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
#include "slatehall/engine/canvas/CanvasHooks.h"

namespace {

constexpr int kInitialScrollSize = 2000;
// White kept around a geometry picture that is pasted, so that no edge of the figure is cut.
constexpr int kPastedFigureMargin = 4;

bool IsPageWhite(QRgb pixel) { return qRed(pixel) >= 248 && qGreen(pixel) >= 248 && qBlue(pixel) >= 248; }

// The geometry board's capture is its whole drawing area, mostly empty page around the
// figure; pasted with its corner at the click, the figure itself would land far to the
// right of and below the click, out of sight. The white margins go, so the figure lands
// where the person clicked. A picture without anything on it stays as it is.
QImage WithoutWhiteMargins(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (IsPageWhite(line[x]))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return picture;
    const QRect figure = QRect(QPoint(left, top), QPoint(right, bottom))
                             .adjusted(-kPastedFigureMargin, -kPastedFigureMargin, kPastedFigureMargin,
                                       kPastedFigureMargin)
                             .intersected(image.rect());
    return image.copy(figure);
}

}  // namespace

namespace {

// The board's scroll bars draw their thumb darker than its track, the way a person
// reads a scroll bar: the widget style of this platform draws the track darker than a
// light thumb, so a thumb at the top looked like one at the bottom and the bars seemed
// to run backwards.
class BoardScrollBarStyle : public QProxyStyle {
public:
    static constexpr QRgb kTrack = 0xF0F0F0;
    static constexpr QRgb kThumb = 0xB8B8B8;
    static constexpr QRgb kThumbPressed = 0x8C8C8C;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar)
            return;
        const QRect groove = subControlRect(control, option, SC_ScrollBarGroove, widget);
        const QRect thumb = subControlRect(control, option, SC_ScrollBarSlider, widget);
        painter->fillRect(groove, QColor::fromRgb(kTrack));
        if (bar->maximum > bar->minimum && thumb.isValid()) {
            const bool pressed = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_Sunken);
            painter->fillRect(thumb.adjusted(1, 1, -1, -1), QColor::fromRgb(pressed ? kThumbPressed : kThumb));
        }
    }
};

}  // namespace

CViewBoard::CViewBoard(QWidget* parent) : QAbstractScrollArea(parent), MessageWindow(this)
{
    auto* barStyle = new BoardScrollBarStyle;
    barStyle->setParent(this);
    horizontalScrollBar()->setStyle(barStyle);
    verticalScrollBar()->setStyle(barStyle);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    // A scroll area's viewport grabs the pan gesture; the board handles no gesture (its
    // pointer input is its own), and a grabbed one has the gesture manager filter every
    // mouse event the page gets, a pen's every move.
    viewport()->ungrabGesture(Qt::PanGesture);
    const HWND self = GetSafeHwnd();
    m_packetPort = std::make_shared<CCanvasPacketPort>(self);
    m_ownRecords = std::make_shared<CRecordMailbox>(
        [self] { return platform::PostMessage(self, WM_DELIVERRECORDS, 0, 0) != 0; });
    m_packetPort->SetRecordQueue(m_ownRecords);
}

std::shared_ptr<IPacketCanvas> CViewBoard::PacketPort() const { return m_packetPort; }

void CViewBoard::SetRecordQueue(std::shared_ptr<CRecordMailbox> queue) { m_packetPort->SetRecordQueue(std::move(queue)); }

std::size_t CViewBoard::PendingRecords() const { return m_packetPort->PendingRecords(); }

CViewBoard::~CViewBoard()
{
    delete m_input.data();
    m_page.Unbind();
    DestroyChildWindows();
}

void CViewBoard::OnInitialUpdate()
{
    m_lastExtent = {kInitialScrollSize, kInitialScrollSize};
    m_mappingCurrent = false;
    ApplyScrollSizes();
    m_initialised = TRUE;
    if (InstalledCanvasHooks().inputInstaller && !m_input)
        m_input = InstalledCanvasHooks().inputInstaller(*this);
}

void CViewBoard::CreateDefaultWhiteboard(BOOL viewer, IBoardContainer* container, const std::wstring& boardId,
                                         const std::wstring& boardName, IContentsList* list)
{
    m_viewer = viewer;
    m_container = container;
    m_boardId = boardId;
    m_boardName = boardName;
    if (boardId != kCommonBoardId && !m_nameWindow) {
        m_nameWindow = new CWndBoardName(boardName, this);
        m_nameWindow->setVisible(!IsSingleBoardMode());
    }
    m_drawData = GetViewDrawData(viewer);
    SetDrawType(m_drawData, DRAW_NONE);
    if (list && !GetContentsList()) {
        m_contents = list;
        m_contentsWidget = list->ListWidget();
        if (InstalledCanvasHooks().documentOutputFactory && !m_documentOutput) {
            m_ownedDocumentOutput = InstalledCanvasHooks().documentOutputFactory(*this, *list);
            m_documentOutput = m_ownedDocumentOutput.get();
        }
    }
    if (viewer || !GetContentsList())
        return;
    const int number = GetContentsList()->NextWhiteboardPageNo();
    if (number > 0) {
        const std::wstring page = PageName(number);
        AddContentPage(page, L"Whiteboard_" + page, kContentWhiteboard, TRUE, FALSE);
    }
}

IContentsList* CViewBoard::GetContentsList() const { return m_contentsWidget ? m_contents : nullptr; }

void CViewBoard::DestroyChildWindows()
{
    // The file-server manager first: it ends its links while the list still exists.
    if (m_fileServer == m_ownedFileServer.get())
        m_fileServer = nullptr;
    m_ownedFileServer.reset();
    if (m_documentOutput == m_ownedDocumentOutput.get())
        m_documentOutput = nullptr;
    m_ownedDocumentOutput.reset();
    m_page.Unbind();
    m_packetPort->SetPageKey(std::wstring());
    delete m_contentsWidget.data();
    m_contents = nullptr;
}

// ---- messages ----------------------------------------------------------------------

LRESULT CViewBoard::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SWITCHCONTENT:
        return OnSwitchContent(wParam, lParam);
    case WM_PAGEPICTURE:
        return OnPagePicture(wParam != 0, reinterpret_cast<const stCONTENT_ITEM*>(lParam));
    case WM_RESENDSUBVIEW:
        if (GetBoardSettings().project == kProjectSubViews)
            PostNotify(BOARD_NOTIFY_SUBVIEW, GetBoardSettings().subView);
        return 0;
    case WM_TYPEDRECORD:
        return lParam ? OnTypedRecord(*reinterpret_cast<const TypedRecord*>(lParam)) : 0;
    case WM_DELIVERRECORDS:
        m_ownRecords->Drain(&CRecordMailbox::DeliverRecord);
        return 0;
    default:
        return MessageWindow::WindowProc(message, wParam, lParam);
    }
}

void CViewBoard::AttachFileServer(std::unique_ptr<IContentFileServer> server)
{
    if (!server)
        return;
    if (m_fileServer == m_ownedFileServer.get())
        m_fileServer = nullptr;
    m_ownedFileServer = std::move(server);
    m_fileServer = m_ownedFileServer.get();
    if (HasHeldServerFile() && InstalledCanvasHooks().serverFileOpener) {
        const std::wstring address = std::move(m_heldFileAddress);
        const std::wstring fileName = std::move(m_heldFileName);
        m_heldFileAddress.clear();
        m_heldFileName.clear();
        InstalledCanvasHooks().serverFileOpener(*this, address, fileName);
    }
}

void CViewBoard::HoldServerFile(const std::wstring& address, const std::wstring& fileName)
{
    m_heldFileAddress = address;
    m_heldFileName = fileName;
}

void CViewBoard::PostNotify(WPARAM code, LPARAM value) const
{
    const HWND host = m_container ? m_container->GetHostWindow() : HWND();
    if (host)
        platform::PostMessage(host, UM_BOARD_NOTIFY, code, value);
}

void CViewBoard::SendContentPacket(const std::wstring& text)
{
    if (m_container)
        m_container->SendContentPacket(text);
}

// ---- objects -----------------------------------------------------------------------

void CViewBoard::AddObject(CDrawObj* obj)
{
    if (!m_page.Drawing())
        return;
    m_page.AddObject(obj);
}

void CViewBoard::AddLiveObject(CDrawObj* obj)
{
    if (obj && std::find(m_live.begin(), m_live.end(), obj) == m_live.end())
        m_live.push_back(obj);
}

void CViewBoard::RemoveLiveObject(CDrawObj* obj)
{
    const auto it = std::find(m_live.begin(), m_live.end(), obj);
    if (it != m_live.end())
        m_live.erase(it);
}

void CViewBoard::RebuildPageLayer(const CDrawObj* obj)
{
    if (!m_page.RebuildLayer())
        return;
    if (!ShowsPageImageOnly())
        m_page.ReplayIfPending();
    if (obj) {
        InvalidateObject(obj);
    } else {
        m_zoomCache.Clear();
        InvalidateAll();
    }
}

void CViewBoard::SetModified()
{
    m_modified = TRUE;
    if (stCONTENT_ITEM* item = m_page.Item())
        item->modified = 1;
}

CWndPointer* CViewBoard::EnsurePointerWindow()
{
    if (!m_pointer)
        m_pointer = new CWndPointer(this);
    return m_pointer;
}

void CViewBoard::RefreshPointerWindow()
{
    if (m_pointer && m_pointer->isVisible())
        m_pointer->update();
}

void CViewBoard::Redraw()
{
    m_modified = TRUE;
    m_zoomCache.Clear();
    InvalidateAll();
    if (ICanvasInputLink* input = InputLink())
        input->OnCanvasLayoutChanged();
}

ICanvasInputLink* CViewBoard::InputLink() const { return dynamic_cast<ICanvasInputLink*>(m_input.data()); }

// ---- text bar and geometry capture -------------------------------------------------

void CViewBoard::ShowTextBar(int showCommand)
{
    constexpr int kShow = 5;  // SW_SHOW
    if (!m_textBar && InstalledCanvasHooks().textBarFactory) {
        m_textBar = InstalledCanvasHooks().textBarFactory(*this);
        if (m_textBar) {
            m_textBar->hide();
            m_textBarShown = FALSE;
            PlaceTextBar();
        }
    }
    if (!m_textBar)
        return;
    m_textBar->setVisible(showCommand == kShow);
    m_textBarShown = showCommand == kShow ? TRUE : FALSE;
    if (m_textBarShown)
        m_textBar->raise();
}

void CViewBoard::PlaceTextBar()
{
    if (!m_textBar || !m_textBarShown)
        return;
    m_textBar->setGeometry(0, 0, viewport()->width(), m_textBar->height());
}

void CViewBoard::CaptureGeometryBoard(int mode)
{
    wchar_t buffer[260] = {};
    if (!GetGeometryBoard().GetCaptureFilePath(buffer) || !buffer[0] || !m_drawData)
        return;
    const std::wstring target = NewCaptureFilePath();
    if (target.empty())
        return;
    m_geometryCapturePath = target;
    const QString source = QString::fromWCharArray(buffer);
    const QString targetText = QString::fromStdWString(target);
    QFile::remove(targetText);
    // Pasted where the person clicks (mode 0): the figure, not the empty page around it.
    // The capture is read as a regular file alone: a FIFO at its name is no picture.
    const QImage picture = mode == 0 ? platform::ReadRegularImage(source) : QImage();
    const QImage figure = picture.isNull() ? QImage() : WithoutWhiteMargins(picture);
    if (figure.size() != picture.size()) {
        if (!figure.save(targetText, "JPEG", 100))
            return;
    } else if (!platform::CopyFilePrivate(platform::ToUtf8(std::wstring(buffer)), platform::ToUtf8(target), false)) {
        // The capture goes into the room folder as the person's alone (0600).
        return;
    }
    SetDrawType(m_drawData, DRAW_GEOMETRY_CAPTURE);
    if (InstalledCanvasHooks().geometryCaptureHandler)
        InstalledCanvasHooks().geometryCaptureHandler(mode);
}

bool CViewBoard::IsSingleBoardMode() const { return !m_container || m_container->IsSingleBoardMode(); }

void CViewBoard::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_initialised)
        m_lastScroll = ScrollPosition();
    if (m_nameWindow)
        m_nameWindow->setVisible(!IsSingleBoardMode());
    const Qt::ScrollBarPolicy policy = IsSingleBoardMode() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
    ApplyScrollSizes();
    PlaceTextBar();
}

void CViewBoard::UpdateListInput(bool shown) { SetListInput(shown && GetBoardSettings().authorityMode > 1); }

void CViewBoard::SetListInput(bool enabled)
{
    if (IContentsList* list = GetContentsList())
        list->SetListInput(enabled);
}

void CViewBoard::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    if (GetContentsList() && !m_viewer)
        m_contentsWidget->setVisible(IsSingleBoardMode());
    UpdateListInput(true);
    m_page.NotifyUndoStatus();
    if (ICanvasInputLink* input = InputLink())
        input->OnCanvasShown(true);
    if (GetBoardSettings().project == kProject3000)
        m_page.NotifyUndoStatus();
}

void CViewBoard::hideEvent(QHideEvent* event)
{
    QAbstractScrollArea::hideEvent(event);
    UpdateListInput(false);
    if (ICanvasInputLink* input = InputLink())
        input->OnCanvasShown(false);
    if (GetBoardSettings().project == kProject3000 && GetContentsList())
        m_contentsWidget->hide();
}
