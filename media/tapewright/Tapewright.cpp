#include "media/tapewright/Tapewright.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <array>
#include <memory>
#include <mutex>
#include <string>

#include "media/tapewright/OverlayRules.h"
#include "media/tapewright/TapewrightEngine.h"
#include "platform/Module.h"
#include "platform/MulDiv.h"
#include "platform/TextCodec.h"
#include "platform/ui/RegularQFile.h"

namespace {

constexpr int kSlotCount = 18;
constexpr int kSlotShowText = 4;
constexpr int kSlotTextPosition = 5;
constexpr int kSlotTextColour = 6;
constexpr int kSlotShowIcon = 7;
constexpr std::size_t kFolderChars = 259;
constexpr const wchar_t* kAviVideoCodec = L"x264vfw - H.264/MPEG-4 AVC codec";
constexpr const wchar_t* kAviAudioCodec = L"PCM";
constexpr SIZE kDefaultMp4Size{1280, 720};

enum class State { Idle = 0, Recording = 1, Paused = 2, Stopped = 3 };
enum class Format { Avi = 0, Wmv = 1, Mp4 = 2 };

const std::array<const wchar_t*, 5> kWmvFormats = {L"320 x 240", L"640 x 480", L"800 x 600", L"1024 x 768",
                                                   L"1280 x 1024"};
const std::array<const wchar_t*, 15> kMp4Formats = {
    L"640x480 15FPS", L"640x480 25FPS", L"720x480 15FPS",  L"720x480 25FPS",  L"720x540 25FPS",
    L"720x576 15FPS", L"720x576 25FPS", L"746x438 25FPS",  L"770x460 25FPS",  L"800x600 25FPS",
    L"970x606 25FPS", L"1024x768 15FPS", L"1024x768 25FPS", L"1280x720 15FPS", L"1280x720 25FPS"};

// The frame composer's settings. No operation of the facade composes frames; the
// settings are kept for a host that reads them back.
struct RecordBuffer {
    std::mutex mutex;
    int textPosition = 0;
    COLORREF textColour = 0;
    LOGFONTW font{};
    std::wstring text;
    std::wstring backgroundName;
    QImage background;
};

struct Facade {
    std::string engineName = "VarskRecorder";
    std::unique_ptr<platform::Module> engine;
    int recordLib = 0;
    int format = 0;
    std::wstring wmvProfile;
    int channels = 0, audioBitrate = 0, sampleRate = 0, videoBitrate = 0;
    std::array<int, kSlotCount> slot{};
    LOGFONTW font{};
    std::wstring text;
    SIZE textExtent{};
    int pointSize = 0;
    std::wstring iconPath;
    int mp4Profile = 0, autoRecord = 0;
    std::wstring folder;
    State state = State::Idle;
    RecordBuffer buffer;
    std::wstring formatText;  // the last format string handed out
};

Facade& TheFacade()
{
    static Facade facade;
    return facade;
}

// Calls an engine export when the engine and the export are there. The export is called
// through a pointer of its own type: R is what it returns, Args exactly what it takes.
template <typename R = void, typename... Args>
void CallEngine(const char* name, Args... args)
{
    const Facade& f = TheFacade();
    if (!f.engine)
        return;
    if (auto fn = f.engine->ResolveAs<R (*)(Args...)>(name))
        fn(args...);
}

int StartEngine(const wchar_t* path, const RECT& area)
{
    const Facade& f = TheFacade();
    if (!f.engine)
        return 0;
    auto fn = f.engine->ResolveAs<int (*)(const wchar_t*, int, int, int, int)>("VARSKRECORDER_StartRecord");
    return fn ? fn(path, area.left, area.top, area.right, area.bottom) : 0;
}

void ApplyOverlayText(const RECT& area)
{
    const Facade& f = TheFacade();
    const POINT at = tapewright::PlaceOverlayText(area, f.textExtent, f.slot[kSlotTextPosition]);
    const std::u16string face(f.font.lfFaceName, std::char_traits<char16_t>::length(f.font.lfFaceName));
    const std::wstring faceName = platform::FromUtf16(face);
    CallEngine("VARSKRECORDER_SetOverlayText", static_cast<int>(at.x), static_cast<int>(at.y), f.text.c_str(),
               tapewright::OverlayFontStyle(f.font), faceName.c_str(), f.pointSize,
               static_cast<COLORREF>(f.slot[kSlotTextColour]));
}

int StartVarskRecorder(const RECT& area, const RECT* outputArea, int audioDevice, const wchar_t* path)
{
    Facade& f = TheFacade();
    if (!f.engine || f.format < 0 || f.format > static_cast<int>(Format::Mp4))
        return 0;
    CallEngine("VARSKRECORDER_AudioMixWithSpeaker", 0);
    CallEngine("VARSKRECORDER_SetAudioDevice", audioDevice);
    switch (static_cast<Format>(f.format)) {
    case Format::Avi:
        CallEngine("VARSKRECORDER_SetOutput_AVI", kAviVideoCodec, kAviAudioCodec);
        break;
    case Format::Wmv:
        CallEngine("VARSKRECORDER_SetOutput_WMV", f.wmvProfile.c_str());
        break;
    case Format::Mp4: {
        CallEngine("VARSKRECORDER_SetOutput_MP4", f.channels, f.audioBitrate, f.sampleRate, f.videoBitrate);
        const SIZE size = outputArea ? SIZE{outputArea->Width(), outputArea->Height()} : kDefaultMp4Size;
        CallEngine("VARSKRECORDER_SetOutputSize", static_cast<int>(size.cx), static_cast<int>(size.cy));
        break;
    }
    }
    if (f.slot[kSlotShowText])
        ApplyOverlayText(area);
    return StartEngine(path, area);
}

int Start(const RECT& area, const RECT* outputArea, int audioDevice, const wchar_t* path)
{
    Facade& f = TheFacade();
    // The second engine is used only where its marker file exists, which it never does
    // here: with that choice nothing starts.
    const int result = f.recordLib == 0 ? StartVarskRecorder(area, outputArea, audioDevice, path) : 0;
    if (result != 0)
        f.state = State::Recording;
    return result;
}

// Pause, resume and stop reach the engine only while a recording may be running.
void Forward(const char* name)
{
    const Facade& f = TheFacade();
    if (f.recordLib == 0 && f.format <= static_cast<int>(Format::Mp4) && f.state != State::Idle &&
        f.state != State::Stopped)
        CallEngine(name);
}

QFont FontOf(const LOGFONTW& font)
{
    const std::u16string face(font.lfFaceName, std::char_traits<char16_t>::length(font.lfFaceName));
    QFont q(QString::fromStdU16String(face));
    q.setPixelSize(font.lfHeight != 0 ? std::abs(font.lfHeight) : 16);
    q.setWeight(font.lfWeight >= FW_BOLD ? QFont::Bold : QFont::Normal);
    q.setItalic(font.lfItalic != 0);
    q.setUnderline(font.lfUnderline != 0);
    return q;
}

wchar_t* FormatString(const wchar_t* text)
{
    Facade& f = TheFacade();
    f.formatText = text;
    return f.formatText.data();
}

}  // namespace

namespace tapewright {
void SetEngineModuleName(const std::string& name) { TheFacade().engineName = name; }
}  // namespace tapewright

int Tapewright_Init(int recordLib, HWND)
{
    Facade& f = TheFacade();
    f.recordLib = recordLib;
    // The screen-recording components need no registration here.
    f.engine.reset();
    f.engine = platform::Module::Load(f.engineName);
    // The engine's answer to Init is not passed on: recording reports its own failures
    // when it starts.
    CallEngine<int>("VARSKRECORDER_Init");
    return 1;
}

void Tapewright_Release()
{
    Facade& f = TheFacade();
    CallEngine("VARSKRECORDER_Release");
    f.engine.reset();
}

int Tapewright_SetRecordLib(int recordLib)
{
    TheFacade().recordLib = recordLib;
    return 1;
}

void Tapewright_SetRecordFormat(int format) { TheFacade().format = format; }
void Tapewright_SetAutoRecord(int on) { TheFacade().autoRecord = on; }

void Tapewright_SetRecordFolder(const wchar_t* folder)
{
    std::wstring& stored = TheFacade().folder;
    stored = folder ? folder : L"";
    if (stored.size() > kFolderChars)
        stored.resize(kFolderChars);
}

void Tapewright_SetRecordCamera(int index, int value)
{
    if (index >= 0 && index < kSlotCount)
        TheFacade().slot[static_cast<std::size_t>(index)] = value;
}

int Tapewright_SetTextOption(int position, COLORREF colour, LOGFONTW font, const wchar_t* text)
{
    RecordBuffer& b = TheFacade().buffer;
    std::lock_guard lock(b.mutex);
    b.textPosition = position;
    b.textColour = colour;
    b.font = font;
    b.text = text ? text : L"";
    return 1;
}

void Tapewright_SetBackgroundImage(const wchar_t* name, const wchar_t* imagePath)
{
    RecordBuffer& b = TheFacade().buffer;
    std::lock_guard lock(b.mutex);
    b.backgroundName = name ? name : L"";
    // The picture the person chose: read as a regular file alone (a FIFO is none).
    b.background = imagePath ? platform::ReadRegularImage(QString::fromStdWString(imagePath)) : QImage();
}

int Tapewright_GetWMVFormatCount() { return static_cast<int>(kWmvFormats.size()); }

wchar_t* Tapewright_GetWMVFormatString(int index)
{
    const bool in = index >= 0 && index < static_cast<int>(kWmvFormats.size());
    return FormatString(in ? kWmvFormats[static_cast<std::size_t>(index)] : L"");
}

void Tapewright_SetWMVProfile(const wchar_t* profile) { TheFacade().wmvProfile = profile ? profile : L""; }
int Tapewright_GetMP4FormatCount() { return static_cast<int>(kMp4Formats.size()); }

wchar_t* Tapewright_GetMP4FormatString(int index)
{
    const bool in = index >= 0 && index < static_cast<int>(kMp4Formats.size());
    return FormatString(in ? kMp4Formats[static_cast<std::size_t>(index)] : L"");
}

void Tapewright_SetMP4Profile(int index) { TheFacade().mp4Profile = index; }
void Tapewright_SetAudioChannel(int value) { TheFacade().channels = value; }
void Tapewright_SetAudioBitrate(int value) { TheFacade().audioBitrate = value; }
void Tapewright_SetAudioSamplerate(int value) { TheFacade().sampleRate = value; }
void Tapewright_SetVideoBitrate(int value) { TheFacade().videoBitrate = value; }
void Tapewright_ShowS2VText(int show) { TheFacade().slot[kSlotShowText] = show; }

int Tapewright_SetS2VTextOption(int position, COLORREF colour, LOGFONTW font, const wchar_t* text)
{
    Facade& f = TheFacade();
    const std::wstring t = text ? text : L"";
    SIZE extent{};
    int dpi = 96;
    if (!t.empty() && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QFontMetrics metrics(FontOf(font));
        extent = SIZE{metrics.horizontalAdvance(QString::fromStdWString(t)), metrics.height()};
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            dpi = static_cast<int>(screen->logicalDotsPerInchY());
    }
    if (t.empty() || extent.cx == 0 || extent.cy == 0) {
        f.slot[kSlotShowText] = 0;
        return 0;
    }
    f.pointSize = platform::MulDiv(-font.lfHeight, 72, dpi);
    f.slot[kSlotTextPosition] = position;
    f.slot[kSlotTextColour] = static_cast<int>(colour);
    f.font = font;
    f.text = t;
    f.textExtent = extent;
    f.slot[kSlotShowText] = 1;
    return static_cast<int>(extent.cy);
}

void Tapewright_ShowS2VIconImage(int show) { TheFacade().slot[kSlotShowIcon] = show; }

void Tapewright_SetS2VIconImageOption(const wchar_t* imagePath)
{
    Facade& f = TheFacade();
    f.iconPath = imagePath ? imagePath : L"";
    f.slot[kSlotShowIcon] = f.iconPath.empty() ? 0 : 1;
}

int Tapewright_StartRecord(HWND, RECT area, int audioDevice, const wchar_t* path, CDC*)
{
    return Start(area, nullptr, audioDevice, path);
}

int Tapewright_StartRecord(HWND, RECT area, RECT outputArea, int audioDevice, const wchar_t* path, CDC*)
{
    return Start(area, &outputArea, audioDevice, path);
}

int Tapewright_PauseRecord()
{
    Forward("VARSKRECORDER_PauseRecord");
    TheFacade().state = State::Paused;
    return 0;
}

int Tapewright_ResumeRecord()
{
    Forward("VARSKRECORDER_ResumeRecord");
    TheFacade().state = State::Recording;
    return 0;
}

int Tapewright_StopRecord()
{
    // The engine answers whether its file was finished: a recording that failed
    // part-way (a full disk) is not reported as done.
    Facade& f = TheFacade();
    int finished = 1;
    if (f.recordLib == 0 && f.format <= static_cast<int>(Format::Mp4) && f.state != State::Idle &&
        f.state != State::Stopped && f.engine) {
        if (auto stop = f.engine->ResolveAs<int (*)()>("VARSKRECORDER_StopRecord"))
            finished = stop() != 0 ? 1 : 0;
    }
    f.state = State::Stopped;
    return finished;
}

int Tapewright_GetRecordState() { return static_cast<int>(TheFacade().state); }
