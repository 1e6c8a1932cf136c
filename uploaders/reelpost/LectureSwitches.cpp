#include "uploaders/reelpost/LectureSwitches.h"

#include <variant>

#include "platform/Format.h"
#include "uploaders/common/UploaderSettings.h"

namespace {

using Config = ReelpostConfig;

struct TextField {
    std::wstring Config::*field;
    std::size_t width;
};
struct Switch {
    const wchar_t* name;
    std::variant<TextField, int Config::*> target;
};

constexpr std::size_t kQuestionTitleChars = Config::kTitleChars;

const Switch kSwitches[] = {
    {L"/UID:", TextField{&Config::userId, Config::kIdChars}},
    {L"/ALS:", TextField{&Config::userName, Config::kIdChars}},
    {L"/CEQ:", &Config::courseSeq},
    {L"/LEQ:", &Config::lessonSeq},
    {L"/CFP:", TextField{&Config::contentFile, Config::kPathChars}},
    {L"/SSI:", TextField{&Config::serverAddress, Config::kIdChars}},
    {L"/SSP:", &Config::serverPort},
    {L"/MQN:", &Config::questionSeq},
    {L"/MOI:", TextField{&Config::questionOwnerId, Config::kPathChars}},
    {L"/QTA:", TextField{&Config::questionOwnerName, Config::kOwnerNameChars}},
    {L"/MRN:", TextField{&Config::roomName, Config::kPathChars}},
    {L"/MQT:", TextField{&Config::questionTitle, kQuestionTitleChars}},
    {L"/MFP:", TextField{&Config::questionFile, Config::kPathChars}},
    {L"/XSK:", TextField{&Config::siteKey, Config::kSiteKeyChars}},
    {L"/EAD:", &Config::academyId},
    {L"/ECD:", &Config::categoryId},
    {L"/EVT:", TextField{&Config::selfLectureTitle, Config::kSelfLectureTitleChars}},
    {L"/MEG:", &Config::convertFirst},
    {L"/ADF:", TextField{&Config::audioFile, Config::kPathChars}},
    {L"/VDF:", TextField{&Config::videoFile, Config::kPathChars}},
    {L"/ACF:", TextField{&Config::errorCountFile, Config::kPathChars}},
    {L"/WSF:", &Config::windowShow},
    {L"/INC:", &Config::ordinaryContent},
    {L"/NUF:", TextField{&Config::contentFolder, Config::kPathChars}},
    {L"/CSI:", TextField{&Config::gateAddress, Config::kIdChars}},
    {L"/CSP:", &Config::gatePort},
    {L"/CVT:", &Config::videoContentType},
    {L"/UCT:", &Config::useConversion},
};

constexpr int kSelfLectureType = 101;
constexpr int kOrdinaryGatePort = 10443;
constexpr std::size_t kShortestGateAddress = 7;

std::wstring DayFolder(const wchar_t* root, const std::wstring& userId, const platform::LocalTime& day)
{
    return platform::FormatW(L"\\%s\\%s\\%04d%02d%02d", root, userId.c_str(), day.year, day.month, day.day);
}

}  // namespace

void ReadReelpostSettings(const std::wstring& file, ReelpostConfig& config)
{
    config.projectId = ReadProductString(file, L"PID", Config::kPathChars, config.projectId);
    config.caption = ReadProductString(file, L"CAP", Config::kPathChars, config.caption);
    config.uploadAllowed = ReadProductInt(file, L"UAR", config.uploadAllowed);
    config.serverAddress = ReadProductString(file, L"FIP", Config::kIdChars, config.serverAddress);
    config.serverPort = ReadProductInt(file, L"FSP", config.serverPort);
    config.rootFolder = ReadProductString(file, L"FRF", Config::kPathChars, config.rootFolder);
}

bool ReadLectureSwitch(std::wstring_view argument, ReelpostConfig& config)
{
    for (const Switch& s : kSwitches) {
        if (!IsSwitch(argument, s.name))
            continue;
        if (const auto* text = std::get_if<TextField>(&s.target))
            config.*(text->field) = SwitchText(argument, text->width);
        else
            config.*std::get<int Config::*>(s.target) = SwitchNumber(argument);
        return true;
    }
    return false;
}

void ReadLectureSwitches(const std::vector<std::wstring>& arguments, ReelpostConfig& config)
{
    for (const std::wstring& argument : arguments)
        ReadLectureSwitch(argument, config);
}

LectureUploadTarget ChooseUploadTarget(const ReelpostConfig& config, const platform::LocalTime& today)
{
    if (config.questionSeq > 0)
        return {DayFolder(L"TOVALA_CONTNT", config.userId, today), config.questionFile};
    if (config.videoContentType == kSelfLectureType)
        return {DayFolder(L"SELE_LECTURE_CONTNT", config.userId, today), config.questionFile};
    if (config.ordinaryContent != 0)
        return {config.contentFolder, config.contentFile};
    return {DayFolder(config.rootFolder.c_str(), config.userId, today), config.contentFile};
}

LectureGate ChooseGate(const ReelpostConfig& config)
{
    const bool ownGate = config.gateAddress.size() >= kShortestGateAddress && config.gatePort != 0;
    if (ownGate && config.ordinaryContent != 0)
        return {config.gateAddress, config.gatePort};
    if (!ownGate && config.ordinaryContent != 0)
        return {config.serverAddress, kOrdinaryGatePort};
    return {config.serverAddress, config.serverPort};
}
