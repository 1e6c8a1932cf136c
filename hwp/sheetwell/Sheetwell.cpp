#include "hwp/sheetwell/Sheetwell.h"

#include <QPointer>

#include "hwp/install/HwpInstall.h"
#include "hwp/sheetwell/CHwpCtrlDlg.h"
#include "hwp/sheetwell/SheetwellControl.h"
#include "platform/ui/RectConvert.h"

namespace {

// The one dialog of the process. A QPointer, so a dialog that its owner window took
// down with it is seen as gone rather than used.
QPointer<CHwpCtrlDlg> g_dialog;

constexpr const wchar_t* kToolBars[] = {
    L"TOOLBAR_MENU",  L"TOOLBAR_STANDARD",     L"TOOLBAR_FORMAT",        L"TOOLBAR_IMAGE",
    L"TOOLBAR_DRAW",  L"TOOLBAR_TABLE",        L"TOOLBAR_NUMBERBULLET",  L"TOOLBAR_HEADER_FOOTER",
    L"TOOLBAR_MASTERPAGE", L"TOOLBAR_NOTE",
};

}  // namespace

namespace {

// An HWP program counts only where the person sees its documents: with LibreOffice that
// cannot open windows at a display, an essay would be written into nothing, so the
// writing board takes its paper instead.
bool UsableHwp() { return hwp::IsHwpInstalled() && sheetwell::ControlShowsDocuments(); }

}  // namespace

int Sheetwell_IsInstalledHWP() { return UsableHwp() ? 1 : 0; }

int Sheetwell_Create(RECT, QWidget* parent)
{
    if (!UsableHwp() || g_dialog)
        return 0;
    g_dialog = new CHwpCtrlDlg(parent);
    g_dialog->CreateHwpControl();
    return 1;
}

void Sheetwell_Delete()
{
    delete g_dialog.data();
    g_dialog = nullptr;
}

int Sheetwell_Open(const wchar_t* path, int docType)
{
    if (!g_dialog)
        return 0;
    if (!g_dialog->OpenHwpDocument(path ? path : L"", docType))
        return 0;
    g_dialog->ShowDialog(true);
    return 1;
}

int Sheetwell_Save()
{
    if (!g_dialog || !g_dialog->m_opened)
        return 0;
    IHwpDocControl* control = g_dialog->Control();
    return control && control->Save(1) ? 1 : 0;
}

int Sheetwell_Close()
{
    if (!g_dialog || !g_dialog->m_opened)
        return 0;
    if (IHwpDocControl* control = g_dialog->Control())
        control->Clear(3);
    g_dialog->m_opened = 0;
    return 1;
}

void Sheetwell_ShowWindow(int show)
{
    if (!g_dialog)
        return;
    g_dialog->ShowDialog(show != 0 && g_dialog->m_opened);
}

void Sheetwell_MoveWindow(RECT rect)
{
    if (g_dialog)
        g_dialog->MoveDialog(platform::ToQRect(rect));
}

void Sheetwell_AddToolBar(int kind)
{
    if (!g_dialog || kind < 0 || kind >= static_cast<int>(std::size(kToolBars)))
        return;
    if (IHwpDocControl* control = g_dialog->Control())
        control->SetToolBar(-1, kToolBars[kind]);
}

int Sheetwell_IsOpened() { return g_dialog ? g_dialog->m_opened : 0; }

const wchar_t* Sheetwell_GetFilePath() { return g_dialog ? g_dialog->m_path.c_str() : nullptr; }

int Sheetwell_GetDocType() { return g_dialog ? g_dialog->m_docType : -1; }

int Sheetwell_ToImage(const wchar_t*) { return g_dialog ? 1 : 0; }
