#include "gearnook/CDeviceWizardDlg.h"

#include <QApplication>
#include <QBitmap>

#include <algorithm>

#include "gearnook/CDevicePack.h"
#include "gearnook/CheckData.h"
#include "gearnook/DeviceSettings.h"
#include "gearnook/DeviceTools.h"
#include "gearnook/PanelControls.h"
#include "gearnook/StepState.h"
#include "uikit/ChildControl.h"
#include "uikit/ForceForegroundWindow.h"

using namespace gearnook;

namespace {

constexpr UINT kDialogRecord = 4097;
constexpr UINT kWizardTitleText = 1501;
constexpr COLORREF kCaptionColour = RGB(47, 75, 125);
constexpr COLORREF kCaptionColour2 = RGB(113, 143, 202);
constexpr RECT kCaptionRect{24, 6, 350, 32};
constexpr int kCornerEllipse = 6;
constexpr int kStatusOpened = 0;
constexpr int kStatusClosed = 3;

// The wait cursor while a step or page button works.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

VarskDev_CheckData CheckData(int result)
{
    VarskDev_CheckData data;
    VarskDev_FillCheckData(data);
    data.result = result;
    return data;
}

}  // namespace

CDeviceWizardDlg::CDeviceWizardDlg(EngineSlot& slot, EngineMaker makeEngine, QWidget* owner)
    : CBaseDlg(IDD_DEVICE_WIZARD, owner), m_slot(slot), m_makeEngine(std::move(makeEngine))
{
    setWindowFlag(Qt::FramelessWindowHint);
}

void CDeviceWizardDlg::ApplyRoundedShape()
{
    // The window's shape: its rectangle one pixel larger, with 6 x 6 corners.
    QBitmap shape(width(), height());
    shape.fill(Qt::color0);
    QPainter painter(&shape);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(QRect(0, 0, width() + 1, height() + 1), kCornerEllipse / 2, kCornerEllipse / 2);
    painter.end();
    setMask(shape);
}

void CDeviceWizardDlg::PreInitDialog()
{
    const DeviceLayoutItem* dialog = GetDeviceLayout(kDialogRecord);
    resize(dialog->cx, dialog->cy);
    SetBackgroundBitmap(dialog->bitmap, dialog->colour);
    // Without its picture the window keeps the record's size rather than none.
    if (dialog->bitmap)
        FitToBackground();
    SetBackgroundMode(kModeCentre);
    SetTitleFont(SkinFontOf(kFontBold));
    SetTitleTextColor(kCaptionColour, kCaptionColour2);
    m_rcCaption = kCaptionRect;
    m_captionFormat = DT_LEFT;
    setWindowTitle(Text(kWizardTitleText));
    ApplyRoundedShape();

    m_slot = m_makeEngine();
    m_slot->Initialize(GetSafeHwnd());
    CreateStepState();
    m_frame.CreateButtons(this);
    m_frame.CreateTexts(this);
    CreatePanelControls();
    FillSpeakerList();
    FillMicList();
    FillCameraList();
}

BOOL CDeviceWizardDlg::OnInitDialog()
{
    CBaseDlg::OnInitDialog();
    stSTEP_STATE* state = StepState();
    state->hWnd = GetSafeHwnd();
    state->step = kStepStart;
    state->rcClient = RECT{0, 0, width(), height()};
    if (m_status) {
        VarskDev_CheckData data = CheckData(0);
        m_status->OnCheckStatus(kStatusOpened, &data);
    }
    CenterWindow();
    ForceForegroundWindow(this);
    return TRUE;
}

void CDeviceWizardDlg::Finish(int result)
{
    VarskDev_CheckData data = CheckData(result);
    if (m_status)
        m_status->OnCheckStatus(kStatusClosed, &data);
    if (m_modeless) {
        DestroyWindow();
        PostNcDestroy();
        return;
    }
    EndDialog(result);
}

void CDeviceWizardDlg::OnCancel() { Finish(IDCANCEL); }

bool CDeviceWizardDlg::ChangeDevice(const QComboBox& list, int& id, std::wstring& name,
                                    const std::function<void()>& stopOld)
{
    const int chosen = ChosenData(list);
    if (chosen == id)
        return false;
    stopOld();
    id = chosen;
    name = chosen == -1 ? std::wstring() : SettingName(list.currentText().toStdWString().c_str());
    return true;
}

bool CDeviceWizardDlg::StepIs(std::initializer_list<int> steps)
{
    const stSTEP_STATE* state = StepState();
    return state && std::find(steps.begin(), steps.end(), state->step) != steps.end();
}

void CDeviceWizardDlg::OnDestroy()
{
    CBaseDlg::OnDestroy();
    if (m_slot) {
        m_slot->Uninitialize();
        m_slot.reset();
    }
    m_frame.DestroyControls();
    DestroyPanelControls();
    DeleteStepState();
}

BOOL CDeviceWizardDlg::OnEraseBkgnd(QPainter& painter)
{
    CBaseDlg::OnEraseBkgnd(painter);
    if (StepState())
        PaintStepList(painter);
    return TRUE;
}

void CDeviceWizardDlg::Repaint() { RedrawWizard(); }

BOOL CDeviceWizardDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    switch (id) {
    case kIdCancel: Finish(IDCANCEL); return TRUE;
    case kIdFinish: Finish(IDOK); return TRUE;
    case kIdOption: CurrentSettings().checkOption = m_frame.IsOptionUnticked() != FALSE; return TRUE;
    case kIdSpeakerStep:
    case kIdMicStep:
    case kIdVideoStep: {
        WaitCursor wait;
        OnStepButton(id);
        return TRUE;
    }
    default: break;
    }
    if (code == BN_CLICKED) {
        WaitCursor wait;
        if (OnPageCommand(id, code))
            return TRUE;
    } else if (OnPageCommand(id, code)) {
        return TRUE;
    }
    return CBaseDlg::OnCommand(wParam, lParam);
}

LRESULT CDeviceWizardDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
        // The borderless window drags by any free spot, as by a caption.
        platform::PostMessage(GetSafeHwnd(), WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTCAPTION), lParam);
        break;
    case UM_DEVICE_ENGINE:
        OnEngineMessage(LOWORD(wParam), lParam);
        return 0;
    case WM_NOTIFY:
        if (const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            header && header->code == NM_RELEASEDCAPTURE)
            OnSliderReleased(static_cast<UINT>(header->idFrom));
        return 0;
    default:
        break;
    }
    return CBaseDlg::WindowProc(message, wParam, lParam);
}

void CDeviceWizardDlg::OnEngineMessage(int code, LPARAM lParam)
{
    switch (code) {
    case kCameraStarted:
        if (stSTEP_STATE* state = StepState())
            state->videoDone = lParam != 0 ? kPassed : kFailed;
        if (lParam == 0 && StepIs({kStepVideo}))
            ShowCameraFailed();
        Repaint();
        break;
    case kCameraListChanged: FillCameraList(); break;
    case kCameraChosen: SendListChanged(ListKind::Camera); break;
    case kAudioListChanged:
        FillSpeakerList();
        FillMicList();
        break;
    case kMicChosen: SendListChanged(ListKind::Mic); break;
    case kSpeakerChosen: SendListChanged(ListKind::Speaker); break;
    default: break;
    }
}

void CDeviceWizardDlg::SendListChanged(ListKind kind) { NotifyParentCommand(&ListOf(kind), CBN_SELCHANGE); }

void CDeviceWizardDlg::OpenSoundSettings()
{
    StartTool(SoundSettingsCommand(HostOsVersion(), ReadDeviceTools(DeviceToolsFile())), this);
}

void CDeviceWizardDlg::OpenCameraTool() { StartTool(CameraToolCommand(ReadDeviceTools(DeviceToolsFile())), this); }
