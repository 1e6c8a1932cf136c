#include "inkvale/record/RecordUploads.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "common/filetransfer/ServerFolderNames.h"
#include "inkvale/record/GetServerFolderDlg.h"
#include "inkvale/record/Tapewright.h"
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/DeviceLoginId.h"
#include "inkvale/shell/ShellHelpers.h"
#include "inkvale/shell/UploaderLines.h"
#include "inkvale/ui/AlarmMessageDlg.h"
#include "kits/fileclient/FileClient.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"
#include "uikit/CustMessageBox.h"
#include "uikit/FileRoutines.h"
#include "uikit/Language.h"

namespace {

constexpr const wchar_t* kBrand = L"ZEPHA";
constexpr const wchar_t* kNoteFolder = L"\\DocFiles\\_NOTE_\\";
constexpr int kNoQuestion = -1;
constexpr int kConvertQuality = 100;

constexpr UINT kAskUploadText = 1587;
constexpr const wchar_t* kAskUploadDefault = L"녹화된 동영상 파일을 과제 폴더에 업로드 하시겠습니까?";
constexpr UINT kFileMissingText = 1588;
constexpr UINT kRequestUnansweredText = 1590;
// "... the uploader takes no apostrophe (') or comma (,) in a file name, as in '%s' ..."
// with the copy's whole path, and the recording.
constexpr UINT kUnsendableNameText = 1813;
// "The video is not handed in: the uploader cannot be given '%s', as it holds a double
// quote ("). The recording stays at '%s' for a later hand-in."
constexpr UINT kQuoteRefusedText = 1861;
// "... the path of the folder '%s' is too long for the uploader ..." and the recording.
constexpr UINT kFolderTooLongText = 1862;
// "... no folder of yours was found in '%s' ..." and the recording.
constexpr UINT kNoFolderText = 1863;
// "... no folder of yours was found in '%s', and a folder made with your name cannot be
// reached, as the name holds a backslash or a control character ..." and the recording.
constexpr UINT kUnreachableFolderText = 1864;
// "... no copy for the uploader could be made as '%s' ..." and the recording.
constexpr UINT kNoCopyText = 1865;
// "... the upload could not be started (%s) ..." and the recording.
constexpr UINT kNotStartedText = 1866;
// "... this program has no account to hand it in with ..." and the recording alone.
constexpr UINT kNoAccountText = 1871;
// "... its upload into '%s' failed ..." with the server folder, and the recording.
constexpr UINT kUploadFailedText = 1872;
// "It is not known whether the video was handed in: ... Look in '%s' before handing it in
// again ..." with the server folder, and the recording.
constexpr UINT kResultLostText = 1873;
// "... '%s' holds a video numbered so high that no number can follow it ..." with the
// server folder, and the recording.
constexpr UINT kNoNumberLeftText = 1874;
// "... the file server %s could not be reached ..." with the server's address, and the
// recording.
constexpr UINT kServerUnreachedText = 1875;
// "... the file server %s refused this program's account ..." with the server's address,
// and the recording.
constexpr UINT kAccountRefusedText = 1876;

// The uploader keeps at most this many characters of a path or a server folder it is
// given; a longer one would be cut to another file or another folder.
constexpr std::size_t kUploaderPathChars = 259;
// A file name here and on the file server holds at most this many bytes.
constexpr std::size_t kFileNameBytes = 255;

// The boxes carry the program's caption ("/CAP:"), as its other boxes do.
int ShowBox(QWidget* parent, const std::wstring& text, UINT style)
{
    const CClientConfig* config = CTapewright::Config();
    const std::wstring caption = config ? config->m_szCaption.str() : std::wstring();
    CCustMessageBox box(parent, text.c_str(), caption.c_str(), style);
    return box.DoModal();
}

void ShowText(QWidget* parent, UINT id) { ShowBox(parent, LangText(id), MB_ICONINFORMATION | MB_TOPMOST); }

// The copy's name is this program's own choice, made from the folder's display name,
// and the uploader takes no apostrophe or comma in a file name, which a student's name
// may well hold ("O'Neil Dana"). Each becomes the typographic sign of the same meaning,
// never '_' (the server splits names there) nor '-' (the sequence number follows the
// last one); the rest, with the student's id in parentheses, stays as it is.
std::wstring UploadableName(std::wstring name)
{
    for (wchar_t& c : name) {
        if (c == L'\'')
            c = L'\u2019';  // right single quotation mark, the typographic apostrophe
        else if (c == L',')
            c = L'\uFF0C';  // fullwidth comma
    }
    return name;
}

// The path of the copy that Reelpost uploads: "<name>-<number>.<ext>" in the upload
// folder. `name` ends with the student's id in parentheses, "(<studentId>)". A name too
// long for a file name or for the uploader's path is cut before that id, which stays
// whole whatever '(' it holds; empty when even that does not fit. Where the id is not
// known (the owner hands in to a student's folder, which names the student only inside
// it), the name is cut only before its first '(': whatever parentheses the name and the
// id hold, the id lies after it.
std::wstring CopyPathFor(const std::wstring& source, const std::wstring& name,
                         const std::optional<std::wstring>& studentId, std::uint64_t number)
{
    if (TempUploadFolder().empty())
        return {};
    const std::wstring folder = TempUploadFolder() + L"/";
    const std::wstring tail = L"-" + std::to_wstring(number) + L"." + GetFileExtension(source);
    std::wstring base = UploadableName(name);
    const std::wstring id = studentId ? L"(" + UploadableName(*studentId) + L")" : std::wstring();
    const std::size_t opening = base.find(L'(');
    const std::size_t kept =
        studentId && base.size() >= id.size() &&
                platform::EqualNoCase(std::wstring_view(base).substr(base.size() - id.size()), id)
            ? id.size()
            : (opening == std::wstring::npos ? 0 : base.size() - opening);
    const auto fits = [&] {
        return folder.size() + base.size() + tail.size() <= kUploaderPathChars &&
               platform::ToUtf8(base + tail).size() <= kFileNameBytes;
    };
    while (!fits()) {
        if (base.size() <= kept)
            return {};
        base.erase(base.size() - kept - 1, 1);
    }
    return folder + base + tail;
}

// The copy of `source` at `copy`, made with its folder, this account's alone (the
// recording is the person's); false when it could not be made so.
bool CopyForUpload(const std::wstring& source, const std::wstring& copy)
{
    if (GetPersonalTempFolder(L"TempUpload").empty())
        return false;
    return platform::CopyFilePrivate(platform::ToUtf8(source), platform::ToUtf8(copy), true);
}

// The hand-in cannot be made, or did not come about: the person is told why and where
// the recording stays, and the log keeps it.
void ShowNotHandedIn(QWidget* window, UINT id, const std::wstring& what, const std::wstring& recording)
{
    platform::LogWriteln(FALSE, L"UploadRecordedVideo => not handed in (%u) : %s : %s", id, what.c_str(),
                         recording.c_str());
    ShowBox(window, platform::FormatW(LangText(id).c_str(), what.c_str(), recording.c_str()),
            MB_ICONINFORMATION | MB_TOPMOST);
}

// The same for a text that names the recording only.
void ShowNotHandedIn(QWidget* window, UINT id, const std::wstring& recording)
{
    platform::LogWriteln(FALSE, L"UploadRecordedVideo => not handed in (%u) : %s", id, recording.c_str());
    ShowBox(window, platform::FormatW(LangText(id).c_str(), recording.c_str()), MB_ICONINFORMATION | MB_TOPMOST);
}

// Whether no server path can carry `name` in a folder's name: it holds a '\' (a
// separator there) or a control character.
bool NoPathCarries(const std::wstring& name)
{
    return std::any_of(name.begin(), name.end(), [](wchar_t c) { return c == L'\\' || c < 0x20 || c == 0x7f; });
}

// A copy made for an upload that does not start leaves nothing in the upload folder.
void RemoveCopy(const std::wstring& copy)
{
    std::error_code ignored;
    std::filesystem::remove(platform::ToUtf8(copy), ignored);
}

}  // namespace

std::wstring TempUploadFolder() { return PersonalTempPath(L"TempUpload"); }

std::optional<std::wstring> BuildSendwellLine(const CClientConfig& config)
{
    UploaderLine line;
    line.Text(L"/UID:", config.m_szUserId)
        .Text(L"/ALS:", config.m_szUserName)
        .Text(L"/SSI:", config.m_szStorageAddr)
        .Number(L"/SSP:", config.m_nStoragePort)
        .Text(L"/RBN:", kBrand);
    return line.Build(L"CInkvaleDlg::LaunchNoteUploader");
}

std::optional<std::wstring> BuildAssignmentUploadLine(const CClientConfig& config, const std::wstring& memberId,
                                                      const std::wstring& copyPath, const std::wstring& serverFolder)
{
    UploaderLine line;
    line.Text(L"/UID:", config.m_szUserId)
        .Text(L"/ALS:", config.m_szUserName)
        .Text(L"/SSI:", config.m_szStorageAddr)
        .Number(L"/SSP:", config.m_nFileServerPort)
        .Text(L"/CSI:", config.m_szStorageAddr)
        .Number(L"/CSP:", config.m_nStoragePort)
        .Text(L"/RBN:", kBrand)
        .Number(L"/MQN:", kNoQuestion)
        .Text(L"/MOI:", memberId)
        .Text(L"/QTA:", L"")
        .Text(L"/MRN:", L"")
        .Text(L"/CFP:", copyPath)
        .Text(L"/MQT:", L"")
        .Number(L"/WSF:", 0)
        .Number(L"/INC:", 1)
        .Number(L"/CVT:", kConvertQuality)
        .OpenText(L"/NUF:", serverFolder);
    return line.Build(L"CInkvaleDlg::OnDocOpenFileStatus => sParam");
}

std::wstring AssignmentRootFolder(const CClientConfig& config)
{
    return platform::FormatW(L"%s%s\\", kNoteFolder, config.m_szOwnerId.c_str());
}

AfterRecording AfterRecordingStops(const CClientConfig& config)
{
    // Without a login account there is no server folder of the user's to upload into.
    if (IsExamTask(config) || WorksWithoutAccount(config) || config.m_szUserId.empty())
        return AfterRecording::Nothing;
    if (IsQuestionTask(config) || IsSiteQuestionTask(config) || IsSiteLectureTask(config))
        return AfterRecording::TaskUpload;
    return AfterRecording::AssignmentUpload;
}

BOOL LaunchSendwell(const CClientConfig& config)
{
    const std::optional<std::wstring> line = BuildSendwellLine(config);
    return line && StartUploaderProgram(SendwellProgramPath(), *line);
}

void UploadRecordedVideo(QWidget* window, const wchar_t* path, const std::function<void()>& handedOver)
{
    const std::wstring source = path ? std::wstring(path) : CTapewright::LastRecordedPath();
    // A recording that is gone is not offered: the question would lead nowhere.
    if (source.empty() || !std::filesystem::is_regular_file(platform::ToUtf8(source))) {
        platform::LogWriteln(FALSE, L"UploadRecordedVideo => file missing : %s", source.c_str());
        ShowText(window, kFileMissingText);
        return;
    }
    std::wstring ask = kAskUploadDefault;
    LoadLangString(kAskUploadText, ask);
    if (ShowBox(window, ask, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Without the recorder's settings there is no account, and so no folder, to hand it in to.
    const CClientConfig* config = CTapewright::Config();
    if (!config) {
        ShowNotHandedIn(window, kNoAccountText, source);
        return;
    }
    const bool owner = IsOwner(*config);
    CGetServerFolderDlg folders(AssignmentRootFolder(*config),
                                ServerFolderAccount{config->m_szFileServerAddr.str(), config->m_nFileServerPort,
                                                    config->m_szUserId.str(), config->m_szOwnerId.str()},
                                window);
    if (folders.DoModal() != IDOK) {
        // The person's Cancel needs no word; every end the browser came to by itself does.
        // The file server lists no name that a server path cannot carry: a folder made with
        // such a name of the student's may be there, but is never found.
        if (folders.EndedBy() == CGetServerFolderDlg::Ending::NoMemberFolder)
            ShowNotHandedIn(window, NoPathCarries(config->m_szUserName.str()) ? kUnreachableFolderText : kNoFolderText,
                            AssignmentRootFolder(*config), source);
        else if (folders.EndedBy() == CGetServerFolderDlg::Ending::SessionRejected)
            ShowNotHandedIn(window,
                            folders.RejectedCode() == kits::fcerror::AccessDenied ? kAccountRefusedText
                                                                                 : kServerUnreachedText,
                            platform::FormatW(L"%s:%d", config->m_szFileServerAddr.c_str(),
                                              config->m_nFileServerPort),
                            source);
        return;
    }
    // The chosen name becomes a local file name.
    if (!platform::IsSafeName(folders.ChosenName())) {
        ShowNotHandedIn(window, kNoCopyText, folders.ChosenName(), source);
        return;
    }
    // Everything the uploader is given is checked before the copy is made: a hand-in that
    // cannot be made leaves nothing behind in the upload folder, and the recording where
    // it is.
    const std::wstring member = owner ? folders.ChosenMemberId() : config->m_szOwnerId.str();
    // The owner's chosen member id is the owner's own (the folder's suffix): the student's
    // id is known only to a member.
    const std::optional<std::wstring> student =
        owner ? std::nullopt : std::optional<std::wstring>(config->m_szUserId.str());
    // A name is never numbered as one the folder holds: the next number follows the
    // highest listed, and none follows the largest.
    if (folders.HighestNumber() == kLastSequenceNumber) {
        ShowNotHandedIn(window, kNoNumberLeftText, folders.ChosenFolder(), source);
        return;
    }
    const std::wstring copy = CopyPathFor(source, folders.ChosenName(), student, folders.HighestNumber() + 1);
    if (copy.empty()) {
        ShowNotHandedIn(window, kNoCopyText, folders.ChosenName(), source);
        return;
    }
    // The uploader refuses a file path with an apostrophe or a comma without a word; the
    // name is made without them, but the upload folder may hold one (a user's folder
    // named so): the person is told here instead of waiting on a result that never comes.
    if (copy.find_first_of(L"',") != std::wstring::npos) {
        ShowNotHandedIn(window, kUnsendableNameText, copy, source);
        return;
    }
    // The folder goes to the uploader as the server listed it. A longer one would reach
    // it cut, and the upload would make the folder the cut path names.
    if (folders.ChosenFolder().size() > kUploaderPathChars) {
        ShowNotHandedIn(window, kFolderTooLongText, folders.ChosenFolder(), source);
        return;
    }
    const std::optional<std::wstring> line = BuildAssignmentUploadLine(*config, member, copy, folders.ChosenFolder());
    if (!line) {
        // A double quote cannot be carried in the uploader's line: in the folder's name
        // (the student's folder made from a name that holds one) or in the user's name.
        const bool inFolder = folders.ChosenFolder().find(L'"') != std::wstring::npos;
        ShowNotHandedIn(window, kQuoteRefusedText, inFolder ? folders.ChosenFolder() : config->m_szUserName.str(),
                        source);
        return;
    }
    if (!CopyForUpload(source, copy)) {
        RemoveCopy(copy);
        ShowNotHandedIn(window, kNoCopyText, copy, source);
        return;
    }
    // Without the mark the notice could never tell a running upload from a lost result.
    if (!MarkUploadPending(copy)) {
        RemoveCopy(copy);
        ShowNotHandedIn(window, kNotStartedText, GetUploadResultFile(), source);
        return;
    }
    if (!StartUploaderProgram(ReelpostProgramPath(), *line)) {
        RemoveCopy(copy);
        ShowNotHandedIn(window, kNotStartedText, ReelpostProgramPath(), source);
        return;
    }
    if (handedOver)
        handedOver();
    CAlarmMessageDlg notice(copy, [](const std::wstring& key) { return ReadUploadResult(key); }, window);
    notice.DoModal();
    // The notice closing by itself is the end of a good upload: nothing more is shown.
    // A failed upload and one whose result is lost name the folder and the recording,
    // which stays for another hand-in (the copy may be gone by then).
    if (notice.GetResultCode() == CAlarmMessageDlg::kFailed)
        ShowNotHandedIn(window, kUploadFailedText, folders.ChosenFolder(), source);
    else if (notice.GetResultCode() == CAlarmMessageDlg::kNoResult)
        ShowNotHandedIn(window, kResultLostText, folders.ChosenFolder(), source);
    // The file is on the server and its conversion may already run: sending it again
    // would ask for a second one.
    else if (notice.GetResultCode() == CAlarmMessageDlg::kRequestUnanswered)
        ShowText(window, kRequestUnansweredText);
}
