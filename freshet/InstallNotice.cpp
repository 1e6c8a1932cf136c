#include "freshet/InstallNotice.h"

#include "freshet/StringTable.h"
#include "platform/Format.h"
#include "platform/TextCodec.h"

std::wstring InstallNotice(const CMoveJournal& journal, CMoveJournal::Recovery recovery, const std::wstring& install,
                           LANGID language)
{
    switch (recovery) {
    case CMoveJournal::Recovery::Nothing:
    case CMoveJournal::Recovery::TakenBack:
    case CMoveJournal::Recovery::Kept:
    case CMoveJournal::Recovery::UnderWay: return {};
    case CMoveJournal::Recovery::Damaged: return FreshetString(224, language);
    case CMoveJournal::Recovery::Failed: break;
    }
    switch (journal.FailedFor()) {
    case CMoveJournal::Failure::Foreign: {
        const std::wstring path = install + L"/" + platform::FromUtf8(CMoveJournal::kFileName);
        return platform::FormatW(FreshetString(225, language).c_str(), path.c_str());
    }
    case CMoveJournal::Failure::Unfinished: return FreshetString(226, language);
    case CMoveJournal::Failure::Folder: break;
    }
    return FreshetString(228, language);
}

std::wstring InstallNotice(const CMoveJournal& journal, CMoveJournal::Recovery recovery, const std::wstring& install)
{
    return InstallNotice(journal, recovery, install, platform::GetThreadUILanguage());
}

std::wstring WriteRefusedNotice(const std::wstring& install, LANGID language)
{
    return platform::FormatW(FreshetString(227, language).c_str(), install.c_str());
}

std::wstring WriteRefusedNotice(const std::wstring& install)
{
    return WriteRefusedNotice(install, platform::GetThreadUILanguage());
}
