#include "inkvale/record/KeptHandIns.h"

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

std::wstring KeptHandInsFolder() { return platform::SpecialFolderW(platform::Folder::LocalAppData) + L"/Inkvale"; }
std::wstring KeptHandInsFile() { return KeptHandInsFolder() + L"/handins.ini"; }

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
        if (!handIn.file.empty() && platform::EqualNoCase(handIn.userId, config.m_szUserId.str()) &&
            handIn.task == task)
            kept.push_back(std::move(handIn));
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
