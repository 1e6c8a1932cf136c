#include "slatehall/contents/web/DlgPageViewer.h"

#include <QComboBox>
#include <QMouseEvent>

#include "platform/ui/RectConvert.h"
#include "uikit/BoardSkinTables.h"
#include "uikit/ChildControl.h"
#include "uikit/DFVCtrl.h"
#include "uikit/Language.h"
#include "uikit/SkinTables.h"
#include "uikit/SplitterControl.h"

namespace {

constexpr int kWindowLayout = 4141;
constexpr UINT kTextMinimise = 290;
constexpr UINT kTextMaximise = 291;
constexpr UINT kTextRestore = 292;
constexpr UINT kTextClose = 286;
constexpr UINT kTextListMode = 1068;
constexpr UINT kTextCaption = 1069;
constexpr UINT kTextFitPage = 1070;  // then 1071 and 1072
constexpr UINT kTextThumbnailMode = 1073;
constexpr int kZoomCodes[] = {996, 997, 998};
constexpr int kStartZoomIndex = 7;  // "100%"
constexpr UINT CBN_SELCHANGE = 1;

constexpr int kTop = 70;
constexpr int kLeft = 5;
constexpr int kRightMargin = 5;
constexpr int kTitleBand = 33;
constexpr RECT kCaptionRect{22, 8, 600, 28};
// Where the list ends and the splitter starts before the first move.
constexpr int kSplitterStartX = 250;

PageViewerLink& Link()
{
    static PageViewerLink link;
    return link;
}

}  // namespace

void SetPageViewerLink(PageViewerLink link) { Link() = std::move(link); }

const PageViewerLink& GetPageViewerLink() { return Link(); }

CDlgPageViewer::CDlgPageViewer() : CCommonPopup(kTemplateId, nullptr) {}

CDlgPageViewer::~CDlgPageViewer() { DestroyWindow(); }

void CDlgPageViewer::ShowViewer()
{
    if (IsWindowCreated()) {
        showNormal();  // SW_RESTORE
        return;
    }
    Create();
}

QWidget* CDlgPageViewer::PageArea() const { return m_pageArea; }

void CDlgPageViewer::PreInitDialog()
{
    const SkinLayoutItem& window = GetSkinLayout(kWindowLayout);
    resize(window.cx, window.cy);
    m_captionText = LangText(kTextCaption);
    setWindowTitle(QString::fromStdWString(m_captionText));
    SetTitleTextColor(window.captionColour, window.captionColour2);

    m_pageArea = new QWidget;
    AttachChildControl(*m_pageArea, 0, RECT{kSplitterStartX + 7, kTop, window.cx - 7, window.cy - 7}, this,
                       kPageAreaId);

    m_zoomBox = new QComboBox;
    AttachChildControl(*m_zoomBox, WS_TABSTOP, RECT{kLeft, 42, 135, 66}, this, kZoomBoxId);
    QObject::connect(m_zoomBox, &QComboBox::currentIndexChanged, this,
                     [this] { NotifyParentCommand(m_zoomBox, CBN_SELCHANGE); });

    const QFont font = GetSkinFont(0).font.value_or(QFont());
    struct ButtonSpec {
        CGdipButtonStyle* button;
        int id;
        UINT text;
        DWORD style;
    };
    const ButtonSpec buttons[] = {
        {&m_minimiseButton, kMinimiseId, kTextMinimise, WS_CHILD | WS_VISIBLE | WS_DISABLED},
        {&m_maximiseButton, kMaximiseId, kTextMaximise, WS_CHILD | WS_VISIBLE},
        {&m_closeButton, kCloseId, 0, WS_CHILD | WS_VISIBLE},
        {&m_modeButton, kModeId, kTextListMode, WS_CHILD | WS_VISIBLE},
    };
    for (const ButtonSpec& entry : buttons) {
        const SkinLayoutItem& row = GetSkinLayout(entry.id);
        entry.button->Create(entry.text ? LangQString(entry.text) : QString(), entry.style, RECT{0, 0, row.cx, row.cy}, this,
                            static_cast<UINT>(entry.id));
        entry.button->SetImage(row.bitmap, row.frames);
        entry.button->SizeToImage();
    }
    m_closeButton.SetToolTipText(LangQString(kTextClose));
    m_modeButton.setFont(font);
    PlaceButtons();
    CCommonPopup::PreInitDialog();
}

BOOL CDlgPageViewer::OnInitDialog()
{
    CCommonPopup::OnInitDialog();
    const PageViewerLink& link = GetPageViewerLink();

    m_boardList = link.activeBoardList ? link.activeBoardList() : nullptr;

    m_frameHost = new CDFVCtrl(link.makeViewerTemplate, this);
    m_frameHost->setGeometry(0, 0, 0, 0);
    m_canvas = nullptr;
    CDFVFrameWnd* frame = nullptr;
    if (m_frameHost->CreateFromDlgItem(this)) {
        frame = m_frameHost->GetTemplate()->GetFrame();
        if (frame && frame->GetActiveView() && link.initViewerCanvas)
            m_canvas = link.initViewerCanvas(frame->GetActiveView());
    }

    IViewerContentsList* viewerList = m_canvas ? m_canvas->ContentsList() : nullptr;
    if (m_boardList && viewerList) {
        viewerList->CopyFromList(*m_boardList);
        m_boardList->SetMirrorList(viewerList);
    }
    if (frame)
        frame->show();

    {
        const QSignalBlocker quiet(m_zoomBox);
        for (UINT text = kTextFitPage; text < kTextFitPage + 3; ++text)
            m_zoomBox->addItem(LangQString(text));
        for (const char* percent : {"10%", "25%", "50%", "75%", "100%", "150%", "200%"})
            m_zoomBox->addItem(QString::fromLatin1(percent));
        m_zoomBox->setCurrentIndex(kStartZoomIndex);
    }

    m_splitter = new CSplitterControl;
    m_splitter->Create(RECT{kSplitterStartX, kTop, kSplitterStartX + 5, height() - kLeft}, this);
    const QPoint centre = m_splitter->mapToGlobal(m_splitter->rect().center());
    const int axis = m_splitter->Orientation() == SPS_VERTICAL ? centre.x() : centre.y();
    m_splitterMin = axis - 5000;
    m_splitterMax = axis + 5000;
    m_splitter->SetRange(m_splitterMin, m_splitterMax);

    LayOut();
    SetModeText();
    m_initialised = TRUE;
    return TRUE;
}

void CDlgPageViewer::OnOK() {}

void CDlgPageViewer::OnCancel() { DestroyWindow(); }

void CDlgPageViewer::OnDestroy()
{
    CCommonPopup::OnDestroy();
    m_initialised = FALSE;
    if (m_boardList)
        m_boardList->SetMirrorList(nullptr);
    // The frame host takes the viewer canvas and with it the viewer list (wherever it
    // sits); the rows' items stay with the board list.
    delete m_frameHost;
    m_frameHost = nullptr;
    m_canvas = nullptr;
    m_boardList = nullptr;
    delete m_splitter;
    m_splitter = nullptr;
    delete m_zoomBox;
    m_zoomBox = nullptr;
    delete m_pageArea;
    m_pageArea = nullptr;
    for (CGdipButtonStyle* button : {&m_minimiseButton, &m_maximiseButton, &m_closeButton, &m_modeButton})
        button->DestroyWindow();
}

QWidget* CDlgPageViewer::ViewerListWindow() const
{
    IViewerContentsList* list = m_canvas ? m_canvas->ContentsList() : nullptr;
    return list ? list->ListWindow() : nullptr;
}

void CDlgPageViewer::LayOut()
{
    if (!m_splitter || !m_pageArea)
        return;
    const int w = width();
    const int h = height();
    const QRect bar = m_splitter->geometry();
    m_splitter->setGeometry(bar.x(), kTop, bar.width(), h - 37);
    const int pageLeft = bar.x() + bar.width() + 2;
    m_pageArea->setGeometry(pageLeft, kTop, (w - kRightMargin - 2) - pageLeft, h - 77);
    if (QWidget* list = ViewerListWindow()) {
        if (list->parentWidget() != this) {
            list->setParent(this);
            list->show();
        }
        list->setGeometry(kLeft, kTop, bar.x() - kLeft, h - 77);
    }
}

void CDlgPageViewer::PlaceButtons()
{
    const RECT client{0, 0, width(), height()};
    for (CGdipButtonStyle* button : {&m_minimiseButton, &m_maximiseButton, &m_closeButton, &m_modeButton}) {
        if (!button->IsWindowCreated())
            continue;
        const SkinLayoutItem& row = GetSkinLayout(platform::GetDlgCtrlID(button));
        RECT place{};
        CalcAnchoredRect(client, row.Offsets(), place, row.Anchors());
        button->move(place.left, place.top);
    }
}

void CDlgPageViewer::ShowMaximiseState(bool maximised)
{
    if (!m_maximiseButton.IsWindowCreated())
        return;
    // The skin has one strip for both states: only the text tells them apart.
    const SkinLayoutItem& row = GetSkinLayout(kMaximiseId);
    m_maximiseButton.SetImage(row.bitmap, row.frames);
    m_maximiseButton.SetWindowText(LangQString(maximised ? kTextRestore : kTextMaximise));
}

void CDlgPageViewer::ToggleMaximised()
{
    if (isMaximized()) {
        showNormal();
        ShowMaximiseState(false);
    } else {
        showMaximized();
        ShowMaximiseState(true);
    }
    repaint();
}

LRESULT CDlgPageViewer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CCommonPopup::WindowProc(message, wParam, lParam);
    if (message == WM_SIZE) {
        m_rcCaption = kCaptionRect;
        if (m_initialised) {
            LayOut();
            ShowMaximiseState(isMaximized());
            PlaceButtons();
        }
    } else if (message == WM_NOTIFY && wParam == static_cast<WPARAM>(kSplitterId)) {
        const auto* notify = reinterpret_cast<const SPLITTER_NMHDR*>(lParam);
        if (notify && notify->hdr.code == SPLITTER_MOVED)
            OnSplitterMoved(notify->delta);
    }
    return result;
}

void CDlgPageViewer::OnSplitterMoved(int delta)
{
    CSplitterControl::ChangeWidth(ViewerListWindow(), delta, 1);
    CSplitterControl::ChangeWidth(m_pageArea, -delta, 2);
}

BOOL CDlgPageViewer::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case kMinimiseId: showMinimized(); return TRUE;
    case kMaximiseId: ToggleMaximised(); return TRUE;
    case kCloseId: DestroyWindow(); return TRUE;
    case kModeId:
        if (IViewerContentsList* list = m_canvas ? m_canvas->ContentsList() : nullptr)
            list->ShowThumbnails(-1);
        SetModeText();
        return TRUE;
    case kZoomBoxId:
        if (HIWORD(wParam) == CBN_SELCHANGE)
            OnZoomChanged(m_zoomBox ? m_zoomBox->currentIndex() : -1);
        return TRUE;
    default: return CCommonPopup::OnCommand(wParam, lParam);
    }
}

void CDlgPageViewer::OnZoomChanged(int index)
{
    if (index < 0 || !m_canvas)
        return;
    int zoom = 0;
    if (index < 3) {
        zoom = kZoomCodes[index];
    } else {
        QString text = m_zoomBox->itemText(index);
        text.remove(QLatin1Char('%'));
        zoom = text.trimmed().toInt();
    }
    m_canvas->DocControlCommand(kDocToolZoom, &zoom);
}

void CDlgPageViewer::SetModeText()
{
    IViewerContentsList* list = m_canvas ? m_canvas->ContentsList() : nullptr;
    const bool thumbnails = list && list->IsThumbnailMode();
    m_modeButton.SetWindowText(LangQString(thumbnails ? kTextThumbnailMode : kTextListMode));
}

void CDlgPageViewer::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && event->position().y() < kTitleBand) {
        ToggleMaximised();
        return;
    }
    CCommonPopup::mouseDoubleClickEvent(event);
}
