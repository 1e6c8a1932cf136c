#include "gearnook/CDevicePack.h"

#include <QAbstractSlider>
#include <QComboBox>
#include <QEvent>
#include <QPainter>

#include <cmath>
#include <cwctype>

#include "gearnook/CDeviceOlympiad.h"
#include "gearnook/CProgressSkin.h"
#include "gearnook/DeviceSettings.h"
#include "platform/Format.h"
#include "platform/SpecialFolders.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Window.h"
#include "uikit/Language.h"

using gearnook::CurrentSettings;

namespace {

constexpr UINT TBM_SETPOS = WM_USER + 5;
constexpr int kVolumeTop = 65535;
constexpr int kLevelStepMs = 10;
constexpr int kMeterBuffers = 5;
constexpr int kLargestAutoArea = 1280 * 720;
constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;
constexpr UINT kNoCameraText = 614;
constexpr UINT kNoSoundServerText = 1815;
constexpr std::wstring_view kBoardCameraPrefix = L"Decklink Video Capture";

EngineClass g_packClass{.id = 0};
EngineClass g_olympiadClass{.id = 1};

EngineClass& ClassById(int id)
{
    return id == g_olympiadClass.id ? g_olympiadClass : g_packClass;
}

QComboBox* Combo(HWND window)
{
    return qobject_cast<QComboBox*>(platform::FromHandle(window));
}

QAbstractSlider* Slider(HWND window)
{
    return qobject_cast<QAbstractSlider*>(platform::FromHandle(window));
}

void SetSlider(HWND window, int value)
{
    if (QAbstractSlider* slider = Slider(window))
        slider->setValue(value);
}

std::wstring ComboText(const QComboBox* box)
{
    std::wstring text = box->currentText().toStdWString();
    if (text.size() >= gearnook::kSettingNameChars)
        text.resize(gearnook::kSettingNameChars - 1);
    return text;
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::towlower(text[i]) != std::towlower(prefix[i]))
            return false;
    return true;
}

// Paints the engine's last camera frame over the whole preview window.
class PreviewPainter : public QObject {
public:
    explicit PreviewPainter(const QImage& frame) : m_frame(frame) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || event->type() != QEvent::Paint || m_frame.isNull())
            return false;
        QPainter painter(widget);
        painter.drawImage(widget->rect(), m_frame);
        return true;
    }

private:
    const QImage& m_frame;
};

}  // namespace

CDevicePack::CDevicePack(std::unique_ptr<IDeviceLists> lists) : CDevicePack(std::move(lists), g_packClass)
{
    g_packClass.videoCallback = &CDevicePack::VideoCallBack;
}

CDevicePack::CDevicePack(std::unique_ptr<IDeviceLists> lists, EngineClass& engineClass)
    : m_class(engineClass), m_lists(std::move(lists)), m_preview(std::make_unique<CMngrCamDX>()),
      m_frameSink(std::make_unique<QObject>())
{
    std::lock_guard lock(m_class.mutex);
    m_class.engine = this;
    m_class.camIdx = CurrentSettings().camIdx;
}

CDevicePack::~CDevicePack()
{
    {
        std::lock_guard lock(m_class.mutex);
        if (m_class.engine == this)
            m_class.engine = nullptr;
    }
    m_waveIn.reset();
    m_waveOut.reset();
    m_preview.reset();
}

BOOL CDevicePack::Initialize(HWND owner)
{
    m_hOwner = owner;
    if (!LoadWaveFile(platform::SpecialFolderW(platform::Folder::Program) + L"/files/sample.wav", m_sample))
        m_sample.m_data.clear();
    m_spkMixer.CreateNoticeWindow();
    m_spkMixer.SetChangeSink(&CDevicePack::OnSpeakerVolume, m_class.id);
    m_micMixer.CreateNoticeWindow();
    m_micMixer.SetChangeSink(&CDevicePack::OnMicVolume, m_class.id);
    m_waveIn = std::make_unique<CWaveIn>(this, this);
    m_waveOut = std::make_unique<CWaveOut>();
    m_waveOut->SetLoopSound(&m_sample.m_data);
    if (!m_preview)
        m_preview = std::make_unique<CMngrCamDX>();
    CMngrCamDX::SetModuleFrameCallback(m_class.videoCallback);
    return m_preview->Create(platform::FromHandle(owner));
}

void CDevicePack::Uninitialize()
{
    m_loopback = false;
    PlaySample(false);
    CheckInput(false, HWND(), static_cast<UINT>(-1));
    CheckOutput(false, -1);
    CheckVideo(false, -1);
    CheckOutputVolume(false, HWND(), -1);
    CheckInputVolume(false, HWND(), -1);
    m_spkMixer.DestroyNoticeWindow();
    m_micMixer.DestroyNoticeWindow();
    m_sample.m_data.clear();
    CMngrCamDX::SetModuleFrameCallback(nullptr);
    m_preview.reset();
    m_waveIn.reset();
    m_waveOut.reset();
}

void CDevicePack::Post(int code, LPARAM lParam)
{
    platform::PostMessage(m_hOwner, UM_DEVICE_ENGINE, static_cast<WPARAM>(code), lParam);
}

void CDevicePack::FillAudioList(bool input, HWND combo)
{
    QComboBox* box = Combo(combo);
    if (!box)
        return;
    gearnook::DeviceSettings& s = CurrentSettings();
    box->clear();
    const int count = input ? m_lists->InputCount() : m_lists->OutputCount();
    for (int pos = 0; pos < count; ++pos) {
        int id = -1;
        const wchar_t* name = input ? m_lists->InputCaps(pos, id) : m_lists->OutputCaps(pos, id);
        if (name)
            box->addItem(QString::fromWCharArray(name), id);
    }
    int& currentId = input ? s.micId : s.spkId;
    std::wstring& currentName = input ? s.micName : s.spkName;
    const int wanted = currentName.empty()
                           ? currentId
                           : (input ? m_lists->InputIndex(currentName.c_str()) : m_lists->OutputIndex(currentName.c_str()));
    int selected = wanted >= 0 ? box->findData(wanted) : -1;
    int chosen = wanted;
    if (selected < 0) {
        selected = box->count() > 0 ? 0 : -1;
        chosen = selected == 0 ? box->itemData(0).toInt() : -1;
    }
    box->setCurrentIndex(selected);
    // An empty list says why when no sound server answers.
    const QString noServer = count == 0 && !m_lists->SoundServerAnswers() ? LangQString(kNoSoundServerText) : QString();
    box->setPlaceholderText(noServer);
    box->setToolTip(noServer);
    currentName = chosen == -1 ? std::wstring() : ComboText(box);
    if (chosen != currentId)
        Post(input ? kMicChosen : kSpeakerChosen, chosen);
}

void CDevicePack::FillMicList(HWND combo)
{
    FillAudioList(true, combo);
}

void CDevicePack::FillSpeakerList(HWND combo)
{
    FillAudioList(false, combo);
}

BOOL CDevicePack::FillCameraList(HWND combo)
{
    QComboBox* box = Combo(combo);
    if (!box)
        return TRUE;
    gearnook::DeviceSettings& s = CurrentSettings();
    box->clear();
    const int count = m_lists->CameraCount();
    for (int pos = 0; pos < count; ++pos) {
        int camIdx = -1;
        const wchar_t* name = m_lists->CameraNameAt(pos, camIdx);
        if (name && !SkipsCamera(name))
            box->addItem(QString::fromWCharArray(name), camIdx);
    }
    box->addItem(LangQString(kNoCameraText), -1);
    const int wanted = s.camName.empty() ? s.camIdx : m_lists->CameraIndex(s.camName.c_str());
    int selected = wanted >= 0 ? box->findData(wanted) : -1;
    int chosen = wanted;
    if (selected < 0) {
        selected = 0;
        chosen = count >= 1 ? box->itemData(0).toInt() : -1;
    }
    box->setCurrentIndex(selected);
    s.camName = chosen == -1 ? std::wstring() : ComboText(box);
    if (chosen != s.camIdx)
        Post(kCameraChosen, chosen);
    return TRUE;
}

BOOL CDevicePack::SelectResolution(int camIdx)
{
    gearnook::DeviceSettings& s = CurrentSettings();
    int bestWidth = kDefaultWidth, bestHeight = kDefaultHeight, bestArea = kLargestAutoArea;
    const int count = m_lists->ResCount(camIdx);
    for (int n = 0; n < count; ++n) {
        int w = 0, h = 0;
        m_lists->Res(camIdx, n, w, h);
        if (w == s.width && h == s.height)
            return TRUE;
        if (w * h < bestArea) {
            bestArea = w * h;
            bestWidth = w;
            bestHeight = h;
        }
    }
    s.width = bestWidth;
    s.height = bestHeight;
    return TRUE;
}

BOOL CDevicePack::FillResolutionList(int camIdx, HWND combo)
{
    QComboBox* box = Combo(combo);
    if (!box)
        return TRUE;
    gearnook::DeviceSettings& s = CurrentSettings();
    box->clear();
    const auto area = [](int data) { return (data & 0xFFFF) * ((data >> 16) & 0xFFFF); };
    int selectedData = -1;
    int bestData = -1, bestArea = kLargestAutoArea;
    const int count = m_lists->ResCount(camIdx);
    for (int n = 0; n < count; ++n) {
        int w = 0, h = 0;
        m_lists->Res(camIdx, n, w, h);
        const int data = h * 65536 + w;
        int at = 0;
        while (at < box->count() && area(box->itemData(at).toInt()) <= w * h)
            ++at;
        box->insertItem(at, QString::fromStdWString(platform::FormatW(L"%d x %d", w, h)), data);
        if (w == s.width && h == s.height)
            selectedData = data;
        if (w * h < bestArea) {
            bestArea = w * h;
            bestData = data;
        }
    }
    if (selectedData < 0) {
        s.width = bestData >= 0 ? (bestData & 0xFFFF) : kDefaultWidth;
        s.height = bestData >= 0 ? (bestData >> 16) : kDefaultHeight;
        selectedData = s.height * 65536 + s.width;
    }
    box->setCurrentIndex(box->findData(selectedData));
    return TRUE;
}

void CDevicePack::SetPreviewWnd(HWND preview)
{
    m_previewWnd = preview;
    m_previewPainter.reset();
    m_previewWidget = platform::FromHandle(preview);
    if (m_previewWidget) {
        m_previewPainter = std::make_unique<PreviewPainter>(m_lastFrame);
        m_previewWidget->installEventFilter(m_previewPainter.get());
    }
}

void CDevicePack::SetSpeakerVolume(UINT volume)
{
    if (m_spkMixer.IsReady())
        m_spkMixer.SetVolume(volume);
}

void CDevicePack::SetMicVolume(UINT volume)
{
    if (m_micMixer.IsReady())
        m_micMixer.SetVolume(volume);
}

// One volume test: the slider follows the device's volume while the test runs.
BOOL CDevicePack::CheckVolume(bool start, HWND slider, HWND& attached, int devices, CPulseVolume& mixer,
                              const std::function<bool()>& open)
{
    if (attached)
        SetSlider(attached, 0);
    if (!start) {
        mixer.Close();
        return TRUE;
    }
    if (devices <= 0)
        return FALSE;
    attached = slider;
    if (QAbstractSlider* s = Slider(slider))
        s->setRange(0, kVolumeTop);
    if (!open() || !mixer.IsReady())
        return FALSE;
    SetSlider(slider, mixer.GetVolume());
    return TRUE;
}

BOOL CDevicePack::CheckOutputVolume(bool start, HWND slider, int spkId)
{
    return CheckVolume(start, slider, m_spkVolumeWnd, start ? m_lists->OutputCount() : 0, m_spkMixer,
                       [&] { return m_spkMixer.Open(spkId); });
}

BOOL CDevicePack::CheckInputVolume(bool start, HWND slider, int micId)
{
    return CheckVolume(start, slider, m_micVolumeWnd, start ? m_lists->InputCount() : 0, m_micMixer, [&] {
        int source = -1;
        return CVolumeWaveIn::FindMicrophoneSource(micId, source) && source >= 0 && m_micMixer.Open(micId, source);
    });
}

// The volume of the open speaker or microphone changed, here or in another program.
void CDevicePack::OnVolumeChange(int volume, int user, bool input)
{
    EngineClass& c = ClassById(user);
    std::lock_guard lock(c.mutex);
    if (!c.engine)
        return;
    (input ? CurrentSettings().micVolume : CurrentSettings().spkVolume) = volume;
    if (const HWND slider = input ? c.engine->m_micVolumeWnd : c.engine->m_spkVolumeWnd)
        SetSlider(slider, volume);
}

void CDevicePack::OnSpeakerVolume(int volume, int user)
{
    OnVolumeChange(volume, user, false);
}

void CDevicePack::OnMicVolume(int volume, int user)
{
    OnVolumeChange(volume, user, true);
}

void CDevicePack::CheckOutput(bool start, int spkId)
{
    if (!m_waveOut)
        return;
    if (!start) {
        if (WaveOutOpen())
            m_waveOut->Stop();
        return;
    }
    if (!WaveOutOpen() && !m_waveOut->Start(static_cast<UINT>(spkId)))
        CheckOutput(false, -1);
}

void CDevicePack::PlaySample(bool loop)
{
    if (WaveOutOpen())
        m_waveOut->PlaybackLoop(loop);
}

void CDevicePack::CheckInput(bool start, HWND levelBar, UINT device)
{
    if (const HWND level = HWND(m_levelWnd.load()))
        platform::SendMessage(level, PBM_SETPOS, 0, 0);
    {
        std::lock_guard lock(m_class.mutex);
        m_lastLevel = 0;
    }
    if (!m_waveIn)
        return;
    if (!start) {
        if (WaveInRunning())
            m_waveIn->Stop();
        return;
    }
    m_levelWnd = levelBar.Value();
    if (!WaveInRunning() && !m_waveIn->Start(device))
        CheckInput(false, HWND(), static_cast<UINT>(-1));
}

int CDevicePack::MeterLevel(int level)
{
    std::lock_guard lock(m_class.mutex);
    m_peakLevel = std::max(m_peakLevel, level < 2 ? 0 : level);
    if (++m_bufferCount < kMeterBuffers)
        return -1;
    int shown = -1;
    if (m_peakLevel != m_lastLevel) {
        // A rise shows larger than measured, so the bar answers a voice at once.
        const int rise = m_peakLevel > m_lastLevel
                             ? static_cast<int>(std::sin((m_peakLevel - m_lastLevel) * 1.57 / 100) * 100)
                             : 0;
        shown = std::min(100, m_peakLevel + rise);
        m_lastLevel = shown;
    }
    m_bufferCount = 0;
    m_peakLevel = 0;
    return shown;
}

void CDevicePack::OnWaveData(const BYTE* data, int bytes, int level)
{
    const HWND levelWnd(m_levelWnd.load());
    if (WaveInRunning() && levelWnd) {
        const int shown = MeterLevel(level);
        if (shown >= 0)
            platform::PostMessage(levelWnd, PSM_MOVETO, static_cast<WPARAM>(shown), kLevelStepMs);
    }
    if (m_loopback && WaveInRunning() && WaveOutOpen())
        m_waveOut->Play(data, bytes);
}

// The capture object never reports errors, and this library keeps no log.
void CDevicePack::error_handler(int) {}

void CDevicePack::OnChangeVideo(char)
{
    Post(kCameraListChanged, 0);
}

void CDevicePack::OnChangeInput(bool, char, bool, char)
{
    Post(kAudioListChanged, 0);
}

void CDevicePack::CheckVideo(bool start, int camIdx)
{
    if (!start) {
        if (m_preview && m_preview->IsPreviewRunning()) {
            m_preview->StopPreview();
            ++m_previewGeneration;
        }
        return;
    }
    if (camIdx == -1)
        return;
    {
        std::lock_guard lock(m_class.mutex);
        m_class.camIdx = camIdx;
    }
    if (m_preview && !m_preview->IsPreviewRunning())
        StartPreview();
}

void CDevicePack::StartPreview()
{
    const int camIdx = m_class.camIdx;
    const wchar_t* name = m_lists->CameraName(camIdx);
    if (name && !StartsWithNoCase(name, kBoardCameraPrefix)) {
        const gearnook::DeviceSettings& s = CurrentSettings();
        if (!m_preview->StartPreview(camIdx, s.width, s.height)) {
            m_preview->StopPreview();
            ++m_previewGeneration;
            // The owner shows the camera as failed instead of an empty picture.
            platform::SendMessage(m_hOwner, UM_DEVICE_ENGINE, kCameraStarted, 0);
            return;
        }
    }
    platform::SendMessage(m_hOwner, UM_DEVICE_ENGINE, kCameraStarted, 1);
}

void CDevicePack::VideoCallBack(BITMAPINFO* info, BYTE* bits)
{
    DeliverFrame(g_packClass, info, bits);
}

void CDevicePack::DeliverFrame(EngineClass& engineClass, BITMAPINFO* info, BYTE* bits)
{
    std::lock_guard lock(engineClass.mutex);
    CDevicePack* engine = engineClass.engine;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (!engine || !engine->m_previewWnd || h.biCompression != BI_RGB || h.biBitCount != 24 || h.biWidth <= 0 ||
        h.biHeight <= 0)
        return;
    // The frame is a bottom-up DIB: shown upright unless the settings turn it over.
    const QImage rows(bits, h.biWidth, h.biHeight, static_cast<qsizetype>(DibRowBytes(h.biWidth, 24)),
                      QImage::Format_BGR888);
    const QImage frame = CurrentSettings().flipVertical ? rows.copy() : rows.mirrored(false, true);
    const int generation = engine->m_previewGeneration;
    QMetaObject::invokeMethod(
        engine->m_frameSink.get(), [engine, frame, generation] { engine->ShowFrame(frame, generation); },
        Qt::QueuedConnection);
}

void CDevicePack::ShowFrame(const QImage& frame, int generation)
{
    if (generation != m_previewGeneration)
        return;
    m_lastFrame = frame;
    ++m_framesShown;
    if (m_previewWidget)
        m_previewWidget->update();
}

CDeviceOlympiad::CDeviceOlympiad(std::unique_ptr<IDeviceLists> lists) : CDevicePack(std::move(lists), g_olympiadClass)
{
    g_olympiadClass.videoCallback = &CDeviceOlympiad::VideoCallBack;
}

bool CDeviceOlympiad::SkipsCamera(const wchar_t* name) const
{
    return std::wstring_view(name) == L"e2eSoft VCam (WDM)";
}

void CDeviceOlympiad::VideoCallBack(BITMAPINFO* info, BYTE* bits)
{
    DeliverFrame(g_olympiadClass, info, bits);
}
