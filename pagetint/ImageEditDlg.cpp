#include "pagetint/ImageEditDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>

#include <filesystem>
#include <system_error>

#include "pagetint/ImageViewer.h"
#include "pagetint/ImageTempPath.h"
#include "pagetint/PagetintModule.h"
#include "pagetint/PagetintTexts.h"
#include "pagetint/SetSizeDlg.h"
#include "platform/FileOps.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "uikit/ChildControl.h"
#include "uikit/DFVCtrl.h"
#include "uikit/Language.h"

namespace {

constexpr UINT CBN_SELCHANGE = 1;
constexpr int kFirstZoomText = 225;  // texts 225-227: whole picture, width, height
constexpr int kStartZoomIndex = 7;   // "100%"
constexpr int kBottomBand = 40;
constexpr int kControlsFromBottom = 30;

std::filesystem::path FsPath(const std::wstring& path) { return std::filesystem::path(platform::ToUtf8(path)); }

}  // namespace

CImageEditDlg::CImageEditDlg(const std::wstring& sourcePath, QWidget* parent)
    : CResizableDialogEx(kDialogId, parent), m_sourcePath(sourcePath), m_workingPath(sourcePath)
{
    setWindowTitle(PagetintString(PagetintText::EditDialogCaption));
}

CImageEditDlg::~CImageEditDlg()
{
    if (m_filtering)
        qApp->removeEventFilter(this);
}

void CImageEditDlg::PreInitDialog()
{
    resize(640, 480);
    m_zoomList = new QComboBox;
    AttachChildControl(*m_zoomList, WS_TABSTOP, RECT{10, 450, 100, 474}, this, kZoomList);
    struct ButtonSpec {
        QPushButton** button;
        PagetintText text;
        UINT id;
        int x;
    };
    const ButtonSpec buttons[] = {
        {&m_editButton, PagetintText::Editing, kEditButton, 110},
        {&m_undoButton, PagetintText::Undo, kUndoButton, 200},
        {&m_redoButton, PagetintText::Redo, kRedoButton, 280},
        {&m_okButton, PagetintText::Ok, IDOK, 480},
        {&m_cancelButton, PagetintText::Cancel, IDCANCEL, 560},
    };
    for (const ButtonSpec& entry : buttons) {
        auto* button = new QPushButton;
        AttachChildButton(*button, PagetintString(entry.text), WS_TABSTOP, RECT{entry.x, 450, entry.x + 72, 474}, this,
                          entry.id);
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, this, [button] { NotifyParentCommand(button, BN_CLICKED); });
        *entry.button = button;
    }
    QObject::connect(m_zoomList, &QComboBox::currentIndexChanged, this,
                     [this] { NotifyParentCommand(m_zoomList, CBN_SELCHANGE); });
    CResizableDialogEx::PreInitDialog();
}

BOOL CImageEditDlg::OnInitDialog()
{
    CResizableDialogEx::OnInitDialog();

    m_viewHost = new CDFVCtrl(
        [] { return CDFVDocTemplate::Make<CDocumentEx, CDFVFrameWnd, CImageViewer>(kDocTemplateId); }, this);
    platform::SetDlgCtrlID(m_viewHost, static_cast<int>(kViewHost));
    m_viewHost->setGeometry(0, 0, 0, 0);
    if (m_viewHost->CreateInWindow(this)) {
        if (CDFVFrameWnd* frame = m_viewHost->GetTemplate()->GetFrame())
            m_view = dynamic_cast<CImageViewer*>(frame->GetActiveView());
    }

    {
        const QSignalBlocker quiet(m_zoomList);
        for (int text = kFirstZoomText; text < kFirstZoomText + 3; ++text)
            m_zoomList->addItem(LangQString(static_cast<UINT>(text)));
        for (const char* percent : {"10%", "25%", "50%", "75%", "100%", "150%", "200%"})
            m_zoomList->addItem(QString::fromLatin1(percent));
        m_zoomList->setCurrentIndex(kStartZoomIndex);
    }

    // The first copy of the source: the picture of the run's first entry, and the name
    // of the result file. When the source cannot be copied no file is left under it.
    const std::wstring copy = MakeImageTempPath(GetImageTempFolder());
    if (!copy.empty()) {
        // The source is whatever the person named: only a regular file is copied, and a
        // FIFO at its name is refused at once.
        if (!platform::CopyFilePrivate(platform::ToUtf8(m_sourcePath), platform::ToUtf8(copy), true)) {
            std::error_code ec;
            std::filesystem::remove(FsPath(copy), ec);
        }
    }
    m_workingPath = copy;

    if (m_view)
        ShowResult(ImageHistory().AddHistoryImage(m_workingPath, m_view));

    m_placedWithFrame = false;
    PlaceOverScreen();

    qApp->installEventFilter(this);
    m_filtering = true;
    if (m_view)
        QMetaObject::invokeMethod(m_view, [view = m_view] { view->setFocus(); }, Qt::QueuedConnection);
    return TRUE;
}

void CImageEditDlg::PlaceOverScreen()
{
    QSize screen(1024, 768);
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        screen = primary->size();
    // The window with its frame covers the screen less 20 pixels at the bottom; the
    // frame's size is known once the window exists.
    const QSize frame = frameGeometry().size() - size();
    move(0, 0);
    resize(screen.width() - frame.width(), screen.height() - 20 - frame.height());
}

void CImageEditDlg::showEvent(QShowEvent* event)
{
    CResizableDialogEx::showEvent(event);
    if (!m_placedWithFrame) {
        m_placedWithFrame = true;
        PlaceOverScreen();
    }
}

void CImageEditDlg::OnDestroy()
{
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    CResizableDialogEx::OnDestroy();
    delete m_viewHost;
    m_viewHost = nullptr;
    m_view = nullptr;
}

LRESULT CImageEditDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE)
        Layout(LOWORD(static_cast<std::uintptr_t>(lParam)), HIWORD(static_cast<std::uintptr_t>(lParam)));
    return CResizableDialogEx::WindowProc(message, wParam, lParam);
}

void CImageEditDlg::Layout(int cx, int cy)
{
    if (m_viewHost)
        m_viewHost->setGeometry(0, 0, cx, std::max(0, cy - kBottomBand));
    const int y = cy - kControlsFromBottom;
    if (m_zoomList)
        m_zoomList->move(10, y);
    const std::pair<QPushButton*, int> places[] = {
        {m_editButton, 110}, {m_undoButton, 200}, {m_redoButton, 280}, {m_okButton, cx - 160}, {m_cancelButton, cx - 80},
    };
    for (const auto& [button, x] : places)
        if (button)
            button->move(x, y);
}

void CImageEditDlg::ShowResult(const QImage* image)
{
    if (m_view)
        m_view->ShowImage(image);
}

QMenu* CImageEditDlg::MakeEditMenu(QWidget* parent)
{
    auto* menu = new QMenu(PagetintString(PagetintText::EditMenu), parent);
    const std::pair<PagetintText, UINT> items[] = {
        {PagetintText::MenuCrop, kCmdCrop},
        {PagetintText::MenuRotateClockwise, kCmdRotateClockwise},
        {PagetintText::MenuRotateCounterClockwise, kCmdRotateCounterClockwise},
        {PagetintText::MenuRotate180, kCmdRotate180},
        {PagetintText::MenuFlipVertically, kCmdFlipVertically},
        {PagetintText::MenuFlipHorizontally, kCmdFlipHorizontally},
        {PagetintText::MenuResize, kCmdResize},
    };
    for (const auto& [text, id] : items) {
        menu->addAction(PagetintString(text))->setData(id);
        if (id == kCmdCrop || id == kCmdFlipHorizontally)
            menu->addSeparator();
    }
    return menu;
}

void CImageEditDlg::ShowEditMenu()
{
    QMenu* menu = MakeEditMenu(this);
    const QAction* chosen = platform::RunMenu(*menu, QCursor::pos());
    const UINT id = chosen ? chosen->data().toUInt() : 0;
    delete menu;
    if (id != 0)
        platform::SendMessage(GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

void CImageEditDlg::Turn(int code)
{
    if (!m_view)
        return;
    ShowResult(ImageHistory().RotateFlipCurrentImage(m_view, code));
}

void CImageEditDlg::Crop()
{
    if (!m_view)
        return;
    const RECT s = m_view->GetSelection();
    if (s.right - s.left <= 0 || s.bottom - s.top <= 0)
        return;
    if (const QImage* image = ImageHistory().CropCurrentImage(m_view, s.left, s.top, s.right, s.bottom))
        ShowResult(image);
}

void CImageEditDlg::Resize()
{
    if (!m_view || !m_view->GetImage())
        return;
    CSetSizeDlg size(this);
    size.m_mode = 0;
    size.m_width = 100;
    size.m_height = 100;
    size.m_percentWidth = 100;
    size.m_percentHeight = 100;
    size.m_pixelWidth = m_view->GetImage()->width();
    size.m_pixelHeight = m_view->GetImage()->height();
    if (size.DoModal() != IDOK || !m_view)
        return;
    if (const QImage* image = ImageHistory().ResizeCurrentImage(m_view, size.m_mode, size.m_width, size.m_height))
        ShowResult(image);
}

BOOL CImageEditDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == kZoomList) {
        if (code == CBN_SELCHANGE && m_view) {
            const int index = m_zoomList->currentIndex();
            const int count = static_cast<int>(std::size(kZoomCodes));
            m_view->SetZoom(index >= 0 && index < count ? kZoomCodes[index] : kZoomFitWhole);
        }
        return TRUE;
    }
    switch (id) {
    case kEditButton: ShowEditMenu(); return TRUE;
    case kUndoButton:
        if (m_view)
            if (const QImage* image = ImageHistory().UndoImageEdit())
                ShowResult(image);
        return TRUE;
    case kRedoButton:
        if (m_view)
            if (const QImage* image = ImageHistory().RedoImageEdit())
                ShowResult(image);
        return TRUE;
    case kCmdRotateClockwise:
    case kCmdRotateCounterClockwise:
    case kCmdRotate180:
    case kCmdFlipVertically:
    case kCmdFlipHorizontally:
        Turn(static_cast<int>(id - kCmdRotateClockwise));
        return TRUE;
    case kCmdCrop: Crop(); return TRUE;
    case kCmdResize: Resize(); return TRUE;
    default: return CResizableDialogEx::OnCommand(wParam, lParam);
    }
}

void CImageEditDlg::OnOK()
{
    if (ImageHistory().WriteResultFile(m_workingPath, m_resultPath))
        EndDialog(IDOK);
}

UINT CImageEditDlg::AltKeyCommand(int key)
{
    switch (key) {
    case Qt::Key_C: return kCmdCrop;
    case Qt::Key_R: return kCmdRotateClockwise;
    case Qt::Key_L: return kCmdRotateCounterClockwise;
    case Qt::Key_T: return kCmdRotate180;
    case Qt::Key_V: return kCmdFlipVertically;
    case Qt::Key_H: return kCmdFlipHorizontally;
    case Qt::Key_Z: return kUndoButton;
    case Qt::Key_Y: return kRedoButton;
    default: return 0;
    }
}

bool CImageEditDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Every key pressed in the editor's windows passes here first. Alt + a command key
    // runs its command, then the key goes on to its window as usual. Qt offers a key
    // that a window leaves unused to each parent in turn, and each offer passes here
    // again: the command runs at the first offer only (a key press is always followed
    // by its release before the next press).
    if (event->type() == QEvent::KeyRelease) {
        m_altKeyHandled = nullptr;
    } else if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
               static_cast<QWidget*>(watched)->window() == this && event != m_altKeyHandled) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & Qt::AltModifier) {
            if (const UINT command = AltKeyCommand(key->key())) {
                m_altKeyHandled = event;
                OnCommand(MAKEWPARAM(command, 0), 0);
            }
        }
    }
    return CResizableDialogEx::eventFilter(watched, event);
}
