#include "uploaders/common/UploadRequests.h"

#include <algorithm>

#include "kits/reelgate/Reelgate.h"
#include "platform/Format.h"
#include "platform/PathText.h"
#include "uploaders/common/FileNames.h"
#include "uploaders/common/JsonRequest.h"
#include "uploaders/common/UploadLog.h"

namespace {

constexpr int kSelfLectureType = 101;

// "DATATYPE" by video type: conversion, folder delete, folder rename, file delete,
// file rename.
struct DataTypes {
    const wchar_t* convert;
    const wchar_t* deleteFolder;
    const wchar_t* renameFolder;
    const wchar_t* deleteFile;
    const wchar_t* renameFile;
};
constexpr DataTypes kDataTypes[] = {
    {L"0", L"1000", L"1001", L"1002", L"1003"},
    {L"7000", L"7001", L"7002", L"7003", L"7004"},
    {L"8000", L"8001", L"8002", L"8003", L"8004"},
};

const DataTypes& TypesOf(int videoType)
{
    return kDataTypes[videoType >= 0 && videoType < static_cast<int>(std::size(kDataTypes)) ? videoType : 0];
}

std::wstring WithoutTrailingSeparator(std::wstring_view folder)
{
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.remove_suffix(1);
    return std::wstring(folder);
}

std::wstring Slashed(std::wstring_view text)
{
    std::wstring out(text);
    std::replace(out.begin(), out.end(), L'\\', L'/');
    return out;
}

// The members every conversion request carries.
void SetConvertFiles(CJsonRequest& request, std::wstring_view userId, std::wstring_view userName,
                     const std::wstring& folder, std::wstring_view uploadedFile)
{
    const std::wstring name(platform::FileNameOf(uploadedFile));
    request.SetJsonString(userId, L"OWNERID");
    request.SetJsonString(userName, L"OWNERNAME");
    request.SetJsonString(platform::FormatW(L"%s\\%s", folder.c_str(), name.c_str()), L"SRCFILE");
    request.SetJsonString(platform::FormatW(L"%s\\%s.mp4", folder.c_str(), TitleOf(name).c_str()), L"MP4FILE");
    request.SetJsonString(L"0", L"MP4OUTQUAILTY");
    request.SetJsonString(L"4", L"MP4RESOLUTION");
}

struct Member {
    const wchar_t* key;
    std::wstring value;
};

// A table update: the members every one carries, then its own, with every backslash
// of a folder or file sent as "/".
std::wstring TableUpdate(const SendwellConfig& config, const wchar_t* dataType, std::initializer_list<Member> members)
{
    CJsonRequest request;
    request.SetJsonString(config.userId, L"OWNERID");
    request.SetJsonString(config.userName, L"OWNERNAME");
    request.SetJsonString(dataType, L"DATATYPE");
    request.SetJsonString(config.userId, L"VCCOWNERID");
    for (const Member& member : members)
        request.SetJsonString(Slashed(member.value), member.key);
    return request.JsonToString();
}

struct LogLine {
    const wchar_t* format;  // "%d" the gate's result, "%s" the name
    std::wstring name;
};

thread_local int t_lastOutcome = kGateRefused;

// Hands a request to the gate (nothing when the text is empty) and keeps what became of
// it. A request without a complete answer is logged apart: the server may have taken it.
int Send(int (*gate)(const wchar_t*), const wchar_t* name, const std::wstring& text)
{
    t_lastOutcome = kGateRefused;
    if (text.empty())
        return 0;
    const int result = gate(text.c_str());
    t_lastOutcome = result ? kGateAccepted : Portreeve_GetLastResult();
    if (t_lastOutcome == kGateNoAnswer)
        WriteLog(L"%s 응답 없음 => 요청은 전달되었으나 서버의 응답을 받지 못함(처리되었을 수 있음)", name);
    return result;
}

// Sends a table update and logs its lines with the gate's result.
int SendTableUpdate(const std::wstring& text, std::initializer_list<LogLine> lines)
{
    const int result = Send(&Portreeve_UpdateVCTableV3, L"UpdateVCTableV3", text);
    for (const LogLine& line : lines)
        WriteLog(line.format, result, Slashed(line.name).c_str());
    return result;
}

int SendConvert(const std::wstring& text) { return Send(&Portreeve_ToMP4V3, L"ToMP4V3", text); }

}  // namespace

std::wstring BuildLectureConvert(const ReelpostConfig& config, std::wstring_view serverFolder,
                                 std::wstring_view uploadedFile)
{
    if (uploadedFile.empty())
        return {};
    CJsonRequest request;
    SetConvertFiles(request, config.userId, config.userName, WithoutTrailingSeparator(serverFolder), uploadedFile);
    request.SetJsonNumber(config.videoContentType, L"VIDEOCONTENTTYPE");
    if (config.questionSeq >= 1) {
        request.SetJsonString(L"1", L"DATATYPE");
        request.SetJsonString(config.questionOwnerId, L"TVLOWNERID");
        request.SetJsonString(config.questionOwnerName, L"TVLOWNERNAME");
        request.SetJsonNumber(config.questionSeq, L"TVLSEQ");
        request.SetJsonString(config.roomName, L"TVLROOMNAME");
        request.SetJsonString(config.questionTitle, L"TVLQTITLE");
        request.SetJsonString(config.siteKey, L"TVLSITEKEY");
        request.SetJsonNumber(config.academyId, L"TVLACADEMYID");
        request.SetJsonString(config.userId, L"UMSSENDERID");
        request.SetJsonString(config.questionOwnerId, L"UMSRECEIVERID");
    } else if (config.videoContentType == kSelfLectureType) {
        request.SetJsonString(L"1004", L"DATATYPE");
        request.SetJsonString(config.questionOwnerId, L"TVLOWNERID");
        request.SetJsonString(config.questionOwnerName, L"TVLOWNERNAME");
        request.SetJsonString(config.siteKey, L"TVLSITEKEY");
        request.SetJsonNumber(config.academyId, L"TVLACADEMYID");
        request.SetJsonNumber(config.categoryId, L"TVLCATEGORYID");
        request.SetJsonString(config.selfLectureTitle, L"SELFLECTURETITLE");
    } else if (config.ordinaryContent == 0) {
        request.SetJsonString(L"2", L"DATATYPE");
        request.SetJsonNumber(config.courseSeq, L"LIVECURSEQ");
        request.SetJsonNumber(config.lessonSeq, L"LIVELESSONSEQ");
    } else {
        request.SetJsonString(L"1004", L"DATATYPE");
        request.SetJsonString(config.userId, L"UMSSENDERID");
        request.SetJsonString(config.questionOwnerId, L"UMSRECEIVERID");
    }
    return request.JsonToString();
}

int RequestLectureConvert(const ReelpostConfig& config, std::wstring_view serverFolder, std::wstring_view uploadedFile)
{
    return SendConvert(BuildLectureConvert(config, serverFolder, uploadedFile));
}

std::wstring BuildConvert(const SendwellConfig& config, int videoType, std::wstring_view openFolder,
                          std::wstring_view uploadedFile)
{
    if (uploadedFile.empty())
        return {};
    CJsonRequest request;
    SetConvertFiles(request, config.userId, config.userName, std::wstring(openFolder), uploadedFile);
    if (config.questionSeq >= 1) {
        request.SetJsonString(L"1", L"DATATYPE");
        request.SetJsonString(config.questionOwnerId, L"TVLOWNERID");
        request.SetJsonString(config.questionOwnerName, L"TVLOWNERNAME");
        request.SetJsonString(L"1", L"TVLSEQ");
        request.SetJsonString(config.roomName, L"TVLROOMNAME");
        request.SetJsonString(config.userId, L"UMSSENDERID");
        request.SetJsonString(config.questionOwnerId, L"UMSRECEIVERID");
    } else {
        request.SetJsonString(TypesOf(videoType).convert, L"DATATYPE");
    }
    return request.JsonToString();
}

int RequestConvert(const SendwellConfig& config, int videoType, std::wstring_view openFolder,
                   std::wstring_view uploadedFile)
{
    if (uploadedFile.empty()) {
        WriteLog(L"RequestConvert 오류 => 파일명 : %s", std::wstring(uploadedFile).c_str());
        t_lastOutcome = kGateRefused;
        return 0;
    }
    return SendConvert(BuildConvert(config, videoType, openFolder, uploadedFile));
}

std::wstring BuildVccDeleteFolder(const SendwellConfig& config, int videoType, std::wstring_view folder)
{
    return TableUpdate(config, TypesOf(videoType).deleteFolder,
                       {{L"VCCORGFOLDER", std::wstring(folder)}, {L"VCCNEWFOLDER", std::wstring(folder)}});
}

int RequestVccDeleteFolder(const SendwellConfig& config, int videoType, std::wstring_view folder)
{
    return SendTableUpdate(BuildVccDeleteFolder(config, videoType, folder),
                           {{L"폴더삭제 요청(VCC) 결과(%d) => 폴더명 : %s", std::wstring(folder)}});
}

std::wstring BuildVccRenameFolder(const SendwellConfig& config, int videoType, std::wstring_view oldFolder,
                                  std::wstring_view newFolder)
{
    return TableUpdate(config, TypesOf(videoType).renameFolder,
                       {{L"VCCORGFOLDER", std::wstring(oldFolder)}, {L"VCCNEWFOLDER", std::wstring(newFolder)}});
}

int RequestVccRenameFolder(const SendwellConfig& config, int videoType, std::wstring_view oldFolder,
                           std::wstring_view newFolder)
{
    return SendTableUpdate(BuildVccRenameFolder(config, videoType, oldFolder, newFolder),
                           {{L"폴더이름변경 요청(VCC) 결과(%d) => 원본폴더명 : %s", std::wstring(oldFolder)},
                            {L"폴더이름변경 요청(VCC) 결과(%d) => 변경폴더명 : %s", std::wstring(newFolder)}});
}

std::wstring BuildVccDeleteFile(const SendwellConfig& config, int videoType, std::wstring_view folder,
                                std::wstring_view fileName)
{
    return TableUpdate(config, TypesOf(videoType).deleteFile,
                       {{L"VCCORGFOLDER", std::wstring(folder)}, {L"VCCORGFILE", std::wstring(fileName)}});
}

int RequestVccDeleteFile(const SendwellConfig& config, int videoType, std::wstring_view folder,
                         std::wstring_view fileName)
{
    return SendTableUpdate(BuildVccDeleteFile(config, videoType, folder, fileName),
                           {{L"파일삭제 요청(VCC) 결과(%d) => 파일명 : %s", std::wstring(fileName)}});
}

std::wstring BuildVccRenameFile(const SendwellConfig& config, int videoType, std::wstring_view folder,
                                std::wstring_view oldName, std::wstring_view newName)
{
    return TableUpdate(config, TypesOf(videoType).renameFile,
                       {{L"VCCORGFOLDER", std::wstring(folder)},
                        {L"VCCORGFILE", std::wstring(oldName)},
                        {L"VCCNEWFILE", std::wstring(newName)}});
}

int RequestVccRenameFile(const SendwellConfig& config, int videoType, std::wstring_view folder,
                         std::wstring_view oldName, std::wstring_view newName)
{
    return SendTableUpdate(BuildVccRenameFile(config, videoType, folder, oldName, newName),
                           {{L"파일이름변경 요청(VCC) 결과(%d) => 원본파일명 : %s", std::wstring(oldName)},
                            {L"파일이름변경 요청(VCC) 결과(%d) => 변경파일명 : %s", std::wstring(newName)}});
}

int LastRequestOutcome() { return t_lastOutcome; }
