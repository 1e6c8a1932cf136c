// The main dialog's recording: start, pause and stop with the title bar's buttons and
// the window locks while a recording is active, what follows a stop, and the uploads
// of the menu.
#include <QPointer>

#include <filesystem>
#include <utility>
#include <vector>

#include "inkvale/record/DlgVideoViewer.h"
#include "inkvale/record/GetTitleDlg.h"
#include "inkvale/record/KeptHandIns.h"
#include "inkvale/record/RecordUploads.h"
#include "inkvale/record/SetRecordDlg.h"
#include "inkvale/record/Tapewright.h"
#include "inkvale/shell/BoardBackPanel.h"
#include "inkvale/shell/BoardHost.h"
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/DocShareToolBarWnd.h"
#include "inkvale/shell/InkvaleCommands.h"
#include "inkvale/shell/InkvaleDlg.h"
#include "inkvale/shell/QuestionHandIns.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/ui/MessageBoxes.h"
#include "kits/scnlib/ScnLib.h"
#include "media/eyeglen/Eyeglen.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/TextCodec.h"
#include "platform/ui/Messages.h"
#include "platform/ui/RectConvert.h"
#include "platform/ui/ModalService.h"
#include "slatehall/Slatehall.h"
#include "uikit/CustMessageBox.h"
#include "uikit/Language.h"

namespace {

// What a recording takes: the board back panel with its frame when the board sits in
// one, else the board container; both on the screen.
RECT RecordingArea(const CNoteBoardBackDlg* panel)
{
    return panel ? platform::ScreenRectOf(*panel) : SLATEHALL_GetContentRect();
}

constexpr UINT kNoMicrophoneText = 1584;
constexpr const wchar_t* kNoMicrophoneDefault =
    L"입력장치(마이크)가 없어서 녹화를 할수 없습니다.\n입력장치(마이크) 확인 후에 다시 시도해 주시기 바랍니다.";
constexpr UINT kRecordingFailedText = 1800;
constexpr const wchar_t* kRecordingFailedDefault =
    L"녹화 파일을 저장하지 못했습니다(디스크 공간 또는 장치를 확인해 주시기 바랍니다).\n"
    L"녹화가 중단되기 전까지의 내용만 파일에 남아 있습니다.";
constexpr UINT kFinishingText = 1802;
constexpr const wchar_t* kFinishingDefault = L"녹화 마무리 중";
constexpr UINT kEmptyRecordingText = 1893;
constexpr const wchar_t* kEmptyRecordingDefault =
    L"The recording %s holds no picture (the program ended before anything was recorded). It is not offered for hand-in.";
constexpr UINT kEndedByProgramText = 1894;
constexpr const wchar_t* kEndedByProgramDefault =
    L"The recording %s was not stopped: the program ended while it recorded, and the file ends there.";
constexpr UINT kVideoFilesText = 1585;
constexpr UINT kChooseVideoText = 1586;

// The hand-in that follows a recording in a question or site task, by the task's kind.
void TaskUploadAfterRecording(ShellContext& context, const std::wstring& title, const std::wstring& path)
{
    const CClientConfig& config = context.Config();
    if (IsSiteLectureTask(config))
        RegisterSelfLecture(context, title, path);
    else if (IsQuestionTask(config))
        AnswerQuestionByRecording(context, path);
    else if (IsSiteQuestionTask(config))
        UploadSiteAnswer(context, path);
}

}  // namespace

void CInkvaleDlg::StartRecording()
{
    if (::ScnLib_IsPaused()) {
        ::ScnLib_ResumeRecording();
        UpdateRecordButtons();
        return;
    }
    if (::ScnLib_IsRecording())
        return;
    if (Eyeglen_GetInputDeviceCount() <= 0) {
        std::wstring text = kNoMicrophoneDefault;
        LoadLangString(kNoMicrophoneText, text);
        ShowInfoMessageBox(text.c_str(), m_context.Config().m_szCaption.c_str(), this);
        return;
    }
    CClientConfig& config = m_context.Config();
    if (IsSiteLectureTask(config)) {
        CGetTitleDlg title(this);
        if (title.DoModal() != IDOK)
            return;
        m_strRecordTitle = title.Title();
    }
    const RECT area = RecordingArea(m_context.boardBackDlg);
    if (!CTapewright::ScnLib_StartRecording(GetSafeHwnd(), area.left, area.top, area.right, area.bottom))
        return;
    // A recording that is handed in after its stop is listed for its hand-in from its
    // start: a program ended before the stop's hand-in (a second signal while the first
    // finishes the file, a kill after the grace a logout gives) leaves it offered at the
    // next start, and its file plays up to where the recorder got.
    if (!HandInTaskOf(config).empty()) {
        m_recordingHandIn = HandInOf(config, CTapewright::CurrentRecordingPath(), m_strRecordTitle);
        if (!KeepHandIn(*m_recordingHandIn))
            platform::LogWriteln(FALSE, L"CInkvaleDlg::StartRecording => not listed for hand-in : %s",
                                 m_recordingHandIn->file.c_str());
    }
    ResetRecordTime();
    platform::SetTimer(GetSafeHwnd(), kRecordTimeTimer, kClockTimerMs);
    UpdateRecordButtons();
    LockWindowForRecording(true);
}

void CInkvaleDlg::PauseRecording()
{
    if (::ScnLib_IsRecording() && !::ScnLib_IsPaused())
        ::ScnLib_PauseRecording();
    if (CTapewright::IsRecording())
        UpdateRecordButtons();
}

bool CInkvaleDlg::FinishRecording()
{
    const bool filed = m_context.Recorder().StopRecording();
    ResetRecordTime();
    platform::KillTimer(GetSafeHwnd(), kRecordTimeTimer);
    if (windowFlags() & Qt::WindowStaysOnTopHint) {
        setWindowFlag(Qt::WindowStaysOnTopHint, false);
        show();
    }
    LockWindowForRecording(false);
    UpdateRecordButtons();
    return filed;
}

void CInkvaleDlg::StopRecording()
{
    IRecorderControl& recorder = m_context.Recorder();
    if (!recorder.IsRecording() || recorder.Stopping())
        return;
    // The file is finished beside the window, which goes on answering: the recording
    // time shows that it is finishing, and no button records, pauses or stops meanwhile.
    platform::KillTimer(GetSafeHwnd(), kRecordTimeTimer);
    if (RecordTimeText().IsWindowCreated()) {
        std::wstring finishing = kFinishingDefault;
        LoadLangString(kFinishingText, finishing);
        RecordTimeText().SetWindowText(QString::fromStdWString(finishing));
    }
    for (const int id : {ID_TITLE_RECORD, ID_TITLE_PAUSE, ID_TITLE_STOP})
        if (CGdipButtonStyle* button = GetTitleButton(id))
            button->setEnabled(false);
    // The recording stays listed for its hand-in until its stop has returned: a signal
    // meanwhile keeps it for the next start.
    recorder.StopRecordingBeside([dialog = QPointer<CInkvaleDlg>(this)](bool filed) {
        if (dialog)
            dialog->AfterRecordingStopped(filed);
    });
}

void CInkvaleDlg::AfterRecordingStopped(bool filed)
{
    const std::optional<KeptHandIn> listed = std::exchange(m_recordingHandIn, std::nullopt);
    ResetRecordTime();
    if (windowFlags() & Qt::WindowStaysOnTopHint) {
        setWindowFlag(Qt::WindowStaysOnTopHint, false);
        show();
    }
    LockWindowForRecording(false);
    UpdateRecordButtons();
    // What the recording lacks (its sound for a while, what the disk could not take, a
    // file that could not be finished), in the person's words.
    const std::wstring loss = m_context.Recorder().LastStopLoss();
    // A recording whose file holds no picture is neither listed nor handed in: the user
    // is told instead. One that lacks part is handed in as any other, and the box says
    // what it lacks and where.
    if (!filed) {
        if (listed)
            ForgetHandIn(listed->file);
        std::wstring text = kRecordingFailedDefault;
        LoadLangString(kRecordingFailedText, text);
        ShowInfoMessageBox((loss.empty() ? text : loss).c_str(), m_context.Config().m_szCaption.c_str(), this);
    } else {
        if (!loss.empty())
            ShowInfoMessageBox(loss.c_str(), m_context.Config().m_szCaption.c_str(), this);
        const AfterRecording after = AfterRecordingStops(m_context.Config());
        if (after != AfterRecording::Nothing) {
            m_handInWaiting = HandInOf(m_context.Config(), CTapewright::LastRecordedPath(), m_strRecordTitle);
            // Listed from its start with what was known then: the list now holds what the
            // stop found, for a start after a kill while its question is open.
            if (listed && listed->file == m_handInWaiting->file)
                KeepStoppedHandIn(*m_handInWaiting);
        }
        switch (after) {
        case AfterRecording::TaskUpload:
            LaunchNoteUploader(TRUE);
            break;
        case AfterRecording::AssignmentUpload:
            UploadRecordedVideo(this, nullptr, [this] { EndHandInWait(); });
            break;
        case AfterRecording::Nothing:
            break;
        }
        EndHandInWait();
    }
    // A close that waited for the file goes on.
    if (std::exchange(m_closeAfterStop, false))
        m_context.PostCloseToMainWindow();
}

// The hand-in asked about is under way (the uploader has its copy) or answered: the
// list offers it no more. One whose question a signal ended stays listed for the next
// start (CloseOnSignal).
void CInkvaleDlg::EndHandInWait()
{
    if (m_handInWaiting && !m_endingOnSignal)
        ForgetHandIn(m_handInWaiting->file);
    m_handInWaiting.reset();
}

// A recording that a signal ended is handed in as its stop would have done it, asked
// first as there; offered once, whatever a person answers. One whose file is gone is
// dropped from the list unasked.
void CInkvaleDlg::OfferKeptHandIns()
{
    const bool assignment = AfterRecordingStops(m_context.Config()) == AfterRecording::AssignmentUpload;
    for (const KeptHandIn& kept : KeptHandInsFor(m_context.Config())) {
        // A start that is ending already (a question that could not be loaded) keeps them.
        if (m_context.CloseAsked())
            return;
        // The recording running now is listed from its start: its own stop hands it in.
        if (m_recordingHandIn && kept.file == m_recordingHandIn->file)
            continue;
        // A recording deleted since is not offered: there is nothing to hand in.
        if (!std::filesystem::is_regular_file(platform::ToUtf8(kept.file))) {
            platform::LogWriteln(FALSE, L"CInkvaleDlg::OfferKeptHandIns => dropped, the file is gone : %s",
                                 kept.file.c_str());
            ForgetHandIn(kept.file);
            continue;
        }
        // Nor one that holds no picture (the program was killed before the recorder
        // wrote any): the person is told that it was empty.
        if (KeptRecordingIsEmpty(kept.file)) {
            platform::LogWriteln(FALSE, L"CInkvaleDlg::OfferKeptHandIns => dropped, the recording is empty : %s",
                                 kept.file.c_str());
            ForgetHandIn(kept.file);
            std::wstring text = kEmptyRecordingDefault;
            LoadLangString(kEmptyRecordingText, text);
            ShowInfoMessageBox(platform::FormatW(text.c_str(), kept.file.c_str()).c_str(),
                               m_context.Config().m_szCaption.c_str(), this);
            continue;
        }
        // What the recording lacks, as far as its run knew it, is said before it is
        // offered: its stretches without sound, and, for one the program's end cut off
        // (no stop came), that its file ends there.
        if (!kept.soundLost.empty()) {
            std::wstring text;
            if (!kept.stopped) {
                std::wstring ended = kEndedByProgramDefault;
                LoadLangString(kEndedByProgramText, ended);
                text = platform::FormatW(ended.c_str(), kept.file.c_str());
            }
            for (const std::wstring& line : CTapewright::LostStretchesText(kept.soundLost))
                text += (text.empty() ? L"" : L"\n") + line;
            ShowInfoMessageBox(text.c_str(), m_context.Config().m_szCaption.c_str(), this);
            if (m_context.CloseAsked())
                return;
        }
        platform::LogWriteln(FALSE, L"CInkvaleDlg::OfferKeptHandIns => %s", kept.file.c_str());
        // It stays listed until the hand-in is under way or answered: a start that ends
        // meanwhile, by a signal or a kill, offers it again.
        m_handInWaiting = kept;
        if (assignment)
            UploadRecordedVideo(this, kept.file.c_str(), [this] { EndHandInWait(); });
        else
            TaskUploadAfterRecording(m_context, kept.title, kept.file);
        EndHandInWait();
    }
}

// A loss is rare and its stretches few: they are looked at each tick of the recording
// time and written only when they changed (while the sound is away, once a tick).
void CInkvaleDlg::KeepLostSoundSoFar()
{
    if (!m_recordingHandIn)
        return;
    std::vector<std::pair<int, int>> lost = m_context.Recorder().LostStretchesSoFar();
    if (lost == m_recordingHandIn->soundLost)
        return;
    m_recordingHandIn->soundLost = std::move(lost);
    if (!KeepHandIn(*m_recordingHandIn))
        platform::LogWriteln(FALSE, L"CInkvaleDlg::KeepLostSoundSoFar => the lost sound is not kept : %s",
                             m_recordingHandIn->file.c_str());
}

void CInkvaleDlg::KeepStoppedHandIn(KeptHandIn& handIn)
{
    handIn.soundLost = m_context.Recorder().LastStopLostStretches();
    handIn.stopped = true;
    if (!KeepHandIn(handIn))
        platform::LogWriteln(FALSE, L"CInkvaleDlg::KeepStoppedHandIn => not kept for hand-in : %s", handIn.file.c_str());
}

void CInkvaleDlg::UpdateRecordButtons()
{
    const bool recording = ::ScnLib_IsRecording() && !::ScnLib_IsPaused();
    const bool paused = ::ScnLib_IsPaused() != FALSE;
    // No new recording while the last one's file is being finished.
    const bool stopping = m_context.Recorder().Stopping();
    for (auto [id, enabled] : {std::pair{ID_TITLE_RECORD, !recording && !stopping}, std::pair{ID_TITLE_PAUSE, recording},
                               std::pair{ID_TITLE_STOP, recording || paused}}) {
        if (CGdipButtonStyle* button = GetTitleButton(id))
            button->setEnabled(enabled);
    }
}

// While a recording is active the window keeps its place and size: no maximising, no
// edge resizing, and no minimising unless "record.allow_move" is set.
void CInkvaleDlg::LockWindowForRecording(bool locked)
{
    if (CGdipButtonStyle* maximise = GetTitleButton(ID_TITLE_MAXIMIZE))
        maximise->setEnabled(!locked);
    // No presentation while a recording runs.
    if (m_docToolBar)
        m_docToolBar->EnableTools(locked);
    EnableResize(locked ? FALSE : TRUE);
    if (!m_context.Config().m_nRecAllowMove) {
        if (CGdipButtonStyle* minimise = GetTitleButton(ID_TITLE_MINIMIZE))
            minimise->setEnabled(!locked);
    }
}

void CInkvaleDlg::LaunchNoteUploader(BOOL afterRecording)
{
    const CClientConfig& config = m_context.Config();
    if (!afterRecording) {
        LaunchSendwell(config);
        return;
    }
    TaskUploadAfterRecording(m_context, m_strRecordTitle, CTapewright::LastRecordedPath());
    if (IsSiteLectureTask(config))
        m_context.PostCloseToMainWindow();
}

void CInkvaleDlg::UploadAssignmentVideo()
{
    platform::ModalRequest request;
    request.kind = platform::ModalRequest::Kind::OpenFile;
    request.caption = LangText(kChooseVideoText);
    request.filter = LangText(kVideoFilesText) + L" (.mp4;.avi;.wmv)|*.mp4;*.avi;*.wmv||";
    request.flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (!platform::PromptFileName(this, request))
        return;
    UploadRecordedVideo(this, request.fileName.c_str());
}

BOOL CInkvaleDlg::OnRecordMenuCommand(UINT id)
{
    switch (id) {
    case ID_MENU_RECORD_SETTINGS: {
        CSetRecordDlg options(m_context.Config(), this);
        if (options.DoModal() == IDOK) {
            // The back picture is one of the options: the board's frame shows it now,
            // and the board takes the inset of the new picture.
            if (m_context.boardBackDlg)
                m_context.boardBackDlg->UpdateBackImage();
            if (m_context.boardHost)
                m_context.boardHost->ResizeBoard();
        }
        break;
    }
    case ID_MENU_UPLOAD_NOTE:
        LaunchNoteUploader(FALSE);
        break;
    case ID_MENU_UPLOAD_ASSIGNMENT:
        UploadAssignmentVideo();
        break;
    case ID_MENU_CAMERA_VIEWER:
        ToggleCameraViewer();
        break;
    default:
        return FALSE;
    }
    return TRUE;
}

// One viewer for the run, made on first use; the dialog owns it.
void CInkvaleDlg::ToggleCameraViewer()
{
    if (!m_context.videoViewer) {
        m_context.videoViewer = new CDlgVideoViewer(this);
        ShellContext* context = &m_context;
        connect(m_context.videoViewer, &QObject::destroyed, [context] { context->videoViewer = nullptr; });
    }
    m_context.videoViewer->Toggle(m_context.Config());
}
