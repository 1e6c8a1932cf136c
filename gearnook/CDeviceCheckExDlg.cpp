#include "gearnook/CDeviceCheckExDlg.h"

CDeviceCheckExDlg::CDeviceCheckExDlg(VarskDev_CheckStatus* status, QWidget* owner, EngineMaker makeEngine)
    : CDeviceCheckDlg(std::move(makeEngine), owner)
{
    m_modeless = 1;
    SetStatus(status);
}

CDeviceCheckExDlg::~CDeviceCheckExDlg()
{
    // An owner that goes takes its wizard along: the window goes first, as when the wizard
    // closes (its engine and the wizard state with it), without a word to the status.
    if (IsWindowCreated())
        DestroyWindow();
    if (All().open == this)
        All().open = nullptr;
}

CDeviceCheckExDlg::Wizards& CDeviceCheckExDlg::All()
{
    static Wizards wizards;
    return wizards;
}

CDeviceCheckExDlg* CDeviceCheckExDlg::OpenWizard() { return All().open.data(); }

BOOL CDeviceCheckExDlg::CreateWizard()
{
    All().open = this;
    return Create();
}

void CDeviceCheckExDlg::PostNcDestroy()
{
    Wizards& wizards = All();
    if (wizards.open == this)
        wizards.open = nullptr;
    // The wizard ends from one of its own handlers: it is deleted once they have returned.
    std::erase_if(wizards.closing, [](const QPointer<CDeviceCheckExDlg>& wizard) { return wizard.isNull(); });
    wizards.closing.emplace_back(this);
    deleteLater();
}

void CDeviceCheckExDlg::DestroyWizards()
{
    Wizards& wizards = All();
    if (CDeviceCheckExDlg* open = wizards.open.data()) {
        open->DestroyWindow();
        open->PostNcDestroy();
    }
    for (QPointer<CDeviceCheckExDlg>& wizard : wizards.closing)
        delete wizard.data();
    wizards.closing.clear();
}
