#include "uploaders/sendwell/WaitDlg.h"

#include <QLabel>
#include <QPainter>

#include "platform/ui/Window.h"

namespace {

const QColor kBackground(235, 246, 250);

}  // namespace

CWaitDlg::CWaitDlg(std::wstring caption, QWidget* owner)
    : CPlainDialog(IDD, nullptr), m_sCaption(std::move(caption)), m_owner(owner)
{
}

void CWaitDlg::PreInitDialog()
{
    resize(300, 80);
    setWindowTitle(QString::fromStdWString(m_sCaption));
    auto* text = new QLabel(QStringLiteral("데이터 수정 중입니다. 잠시만 기다려 주세요..."), this);
    text->setAlignment(Qt::AlignCenter);
    text->setGeometry(10, 10, 280, 60);
    platform::SetDlgCtrlID(text, kTextId);
    CPlainDialog::PreInitDialog();
}

BOOL CWaitDlg::OnInitDialog()
{
    CPlainDialog::OnInitDialog();
    if (m_owner)
        move(m_owner->geometry().center() - rect().center());
    return TRUE;
}

BOOL CWaitDlg::OnEraseBkgnd(QPainter& painter)
{
    painter.fillRect(rect(), kBackground);
    return TRUE;
}
