#pragma once
// The device test engine of the device wizard: fills the device combo boxes from the
// device lists, ties the volume sliders to the devices' volumes, plays the sample
// sound in a loop, captures the microphone and shows its level, plays the microphone
// back through the speaker, and shows the camera picture.
//
// It answers the wizard dialog (the owner) with WM_USER+5 and a code in wParam:
// 0 camera start result (lParam 1; sent), 2 camera list changed, 3 the camera combo
// shows another camera than camIdx (lParam its capture index), 4 audio lists changed,
// 5 / 6 the microphone / speaker combo shows another device than micId / spkId
// (lParam its id); all but code 0 are posted.
//
// Each engine class keeps one engine pointer and camera index for the process; the
// audio and camera threads reach the engine only through that pointer, under its lock.
#include <QImage>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "gearnook/CMngrCamDX.h"
#include "gearnook/CVolumeOutMaster.h"
#include "gearnook/CVolumeWaveIn.h"
#include "gearnook/CWaveIn.h"
#include "gearnook/CWaveOut.h"
#include "gearnook/CodecLib.h"
#include "gearnook/IDeviceBase.h"
#include "gearnook/IDeviceLists.h"
#include "gearnook/WaveFile.h"
#include "media/eyeglen/Eyeglen.h"

class CDevicePack;

// The message the engine sends its owner, and its codes. kCameraStarted is sent, not
// posted: lParam 1 when the camera's picture runs (or none was needed), 0 when the
// camera could not be opened.
constexpr UINT UM_DEVICE_ENGINE = 0x0400 + 5;
enum DeviceEngineCode : int {
    kCameraStarted = 0,
    kCameraListChanged = 2,
    kCameraChosen = 3,
    kAudioListChanged = 4,
    kMicChosen = 5,
    kSpeakerChosen = 6,
};

// One set per engine class: the engine of the class and its camera index.
struct EngineClass {
    const int id;  // the volume sinks' user value
    std::mutex mutex;
    CDevicePack* engine = nullptr;
    int camIdx = 0;
    CMngrCamDX::FrameCallback videoCallback = nullptr;
};

class CDevicePack : public IDeviceBase, public CodecLib_transport, public CodecLib_error, public Device_Change {
public:
    explicit CDevicePack(std::unique_ptr<IDeviceLists> lists = MakeEyeglenLists());
    ~CDevicePack() override;
    CDevicePack(const CDevicePack&) = delete;
    CDevicePack& operator=(const CDevicePack&) = delete;

    BOOL Initialize(HWND owner) override;
    void Uninitialize() override;
    void FillMicList(HWND combo) override;
    void FillSpeakerList(HWND combo) override;
    BOOL FillCameraList(HWND combo) override;
    BOOL SelectResolution(int camIdx) override;
    BOOL FillResolutionList(int camIdx, HWND combo) override;
    void SetPreviewWnd(HWND preview) override;
    HWND GetPreviewWnd() override { return m_previewWnd; }
    void SetSpeakerVolume(UINT volume) override;
    BOOL CheckOutputVolume(bool start, HWND slider, int spkId) override;
    void SetMicVolume(UINT volume) override;
    BOOL CheckInputVolume(bool start, HWND slider, int micId) override;
    void SetLoopback(BOOL on) override { m_loopback = on != FALSE; }
    BOOL GetLoopback() override { return m_loopback ? TRUE : FALSE; }
    void CheckOutput(bool start, int spkId) override;
    void CheckInput(bool start, HWND levelBar, UINT device) override;
    void CheckVideo(bool start, int camIdx) override;
    void PlaySample(bool loop) override;
    HWND GetMicVolumeWnd() override { return m_micVolumeWnd; }
    HWND GetSpeakerVolumeWnd() override { return m_spkVolumeWnd; }

    void OnWaveData(const BYTE* data, int bytes, int level) override;
    void error_handler(int code) override;
    void OnChangeVideo(char kind) override;
    void OnChangeInput(bool inChanged, char inKind, bool outChanged, char outKind) override;

    // The level meter's rule, on the capture's data thread: the level to show after this
    // buffer, or -1 when nothing is to be shown.
    int MeterLevel(int level);
    // Camera frames shown in the preview window so far.
    int FramesShown() const { return m_framesShown; }
    const QImage& LastFrame() const { return m_lastFrame; }

protected:
    CDevicePack(std::unique_ptr<IDeviceLists> lists, EngineClass& engineClass);
    // The Olympiad engine leaves one camera out of its list.
    virtual bool SkipsCamera(const wchar_t*) const { return false; }
    // The frame of the camera thread, for the engine of `engineClass`.
    static void DeliverFrame(EngineClass& engineClass, BITMAPINFO* info, BYTE* bits);

private:
    static void VideoCallBack(BITMAPINFO* info, BYTE* bits);
    static void OnSpeakerVolume(int volume, int user);
    static void OnMicVolume(int volume, int user);
    static void OnVolumeChange(int volume, int user, bool input);
    BOOL CheckVolume(bool start, HWND slider, HWND& attached, int devices, CPulseVolume& mixer,
                     const std::function<bool()>& open);
    void FillAudioList(bool input, HWND combo);
    void Post(int code, LPARAM lParam);
    void ShowFrame(const QImage& frame, int generation);
    void StartPreview();
    bool WaveOutOpen() const { return m_waveOut && m_waveOut->IsRunning(); }
    bool WaveInRunning() const { return m_waveIn && m_waveIn->IsRunning(); }

    EngineClass& m_class;
    std::unique_ptr<IDeviceLists> m_lists;
    HWND m_hOwner;
    CRscWaveOut m_sample;
    std::unique_ptr<CWaveOut> m_waveOut;
    std::unique_ptr<CWaveIn> m_waveIn;
    std::atomic<std::int32_t> m_levelWnd{0};
    HWND m_micVolumeWnd;
    HWND m_spkVolumeWnd;
    std::atomic<bool> m_loopback{false};
    int m_lastLevel = 0;
    int m_peakLevel = 0;
    int m_bufferCount = 0;
    CVolumeWaveIn m_micMixer;
    CVolumeOutMaster m_spkMixer;
    std::unique_ptr<CMngrCamDX> m_preview;
    HWND m_previewWnd;
    // The UI thread's receiver of camera frames, and the painter of the preview window.
    std::unique_ptr<QObject> m_frameSink;
    std::unique_ptr<QObject> m_previewPainter;
    QPointer<QWidget> m_previewWidget;
    QImage m_lastFrame;
    // Frames carry the generation they were taken in; stopping a preview starts a new
    // one, so frames still on their way are dropped.
    std::atomic<int> m_previewGeneration{0};
    int m_framesShown = 0;
};
