#include "inkvale/record/KeptHandIns.h"

#include <optional>
#include <string_view>

#include "inkvale/record/RecordUploads.h"
#include "inkvale/shell/ClientConfig.h"
#include "kits/scnlib/PictureCheck.h"
#include "platform/ModuleLog.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/PathText.h"
#include "platform/Profile.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"

namespace {

constexpr const wchar_t* kFileKey = L"File";
constexpr const wchar_t* kUserKey = L"User";
constexpr const wchar_t* kTaskKey = L"Task";
constexpr const wchar_t* kTitleKey = L"Title";
constexpr const wchar_t* kSoundLostKey = L"SoundLost";
constexpr const wchar_t* kStoppedKey = L"Stopped";

std::wstring KeptHandInsFolder() { return platform::SpecialFolderW(platform::Folder::LocalAppData) + L"/Inkvale"; }
std::wstring KeptHandInsFile() { return KeptHandInsFolder() + L"/handins.ini"; }

// "<at>:<length>" a stretch, in milliseconds, one space between two.
std::wstring SoundLostText(const std::vector<std::pair<int, int>>& stretches)
{
    std::wstring text;
    for (const auto& [at, length] : stretches)
        text += (text.empty() ? L"" : L" ") + std::to_wstring(at) + L":" + std::to_wstring(length);
    return text;
}

// A number of at most nine digits: no sign, no space, nothing else.
std::optional<int> Milliseconds(std::wstring_view text)
{
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return std::nullopt;
        value = value * 10 + (c - L'0');
    }
    return value;
}

// The stretches of a kept entry, the first kMostLostStretchesRead of them; none when one
// of those is not a stretch (an edited entry: the words it gives would be wrong).
std::vector<std::pair<int, int>> SoundLostOf(const std::wstring& text, const std::wstring& file)
{
    std::vector<std::pair<int, int>> stretches;
    for (std::size_t from = 0; from < text.size() && stretches.size() < kMostLostStretchesRead;) {
        std::size_t to = text.find(L' ', from);
        if (to == std::wstring::npos)
            to = text.size();
        const std::wstring_view item = std::wstring_view(text).substr(from, to - from);
        const std::size_t colon = item.find(L':');
        const auto at = colon == std::wstring_view::npos ? std::nullopt : Milliseconds(item.substr(0, colon));
        const auto length = colon == std::wstring_view::npos ? std::nullopt : Milliseconds(item.substr(colon + 1));
        if (!at || !length) {
            platform::LogWriteln(FALSE, L"KeptHandInsFor => the lost sound of %s is not read (not a stretch : %s)",
                                 file.c_str(), std::wstring(item.substr(0, 40)).c_str());
            return {};
        }
        stretches.emplace_back(*at, *length);
        from = to + 1;
    }
    return stretches;
}

}  // namespace

std::wstring HandInTaskOf(const CClientConfig& config)
{
    switch (AfterRecordingStops(config)) {
    case AfterRecording::Nothing:
        return {};
    case AfterRecording::AssignmentUpload:
        return L"assignment";
    case AfterRecording::TaskUpload:
        break;
    }
    if (IsSiteLectureTask(config))
        return platform::FormatW(L"site-lecture %s %d %d", config.m_szSiteCode.c_str(), config.m_nAcademyId,
                                 config.m_nCategoryId);
    if (IsSiteQuestionTask(config))
        return platform::FormatW(L"site-question %s %d", config.m_szSiteCode.c_str(), config.m_nQuestionNo);
    return platform::FormatW(L"question %d", config.m_nQuestionNo);
}

KeptHandIn HandInOf(const CClientConfig& config, const std::wstring& file, const std::wstring& title)
{
    return KeptHandIn{file, config.m_szUserId.str(), HandInTaskOf(config), title};
}

BOOL KeepHandIn(const KeptHandIn& handIn)
{
    platform::CreateFolderChain(platform::ToUtf8(KeptHandInsFolder()));
    const std::wstring file = KeptHandInsFile();
    const std::wstring section = platform::ProfileKeyOf(handIn.file);
    // The list names the person's recordings and tasks: this account's alone.
    return platform::WriteProfileChanges(file, {
                                                   {section, std::nullopt, std::nullopt},
                                                   {section, kFileKey, handIn.file},
                                                   {section, kUserKey, handIn.userId},
                                                   {section, kTaskKey, handIn.task},
                                                   {section, kTitleKey, handIn.title},
                                                   {section, kSoundLostKey, SoundLostText(handIn.soundLost)},
                                                   {section, kStoppedKey, handIn.stopped ? L"1" : L"0"},
                                               }) &&
                   platform::MakeFilePrivate(platform::ToUtf8(file))
               ? TRUE
               : FALSE;
}

std::vector<KeptHandIn> KeptHandInsFor(const CClientConfig& config)
{
    std::vector<KeptHandIn> kept;
    const std::wstring task = HandInTaskOf(config);
    if (task.empty())
        return kept;
    const std::wstring file = KeptHandInsFile();
    for (const std::wstring& section : platform::ReadProfileSections(file)) {
        KeptHandIn handIn{platform::ReadProfileString(file, section, kFileKey),
                          platform::ReadProfileString(file, section, kUserKey),
                          platform::ReadProfileString(file, section, kTaskKey),
                          platform::ReadProfileString(file, section, kTitleKey)};
        handIn.stopped = platform::ReadProfileString(file, section, kStoppedKey) == L"1";
        if (!handIn.file.empty() && platform::EqualNoCase(handIn.userId, config.m_szUserId.str()) &&
            handIn.task == task) {
            handIn.soundLost = SoundLostOf(platform::ReadProfileString(file, section, kSoundLostKey), handIn.file);
            kept.push_back(std::move(handIn));
        }
    }
    return kept;
}

void ForgetHandIn(const std::wstring& file)
{
    platform::WritePrivateProfileStringW(platform::ProfileKeyOf(file).c_str(), nullptr, nullptr,
                                         KeptHandInsFile().c_str());
}

bool KeptRecordingIsEmpty(const std::wstring& file)
{
    switch (CheckRecordedPicture(platform::ToUtf8(file))) {
    case PictureCheck::Picture:
        return false;
    case PictureCheck::NoPicture:
        return true;
    case PictureCheck::Unknown:
        break;
    }
    platform::LogWriteln(FALSE, L"KeptRecordingIsEmpty => the recording could not be read, it is offered : %s",
                         file.c_str());
    return false;
}
