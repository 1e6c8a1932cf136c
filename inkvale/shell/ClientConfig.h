#pragma once
// The main program's one settings record: the switch line it was started with, the
// options of the user's "client.yol", the folders derived from them and the identity
// of the logged-in user. The application object holds it for the whole run; the
// switch line (SwitchLine.h) and the configuration file (ConfigFile.h) fill it.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "inkvale/shell/FixedText.h"
#include "platform/WinGdi.h"
#include "platform/WinTypes.h"

// Port of the storage server: every start uses it, whatever "/SSP:" said.
constexpr int kStoragePort = 10445;
// Most login ids kept in the history, most recent first.
constexpr std::size_t kMaxLoginIds = 6;
constexpr std::size_t kBoardColorCount = 5;

struct CClientConfig {
    FixedText<260> m_szConfigFile;
    FixedText<260> m_szProductId;
    FixedText<260> m_szCaption;
    BOOL m_bUserIdGiven = FALSE;
    FixedText<40> m_szUserName;
    BOOL m_bAutoLogin = FALSE;
    WORD m_wLangId = 0;
    WORD m_wContentListPos = 1;
    FixedText<260> m_szRecordPath;

    // Recording options.
    int m_nRecAutoSave = 0;
    int m_nRecResolution = 0;
    int m_nRecQualityAvi = 10000;
    int m_nRecQualityWmv = 5;
    int m_nRecQualityMp4 = 23;
    int m_nRecFrameRate = 30;
    int m_nRecAllowMove = 0;
    int m_nRecFormatType = 2;
    int m_nRecAudioChannels = 2;
    int m_nRecAudioBitRate = 224000;
    int m_nRecAudioSampleRate = 48000;
    int m_nRecVideoBitRate = 9;
    int m_nRecTextPosition = 0;
    int m_nRecTextColor = 0;
    LOGFONTW m_lfRecTextFont{};
    FixedText<32> m_szRecTextValue;
    int m_nRecBackImageType = 0;

    // Device options.
    int m_nMicrophone = 0;
    int m_nMicVolume = 255;
    int m_nSpeaker = 0;
    int m_nSpeakerVolume = 255;
    int m_nVideoFlip = 0;
    int m_nCamIndex = 0;
    int m_nCamWidth = 320;
    int m_nCamHeight = 240;

    // HWP toolbar options.
    int m_nHwpUse = 1;
    int m_nHwpMenu = 1;
    int m_nHwpStandard = 1;
    int m_nHwpFormat = 1;
    int m_nHwpImage = 0;
    int m_nHwpDraw = 0;
    int m_nHwpTable = 0;
    int m_nHwpNumberBullet = 0;
    int m_nHwpHeaderFooter = 0;
    int m_nHwpMasterPage = 0;
    int m_nHwpNote = 0;

    std::array<COLORREF, kBoardColorCount> m_crBoardColor{RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 0, 255),
                                                          RGB(255, 255, 0), RGB(255, 255, 255)};

    FixedText<100> m_szServerAddr;
    int m_nServerPort = 0;
    FixedText<100> m_szSiteCode;
    FixedText<100> m_szSiteFtpHost;
    int m_nSiteFtpPort = 0;
    FixedText<100> m_szFileServerAddr;
    int m_nFileServerPort = 0;
    FixedText<100> m_szStorageAddr;
    int m_nStoragePort = kStoragePort;
    FixedText<40> m_szUserId;
    FixedText<60> m_szPassword;
    FixedText<40> m_szOwnerId;
    FixedText<260> m_szUserDataDir;
    FixedText<260> m_szCommonDataDir;
    FixedText<260> m_szBoardFilesDir;

    // The task of this start.
    int m_nQuestionNo = -1;
    FixedText<260> m_szQuestionRoom;
    FixedText<40> m_szExamUserId;
    FixedText<40> m_szExamUserName;
    int m_nAcademyId = 0;
    int m_nEstimateId = 0;
    int m_nTaskNo = 0;
    int m_nCategoryId = 0;
    int m_nQuestionCategory = 0;

    std::vector<std::wstring> m_loginIds;

    CClientConfig();
};

// The font of the recording's text: the system's default GUI font with the face "Arial".
LOGFONTW DefaultRecTextFont();

// The user is the owner (teacher) of the class when user id and owner id are equal
// ignoring case; the boards, the exam road and the recording upload follow this rule.
bool IsOwner(const CClientConfig& config);

// The task the switches chose.
bool IsExamTask(const CClientConfig& config);           // "/EAD:" > 0 and "/EID:" > 0
BOOL IsQuestionTask(const CClientConfig& config);       // no site code and "/MQN:" > 0
BOOL IsSiteQuestionTask(const CClientConfig& config);   // a site code and "/MQN:" > 0
BOOL IsSiteLectureTask(const CClientConfig& config);    // a site code, no question, "/EAD:" and "/ECD:" > 0

// Puts `id` at the front of the login history: an entry equal to it ignoring case is
// removed first, and the oldest is dropped when the list would grow past six. An empty
// id changes nothing.
void AddLoginIdToHistory(std::wstring_view id, CClientConfig& config);
