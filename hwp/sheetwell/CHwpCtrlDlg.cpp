#include "hwp/sheetwell/CHwpCtrlDlg.h"

#include <QResizeEvent>

#include "hwp/sheetwell/SheetwellControl.h"

namespace {

// The control may check every file path with us; none is refused.
int FilePathCheckProc(const wchar_t*, int, int, int) { return 1; }

// 364 by 207 dialog units in the dialog font.
constexpr int kDialogWidth = 546;
constexpr int kDialogHeight = 336;

}  // namespace

CHwpCtrlDlg::CHwpCtrlDlg(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    resize(kDialogWidth, kDialogHeight);
}

CHwpCtrlDlg::~CHwpCtrlDlg()
{
    // The control's window goes before the dialog's.
    m_control.reset();
}

void CHwpCtrlDlg::CreateHwpControl()
{
    if (m_created)
        return;
    auto control = sheetwell::MakeControl();
    if (control && control->Create(this, QStringLiteral("HWP"))) {
        m_control = std::move(control);
        m_created = true;
        if (QWidget* window = m_control->Window())
            window->setGeometry(0, 0, width(), height());
        m_control->RegisterFilePathCheck(L"FilePathCheckProc", FilePathCheckProc);
        if (QWidget* window = m_control->Window())
            window->show();
        m_control->ShowToolBar(1);
    }
    ShowDialog(false);
}

int CHwpCtrlDlg::OpenHwpDocument(const std::wstring& path, int docType)
{
    m_docType = docType;
    m_path = path;
    IHwpDocControl* control = Control();
    m_opened = control && control->Open(path, L"", L"") ? 1 : 0;
    return m_opened;
}

void CHwpCtrlDlg::ShowDialog(bool show)
{
    setVisible(show);
    if (IHwpDocControl* control = Control())
        control->HostVisible(show);
}

void CHwpCtrlDlg::MoveDialog(const QRect& screen)
{
    setGeometry(screen);
    update();
    if (IHwpDocControl* control = Control())
        control->HostMoved(screen);
}

void CHwpCtrlDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (IHwpDocControl* control = Control())
        if (QWidget* window = control->Window())
            window->setGeometry(0, 0, event->size().width(), event->size().height());
}
