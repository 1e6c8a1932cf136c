#pragma once
// The lecture recorder of the main program: the board area with the chosen microphone
// into an MP4 file, through the screen-recorder kit (kits/scnlib). It keeps no state
// of its own beyond two paths: every question about recording goes to the kit. Set up
// once with Initialize (the settings record stays the program's), released with
// Uninitialize. UI thread only.
//
// Start: a paused recording only resumes (FALSE); otherwise the output path (an
// automatic "record_<yyyymmdd>_<hhmmss>.mp4" in the record folder, or the Save
// prompt), the area, 25 frames a second, the quality (51 minus "record.quality_mp4",
// 28 for a value outside 0 to 51), the microphone, the overlay text and the path go
// to the kit, which starts. Stop files a finished recording in the media list (Stowkeep).
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "inkvale/shell/RecorderControl.h"
#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"

struct CClientConfig;

// The logo placement of an overlay position 1 to 9 ("record.text_position"): the kit's
// anchor code and the two margins; any other position gives (0, 0, 0).
struct LogoPlacement {
    int anchor = 0;
    int marginX = 0;
    int marginY = 0;
    friend bool operator==(const LogoPlacement&, const LogoPlacement&) = default;
};
LogoPlacement LogoPlacementOf(int textPosition);

// The kit's quality for a stored "record.quality_mp4".
int KitVideoQuality(int storedQuality);

// The back image and its icon of "record.backimagetype" under the program's folder.
void GetRecordBackImagePaths(int type, std::wstring& image, std::wstring& icon);

class CTapewright {
public:
    CTapewright() = delete;

    // The kit (GPU acceleration asked for) and both endpoint lists, render first.
    static void Initialize(const CClientConfig& config);
    // Stops a running recording and releases the kit and the lists.
    static void Uninitialize();

    // TRUE only when a new recording started on the rectangle (screen coordinates,
    // right and bottom one past the area).
    static BOOL ScnLib_StartRecording(HWND owner, int left, int top, int right, int bottom);
    // Stops a recording or paused recording and files it; nothing otherwise. True when
    // it was filed: every recording whose file has a picture that plays is, whatever it
    // lacks (its sound for a while, what the disk could not take, the end of a file the
    // stop could not finish, the rest after a full disk; LastStopLoss says what). Only a
    // file without a picture is not filed, and the last recorded path stays as it was.
    static bool ScnLib_StopRecording();
    // The same beside the window: the kit's stop on a thread of its own, the filing and
    // `done` (with what ScnLib_StopRecording would answer) on the window's thread after
    // it. Nothing is stopped, and `done` gets false, without a recording or while a stop
    // runs.
    static void StopRecordingBeside(std::function<void(bool filed)> done);
    // A stop runs.
    static bool Stopping();
    // What the last stop lost, in the person's words (IRecorderControl::LastStopLoss).
    static std::wstring LastStopLoss();
    // The stretches without sound of the last stop's recording, whatever the reason (the
    // sound server away, the microphone suspended), each where it begins and how long it
    // is, in milliseconds of the recording: what a kept hand-in says it lacks.
    static std::vector<std::pair<int, int>> LastStopLostStretches();
    // The same for the recording running now, as found so far (one still going on is as
    // long as up to now); none without a recording.
    static std::vector<std::pair<int, int>> LostStretchesSoFar();
    // The person's words for stretches without sound: the first few one by one, where
    // each begins and how long it is, the rest together; one line each.
    static std::vector<std::wstring> LostStretchesText(const std::vector<std::pair<int, int>>& stretches);
    // The same for the stretches the microphone gave nothing (suspended).
    static std::vector<std::wstring> MutedStretchesText(const std::vector<std::pair<int, int>>& stretches);
    // 1 while the kit records or is paused.
    static int IsRecording();

    static const std::wstring& LastRecordedPath() { return s_lastPath; }
    // The settings record given to Initialize; null before it.
    static const CClientConfig* Config() { return s_config; }
    static const std::wstring& CurrentRecordingPath() { return s_currentPath; }

private:
    // Whether a stopped recording's file has a picture that plays (a finished one has;
    // another is read).
    static bool Plays(BOOL finished, const std::wstring& path);
    // Files a stopped recording whose file plays: true when it was filed.
    static bool File(BOOL finished, bool plays, const std::wstring& path);
    static bool MakeRecordFilePath(HWND owner);
    static int GetMicrophoneIndex();
    static void ApplyLogoText();

    static const CClientConfig* s_config;
    static std::wstring s_currentPath;
    static std::wstring s_lastPath;
    static bool s_lastFinished;  // the last stop finished its file
    static bool s_stopping;  // a stop beside the window has not returned yet
};

// The recorder as the main dialog and its title bar ask it.
class CTapewrightRecorder final : public IRecorderControl {
public:
    bool IsRecording() const override;
    bool IsPaused() const override;
    bool StopRecording() override { return CTapewright::ScnLib_StopRecording(); }
    bool Failed() const override;
    void StopRecordingBeside(std::function<void(bool filed)> done) override
    {
        CTapewright::StopRecordingBeside(std::move(done));
    }
    bool Stopping() const override { return CTapewright::Stopping(); }
    std::wstring LastStopLoss() const override { return CTapewright::LastStopLoss(); }
    std::vector<std::pair<int, int>> LastStopLostStretches() const override
    {
        return CTapewright::LastStopLostStretches();
    }
    std::vector<std::pair<int, int>> LostStretchesSoFar() const override { return CTapewright::LostStretchesSoFar(); }
};
