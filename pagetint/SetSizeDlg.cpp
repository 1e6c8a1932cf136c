#include "pagetint/SetSizeDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "pagetint/PagetintTexts.h"
#include "uikit/ChildControl.h"

namespace {

constexpr UINT kDialogId = 21002;

}  // namespace

CSetSizeDlg::CSetSizeDlg(QWidget* parent) : CResizableDialogEx(kDialogId, parent)
{
    setWindowTitle(PagetintString(PagetintText::SizeDialogCaption));
}

void CSetSizeDlg::PreInitDialog()
{
    setFixedSize(230, 150);
    m_percentRadio = new QRadioButton;
    AttachChildButton(*m_percentRadio, PagetintString(PagetintText::Percentage), WS_TABSTOP, RECT{20, 15, 110, 35},
                      this, kPercentRadio);
    m_pixelRadio = new QRadioButton;
    AttachChildButton(*m_pixelRadio, PagetintString(PagetintText::Pixel), WS_TABSTOP, RECT{120, 15, 210, 35}, this,
                      kPixelRadio);
    m_percentRadio->setCheckable(true);
    m_pixelRadio->setCheckable(true);
    auto* widthLabel = new QLabel(PagetintString(PagetintText::Width));
    AttachChildControl(*widthLabel, 0, RECT{20, 48, 70, 70}, this, 0xFFFF);
    m_widthEdit = new QLineEdit;
    AttachChildControl(*m_widthEdit, WS_TABSTOP, RECT{75, 48, 210, 70}, this, kWidthEdit);
    auto* heightLabel = new QLabel(PagetintString(PagetintText::Height));
    AttachChildControl(*heightLabel, 0, RECT{20, 78, 70, 100}, this, 0xFFFF);
    m_heightEdit = new QLineEdit;
    AttachChildControl(*m_heightEdit, WS_TABSTOP, RECT{75, 78, 210, 100}, this, kHeightEdit);
    auto* ok = new QPushButton;
    AttachChildButton(*ok, PagetintString(PagetintText::Ok), WS_TABSTOP, RECT{50, 112, 125, 138}, this, IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton;
    AttachChildButton(*cancel, PagetintString(PagetintText::Cancel), WS_TABSTOP, RECT{135, 112, 210, 138}, this,
                      IDCANCEL);
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(m_percentRadio),
                                    static_cast<QAbstractButton*>(m_pixelRadio), static_cast<QAbstractButton*>(ok),
                                    static_cast<QAbstractButton*>(cancel)})
        QObject::connect(button, &QAbstractButton::clicked, this, [button] { NotifyParentCommand(button, BN_CLICKED); });
    CResizableDialogEx::PreInitDialog();
}

BOOL CSetSizeDlg::OnInitDialog()
{
    CResizableDialogEx::OnInitDialog();
    m_percentRadio->setChecked(true);
    m_showingPercent = true;
    m_widthEdit->setText(QString::number(m_percentWidth));
    m_heightEdit->setText(QString::number(m_percentHeight));
    CenterWindow();
    return TRUE;
}

int CSetSizeDlg::ReadNumber(const QLineEdit* edit) const
{
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

void CSetSizeDlg::SwitchUnit(bool toPercent)
{
    // A click on the unit already shown changes nothing: the other unit's numbers
    // must not be overwritten with these.
    if (toPercent == m_showingPercent)
        return;
    m_showingPercent = toPercent;
    int& keepWidth = toPercent ? m_pixelWidth : m_percentWidth;
    int& keepHeight = toPercent ? m_pixelHeight : m_percentHeight;
    keepWidth = ReadNumber(m_widthEdit);
    keepHeight = ReadNumber(m_heightEdit);
    m_widthEdit->setText(QString::number(toPercent ? m_percentWidth : m_pixelWidth));
    m_heightEdit->setText(QString::number(toPercent ? m_percentHeight : m_pixelHeight));
}

BOOL CSetSizeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case kPercentRadio: SwitchUnit(true); return TRUE;
    case kPixelRadio: SwitchUnit(false); return TRUE;
    default: return CResizableDialogEx::OnCommand(wParam, lParam);
    }
}

void CSetSizeDlg::OnOK()
{
    const int width = ReadNumber(m_widthEdit);
    const int height = ReadNumber(m_heightEdit);
    if (width <= 0 || height <= 0)
        return;
    m_width = width;
    m_height = height;
    m_mode = m_percentRadio->isChecked() ? 0 : 1;
    EndDialog(IDOK);
}
