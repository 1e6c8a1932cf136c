#include "inkvale/record/Tapewright.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <array>
#include <thread>
#include <utility>
#include <vector>

#include "inkvale/record/AudioDeviceList.h"
#include "inkvale/record/KeptHandIns.h"
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/ShellHelpers.h"
#include "kits/scnlib/ScnLib.h"
#include "media/eyeglen/Eyeglen.h"
#include "media/stowkeep/Stowkeep.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"
#include "uikit/FileRoutines.h"
#include "uikit/Language.h"

const CClientConfig* CTapewright::s_config = nullptr;
std::wstring CTapewright::s_currentPath;
std::wstring CTapewright::s_lastPath;
bool CTapewright::s_lastFinished = true;
bool CTapewright::s_stopping = false;

namespace {

constexpr double kFrameRate = 25.0;
constexpr int kMaxQuality = 51;
constexpr int kQualityOutOfRange = 28;
constexpr const wchar_t* kRecordExtension = L"mp4";
constexpr const wchar_t* kFolderFailedText = L"녹화폴더 생성실패.";
constexpr UINT kListNotSavedText = 1801;
constexpr const wchar_t* kListNotSavedDefault = L"녹화 목록을 저장하지 못했습니다.";
constexpr UINT kFailedText = 1800;
constexpr const wchar_t* kFailedDefault =
    L"녹화 파일을 저장하지 못했습니다(디스크 공간 또는 장치를 확인해 주시기 바랍니다).\n녹화가 중단되기 전까지의 내용만 파일에 남아 있습니다.";
constexpr UINT kSoundLostText = 1803;
constexpr const wchar_t* kSoundLostDefault =
    L"녹화 중 %s부터 %d초 동안 소리가 녹음되지 않았습니다(소리 장치나 소리 서버가 소리를 보내지 않았습니다). 나머지 녹화는 저장되었습니다.";
constexpr UINT kDroppedText = 1804;
constexpr const wchar_t* kDroppedDefault = L"디스크가 녹화를 따라가지 못해 %s부터 소리 %d초, 화면 %d초가 빠졌습니다.";
constexpr UINT kDiskFullText = 1808;
constexpr const wchar_t* kDiskFullDefault =
    L"디스크가 가득 차서 %s부터 녹화가 저장되지 않았습니다(소리 %d초, 화면 %d초가 빠졌습니다). 디스크 공간을 확보한 뒤 다시 녹화해 주시기 바랍니다.";
constexpr UINT kMutedText = 1806;
constexpr const wchar_t* kMutedDefault = L"녹화 중 %s부터 %d초 동안 마이크가 소리를 보내지 않았습니다(마이크가 꺼져 있었습니다).";
constexpr UINT kMoreLostText = 1807;
constexpr const wchar_t* kMoreLostDefault = L"그 밖에 %d번 더 소리가 녹음되지 않았습니다(모두 %d초).";
// The stretches without sound told one by one; the rest are told together.
constexpr int kLostStretchesTold = 3;
constexpr UINT kUnfinishedText = 1805;
constexpr const wchar_t* kUnfinishedDefault =
    L"디스크가 응답하지 않아 녹화 파일을 마무리하지 못했습니다.\n파일에는 그때까지 기록된 내용만 남아 있습니다.";

// Overlay positions 1 to 9 in the kit's anchors and margins.
constexpr std::array<LogoPlacement, 9> kLogoPlacements{{
    {0, 20, 20}, {1, 0, 20}, {2, 20, 10}, {7, 10, 0}, {8, 0, 0}, {3, 0, 20}, {6, 20, 20}, {5, 0, 20}, {4, 20, 20},
}};

// Whole seconds, a part counted as one; a place in the recording as hh:mm:ss.
int Seconds(int ms) { return (ms + 999) / 1000; }
std::wstring When(int ms)
{
    const int at = std::max(0, ms) / 1000;
    return platform::FormatW(L"%02d:%02d:%02d", at / 3600, at / 60 % 60, at % 60);
}
// A text of the language files, or its fallback.
std::wstring Said(UINT id, const wchar_t* fallback)
{
    std::wstring line = fallback;
    LoadLangString(id, line);
    return line;
}

std::wstring AutomaticFileName()
{
    const platform::LocalTime now = platform::GetLocalTime();
    return platform::FormatW(L"record_%04d%02d%02d_%02d%02d%02d", now.year, now.month, now.day, now.hour, now.minute,
                             now.second);
}

// Automatic names: the option, a question to answer, or the site assignment mode.
bool NamesAutomatically(const CClientConfig& config)
{
    return config.m_nRecAutoSave != 0 || config.m_nQuestionNo > 0 || IsSiteLectureTask(config);
}

// Every stretch the kit answers by `stretch`, from index 0 on: where each begins and how
// long it is.
std::vector<std::pair<int, int>> KitStretches(BOOL (*stretch)(int index, int* atMs, int* lengthMs))
{
    std::vector<std::pair<int, int>> stretches;
    for (int at = 0, ms = 0; stretch(static_cast<int>(stretches.size()), &at, &ms);)
        stretches.emplace_back(at, ms);
    return stretches;
}

// Every stretch where it lies and as long as it was, in the words of `text`: the first
// few one by one, the rest together.
std::vector<std::wstring> StretchesText(const std::vector<std::pair<int, int>>& stretches, UINT text,
                                        const wchar_t* fallback)
{
    std::vector<std::wstring> lines;
    int moreMs = 0;
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        const auto [at, ms] = stretches[i];
        if (static_cast<int>(i) < kLostStretchesTold)
            lines.push_back(platform::FormatW(Said(text, fallback).c_str(), When(at).c_str(), Seconds(ms)));
        else
            moreMs += ms;
    }
    if (static_cast<int>(stretches.size()) > kLostStretchesTold)
        lines.push_back(platform::FormatW(Said(kMoreLostText, kMoreLostDefault).c_str(),
                                          static_cast<int>(stretches.size()) - kLostStretchesTold, Seconds(moreMs)));
    return lines;
}

}  // namespace

LogoPlacement LogoPlacementOf(int textPosition)
{
    if (textPosition < 1 || textPosition > static_cast<int>(kLogoPlacements.size()))
        return {};
    return kLogoPlacements[static_cast<std::size_t>(textPosition - 1)];
}

int KitVideoQuality(int storedQuality)
{
    const int quality = storedQuality < 0 || storedQuality > kMaxQuality ? kQualityOutOfRange : storedQuality;
    return kMaxQuality - quality;
}

void GetRecordBackImagePaths(int type, std::wstring& image, std::wstring& icon)
{
    const int number = type >= 1 && type <= 3 ? type + 1 : 1;
    const std::wstring folder = GetModuleFolder();
    image = platform::FormatW(L"%s/skins/record/back_image_%d.png", folder.c_str(), number);
    icon = platform::FormatW(L"%s/skins/record/back_icon_%d.png", folder.c_str(), number);
}

void CTapewright::Initialize(const CClientConfig& config)
{
    s_config = &config;
    ::ScnLib_Initialize();
    ::ScnLib_EnableGPUAcceleration(TRUE);
    CAudioDeviceList::m_This.EnumerateEndpoints(CAudioDeviceList::kRender);
    CAudioDeviceList::m_This.EnumerateEndpoints(CAudioDeviceList::kCapture);
}

void CTapewright::Uninitialize()
{
    ::ScnLib_Uninitialize();
    CAudioDeviceList::m_This.Clear();
    s_currentPath.clear();
    s_lastPath.clear();
    s_config = nullptr;
}

int CTapewright::IsRecording() { return !s_stopping && (::ScnLib_IsRecording() || ::ScnLib_IsPaused()) ? 1 : 0; }

BOOL CTapewright::ScnLib_StartRecording(HWND owner, int left, int top, int right, int bottom)
{
    // The last recording's file is still being finished.
    if (Stopping())
        return FALSE;
    if (::ScnLib_IsRecording() && !::ScnLib_IsPaused())
        return FALSE;
    if (::ScnLib_IsPaused()) {
        ::ScnLib_ResumeRecording();
        return FALSE;
    }
    if (!s_config || !MakeRecordFilePath(owner))
        return FALSE;
    ::ScnLib_SetCaptureRegion(left, top, right, bottom);
    ::ScnLib_SetVideoFrameRate(kFrameRate);
    ::ScnLib_SetVideoQuality(KitVideoQuality(s_config->m_nRecQualityMp4));
    platform::LogWriteln(FALSE, L"CTapewright::ScnLib_StartRecording() : quality : %d", ::ScnLib_GetVideoQuality());
    ::ScnLib_SelectAudioSourceDevice(0, GetMicrophoneIndex());
    ::ScnLib_RecordAudioSource(TRUE, FALSE);
    ::ScnLib_RecordAudioSource(FALSE, TRUE);
    ApplyLogoText();
    ::ScnLib_SetVideoPathW(s_currentPath.c_str());
    const BOOL result = ::ScnLib_StartRecording();
    platform::LogWriteln(FALSE, L"CTapewright::ScnLib_StartRecording() : result : %d", result);
    // The kit never writes over a file that is there (an earlier recording of the same
    // second, a clock set back): it took the next free name, and that file is the one
    // stopped, listed and handed in.
    if (result) {
        std::wstring written(static_cast<std::size_t>(std::max(0, ::ScnLib_GetVideoPathW(nullptr, 0))), L'\0');
        if (!written.empty() &&
            ::ScnLib_GetVideoPathW(written.data(), static_cast<int>(written.size()) + 1) ==
                static_cast<int>(written.size()))
            s_currentPath = written;
        platform::LogWriteln(FALSE, L"CTapewright::ScnLib_StartRecording() : file : %s", s_currentPath.c_str());
    }
    return result;
}

bool CTapewright::ScnLib_StopRecording()
{
    if (!IsRecording())
        return false;
    const BOOL finished = ::ScnLib_StopRecording();
    return File(finished, Plays(finished, s_currentPath), s_currentPath);
}

void CTapewright::StopRecordingBeside(std::function<void(bool filed)> done)
{
    if (!IsRecording()) {
        done(false);
        return;
    }
    // The kit's stop finishes the file, which a slow or stalled disk can make take
    // long: it runs on a thread of its own (the kit bounds it), and the window's thread
    // files the recording and hears of it once it has returned.
    // Stopping from here on, before the thread has reached the kit: a close asked now
    // waits for the file.
    s_stopping = true;
    QObject* window = QCoreApplication::instance();
    std::thread([window, path = s_currentPath, done = std::move(done)]() mutable {
        const BOOL finished = ::ScnLib_StopRecording();
        const bool plays = Plays(finished, path);
        QMetaObject::invokeMethod(
            window,
            [finished, plays, path, done = std::move(done)] {
                s_stopping = false;
                done(File(finished, plays, path));
            },
            Qt::QueuedConnection);
    }).detach();
}

bool CTapewright::Stopping() { return s_stopping || ::ScnLib_IsStopping() != FALSE; }

std::wstring CTapewright::LastStopLoss()
{
    int lostAtMs = -1, lostMs = 0, soundDroppedMs = 0, pictureDroppedMs = 0;
    BOOL unfinished = FALSE;
    if (!::ScnLib_GetLastRecordingLoss(&lostAtMs, &lostMs, &soundDroppedMs, &pictureDroppedMs, &unfinished))
        return {};
    int mutedAtMs = -1, mutedMs = 0, droppedAtMs = -1;
    ::ScnLib_GetLastRecordingGaps(&mutedAtMs, &mutedMs, &droppedAtMs);
    std::wstring text;
    const auto add = [&text](const std::wstring& line) { text += (text.empty() ? L"" : L"\n") + line; };
    if (unfinished)
        add(Said(kUnfinishedText, kUnfinishedDefault));
    std::vector<std::pair<int, int>> stretches = KitStretches(::ScnLib_GetLastRecordingLostStretch);
    if (stretches.empty() && lostAtMs >= 0 && lostMs > 0)
        stretches.emplace_back(lostAtMs, lostMs);
    for (const auto& [at, ms] : stretches)
        platform::LogWriteln(FALSE, L"CTapewright::LastStopLoss() : no sound from %d ms for %d ms", at, ms);
    for (const std::wstring& line : LostStretchesText(stretches))
        add(line);
    // Each time the microphone gave nothing, in its place.
    std::vector<std::pair<int, int>> muted = KitStretches(::ScnLib_GetLastRecordingMutedStretch);
    if (muted.empty() && mutedAtMs >= 0 && mutedMs > 0)
        muted.emplace_back(mutedAtMs, mutedMs);
    for (const auto& [at, ms] : muted)
        platform::LogWriteln(FALSE, L"CTapewright::LastStopLoss() : the microphone gave nothing from %d ms for %d ms",
                             at, ms);
    for (const std::wstring& line : MutedStretchesText(muted))
        add(line);
    // A full disk is named as such, with where the file ends and what never reached it;
    // a disk that only could not keep up lost what it dropped.
    const bool full = ::ScnLib_LastRecordingFilledTheDisk() != FALSE;
    if (soundDroppedMs > 0 || pictureDroppedMs > 0)
        add(platform::FormatW(full ? Said(kDiskFullText, kDiskFullDefault).c_str()
                                   : Said(kDroppedText, kDroppedDefault).c_str(),
                              When(droppedAtMs).c_str(), Seconds(soundDroppedMs), Seconds(pictureDroppedMs)));
    // A recording that failed part-way (a full disk) and lost nothing else said so.
    else if (full || (text.empty() && !s_lastFinished))
        add(Said(kFailedText, kFailedDefault));
    return text;
}

std::vector<std::pair<int, int>> CTapewright::LastStopLostStretches()
{
    return KitStretches(::ScnLib_GetLastRecordingMissingStretch);
}

std::vector<std::pair<int, int>> CTapewright::LostStretchesSoFar()
{
    return KitStretches(::ScnLib_GetRecordingLostStretch);
}

std::vector<std::wstring> CTapewright::LostStretchesText(const std::vector<std::pair<int, int>>& stretches)
{
    return StretchesText(stretches, kSoundLostText, kSoundLostDefault);
}

std::vector<std::wstring> CTapewright::MutedStretchesText(const std::vector<std::pair<int, int>>& stretches)
{
    return StretchesText(stretches, kMutedText, kMutedDefault);
}


bool CTapewright::Plays(BOOL finished, const std::wstring& path)
{
    return finished || !KeptRecordingIsEmpty(path);
}

bool CTapewright::File(BOOL finished, bool plays, const std::wstring& path)
{
    platform::LogWriteln(FALSE, L"CTapewright::ScnLib_StopRecording() : result : %d, plays : %d", finished, plays);
    s_lastFinished = finished != FALSE;
    // A recording that lacks part (its sound for a while, what the disk could not take,
    // the end of a file the stop could not finish) is listed and handed in like any
    // other while its file plays: the person is told what it lacks. Only a file with no
    // picture is listed nowhere and handed in nowhere.
    if (!plays)
        return false;
    s_lastPath = path;
    // The file itself is whole and is handed in; only its line in the media list is
    // missing, which the user is told, since the list would not show it after a restart.
    if (s_config && !Stowkeep_AddInfo(s_config->m_szUserId.c_str(), s_lastPath.c_str(), s_config->m_nRecResolution)) {
        std::wstring text = kListNotSavedDefault;
        LoadLangString(kListNotSavedText, text);
        platform::MessageBox(nullptr, text.c_str(), s_config->m_szCaption.c_str(), MB_ICONINFORMATION);
    }
    return true;
}

bool CTapewright::MakeRecordFilePath(HWND owner)
{
    const std::wstring name = AutomaticFileName();
    if (NamesAutomatically(*s_config)) {
        const std::wstring folder = s_config->m_szRecordPath.str();
        if (!CreateDirectoryChain(folder.c_str())) {
            platform::MessageBox(platform::FromHandle(owner), kFolderFailedText, L"", MB_ICONINFORMATION);
            return false;
        }
        s_currentPath = platform::FormatW(L"%s/%s.%s", folder.c_str(), name.c_str(), kRecordExtension);
        return true;
    }
    platform::ModalRequest request;
    request.kind = platform::ModalRequest::Kind::SaveFile;
    // The prompt opens in the recording folder of the settings (made when missing), as
    // the automatic names do; a folder that cannot be made leaves the plain name.
    const std::wstring folder = s_config->m_szRecordPath.str();
    const bool inFolder = !folder.empty() && CreateDirectoryChain(folder.c_str());
    request.fileName = inFolder ? folder + L"/" + name : name;
    request.filter = platform::FormatW(L"%s Files (*.%s)|*.%s||", kRecordExtension, kRecordExtension, kRecordExtension);
    // A name typed or taken without an extension gets the recording's own: players, the
    // media list and the upload's file prompt know the file by it.
    request.defaultExt = kRecordExtension;
    request.flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
    if (!platform::PromptFileName(platform::FromHandle(owner), request))
        return false;
    s_currentPath = request.fileName;
    return true;
}

int CTapewright::GetMicrophoneIndex()
{
    const int stored = s_config->m_nMicrophone;
    int deviceId = 0;
    const wchar_t* name = Eyeglen_GetInputDeviceCaps(stored, deviceId);
    if (!name)
        return stored;
    const int index = CAudioDeviceList::m_This.MikeNameToIndex(name);
    platform::LogWriteln(FALSE, L"CTapewright : CAudioDeviceList::m_This.MikeNameToIndex() : name : %s, nMicIdx : %d",
                         name, index);
    return index == -1 ? stored : index;
}

void CTapewright::ApplyLogoText()
{
    const int position = s_config->m_nRecTextPosition;
    if (position == 0)
        return;
    ::ScnLib_SetLogoTextW(s_config->m_szRecTextValue.c_str(), &s_config->m_lfRecTextFont,
                          static_cast<COLORREF>(s_config->m_nRecTextColor), TRUE);
    const LogoPlacement placement = LogoPlacementOf(position);
    ::ScnLib_SetLogoPosition(placement.anchor, placement.marginX, placement.marginY);
}

bool CTapewrightRecorder::IsRecording() const { return CTapewright::IsRecording() != 0; }

bool CTapewrightRecorder::IsPaused() const { return ::ScnLib_IsPaused() != 0; }

bool CTapewrightRecorder::Failed() const { return ::ScnLib_HasFailed() != 0; }
