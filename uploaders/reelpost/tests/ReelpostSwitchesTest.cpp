#include <gtest/gtest.h>

#include <filesystem>

#include "platform/CommandLine.h"
#include "platform/Profile.h"
#include "platform/TextCodec.h"
#include "testing/TestFolder.h"
#include "uploaders/common/tests/UploaderTestFolders.h"
#include "uploaders/reelpost/LectureSwitches.h"
#include "uploaders/reelpost/ReelpostApp.h"
#include "uploaders/reelpost/ReelpostReport.h"

namespace fs = std::filesystem;

namespace {

// The line the client shell builds for an assignment upload: every text value in
// double quotes, every switch after one space, the content folder's quote left open.
const wchar_t kShellAssignmentLine[] =
    L" /UID:\"kim\" /ALS:\"김 선생\" /SSI:\"10.1.2.3\" /SSP:2121 /CSI:\"10.1.2.3\" /CSP:10445 /RBN:\"ZEPHA\""
    L" /MQN:-1 /MOI:\"lee\" /QTA:\"\" /MRN:\"\" /CFP:\"/home/kim/VARSK_ZEPHA/TempUpload/과제 1-3.mp4\""
    L" /MQT:\"\" /WSF:0 /INC:1 /CVT:100 /NUF:\"\\DocFiles\\_NOTE_\\lee\\kim(김 선생)_lee\\과제 1\\";

const wchar_t kShellQuestionLine[] =
    L" /UID:\"kim\" /ALS:\"김 선생\" /SSI:\"10.1.2.3\" /SSP:2121 /CSI:\"10.1.2.3\" /CSP:10445 /RBN:\"ZEPHA\""
    L" /MQN:17 /MOI:\"lee\" /QTA:\"이 학생\" /MRN:\"3반\" /MFP:\"/home/kim/rec/answer.avi\" /MQT:\"원의 넓이\" /WSF:5";

std::string U8(const std::wstring& text) { return platform::ToUtf8(text); }

}  // namespace

TEST(ReelpostSwitches, TheShellsLinesParseIntoTheirValues)
{
    ReelpostConfig c;
    ReadLectureSwitches(platform::SplitCommandLine(kShellAssignmentLine), c);
    EXPECT_EQ(U8(c.userId), "kim");
    EXPECT_EQ(U8(c.userName), "김 선생");
    EXPECT_EQ(U8(c.serverAddress), "10.1.2.3");
    EXPECT_EQ(c.serverPort, 2121);
    EXPECT_EQ(U8(c.gateAddress), "10.1.2.3");
    EXPECT_EQ(c.gatePort, 10445);
    EXPECT_EQ(c.questionSeq, -1);
    EXPECT_EQ(U8(c.questionOwnerId), "lee");
    EXPECT_EQ(U8(c.questionOwnerName), "");
    EXPECT_EQ(U8(c.contentFile), "/home/kim/VARSK_ZEPHA/TempUpload/과제 1-3.mp4");
    EXPECT_EQ(c.windowShow, 0);
    EXPECT_EQ(c.ordinaryContent, 1);
    EXPECT_EQ(c.videoContentType, 100);
    EXPECT_EQ(U8(c.contentFolder), "\\DocFiles\\_NOTE_\\lee\\kim(김 선생)_lee\\과제 1\\")
        << "the open quote runs to the end of the line";
    EXPECT_EQ(c.useConversion, 0);

    ReelpostConfig q;
    ReadLectureSwitches(platform::SplitCommandLine(kShellQuestionLine), q);
    EXPECT_EQ(q.questionSeq, 17);
    EXPECT_EQ(U8(q.questionOwnerName), "이 학생");
    EXPECT_EQ(U8(q.roomName), "3반");
    EXPECT_EQ(U8(q.questionFile), "/home/kim/rec/answer.avi");
    EXPECT_EQ(U8(q.questionTitle), "원의 넓이");
    EXPECT_EQ(q.windowShow, 5);
    EXPECT_EQ(q.ordinaryContent, 0);
}

TEST(ReelpostSwitches, NamesMatchInAnyCaseValuesAreTrimmedAndCutAndOthersIgnored)
{
    ReelpostConfig c;
    c.serverAddress = L"from-file";
    c.serverPort = 21;
    EXPECT_TRUE(ReadLectureSwitch(L"/uid:  kim\t", c));
    EXPECT_TRUE(ReadLectureSwitch(L"/Uct:1", c));
    EXPECT_TRUE(ReadLectureSwitch(L"/EVT:" + std::wstring(600, L'e'), c));
    EXPECT_TRUE(ReadLectureSwitch(L"/QTA:" + std::wstring(70, L'q'), c));
    EXPECT_FALSE(ReadLectureSwitch(L"/RBN:ZEPHA", c));
    EXPECT_FALSE(ReadLectureSwitch(L"/usr/bin/Reelpost", c));
    EXPECT_FALSE(ReadLectureSwitch(L"/UI", c));
    EXPECT_EQ(c.userId, L"kim");
    EXPECT_EQ(c.useConversion, 1);
    EXPECT_EQ(c.selfLectureTitle.size(), 511u);
    EXPECT_EQ(c.questionOwnerName.size(), 63u);
    EXPECT_EQ(c.serverAddress, L"from-file") << "a switch not given keeps the file's value";
    EXPECT_EQ(c.serverPort, 21);
}

TEST(ReelpostSwitches, TheSettingsFileGivesTheProductValues)
{
    TestFolder dir;
    TestFolder::Write(dir / "client.yol", "[PRODUCT]\nCAP=Velquor\nUAR=0\nFIP=10.0.0.9\nFSP=2100\nFRF=LECTURE\n");
    ReelpostConfig c;
    ReadReelpostSettings(platform::FromUtf8((dir / "client.yol").string()), c);
    EXPECT_EQ(c.caption, L"Velquor");
    EXPECT_EQ(c.uploadAllowed, 0);
    EXPECT_EQ(c.serverAddress, L"10.0.0.9");
    EXPECT_EQ(c.serverPort, 2100);
    EXPECT_EQ(c.rootFolder, L"LECTURE");

    ReelpostConfig none;
    ReadReelpostSettings(L"/nonexistent/client.yol", none);
    EXPECT_EQ(none.uploadAllowed, 1);
    EXPECT_EQ(none.serverPort, 0);
}

TEST(ReelpostSwitches, TheCaseDecidesTheServerFolderAndTheFile)
{
    const platform::LocalTime day{2024, 3, 6, 9, 10, 0, 0, 0};
    ReelpostConfig base;
    base.userId = L"kim";
    base.rootFolder = L"LECTURE";
    base.contentFile = L"/r/c.mp4";
    base.questionFile = L"/r/q.avi";
    base.contentFolder = L"\\DocFiles\\x\\";

    struct Case {
        int mqn, cvt, inc;
        const wchar_t* folder;
        const wchar_t* file;
    } cases[] = {
        {5, 101, 1, L"\\TOVALA_CONTNT\\kim\\20240309", L"/r/q.avi"},
        {0, 101, 1, L"\\SELE_LECTURE_CONTNT\\kim\\20240309", L"/r/q.avi"},
        {-1, 101, 0, L"\\SELE_LECTURE_CONTNT\\kim\\20240309", L"/r/q.avi"},
        {0, 100, 1, L"\\DocFiles\\x\\", L"/r/c.mp4"},
        {-1, 0, 0, L"\\LECTURE\\kim\\20240309", L"/r/c.mp4"},
    };
    for (const Case& k : cases) {
        ReelpostConfig c = base;
        c.questionSeq = k.mqn;
        c.videoContentType = k.cvt;
        c.ordinaryContent = k.inc;
        const LectureUploadTarget target = ChooseUploadTarget(c, day);
        EXPECT_EQ(target.serverFolder, k.folder) << k.mqn << " " << k.cvt << " " << k.inc;
        EXPECT_EQ(target.file, k.file);
    }
}

TEST(ReelpostSwitches, TheGateIsTheOwnAddressOnlyForOrdinaryContentWithALongAddressAndAPort)
{
    struct Case {
        const wchar_t* csi;
        int csp, inc;
        const wchar_t* host;
        int port;
    } cases[] = {
        {L"gate.example", 8080, 1, L"gate.example", 8080},
        {L"gate.example", 8080, 0, L"files", 2121},
        {L"abcdef", 8080, 1, L"files", 10443},  // six characters are too few
        {L"gate.example", 0, 1, L"files", 10443},
        {L"abcdef", 8080, 0, L"files", 2121},
    };
    for (const Case& k : cases) {
        ReelpostConfig c;
        c.serverAddress = L"files";
        c.serverPort = 2121;
        c.gateAddress = k.csi;
        c.gatePort = k.csp;
        c.ordinaryContent = k.inc;
        const LectureGate gate = ChooseGate(c);
        EXPECT_EQ(gate.host, k.host) << U8(k.csi) << " " << k.csp << " " << k.inc;
        EXPECT_EQ(gate.port, k.port);
    }
}

TEST(ReelpostSwitches, ResultFilesTakeTheOutcomeAndTheErrorCountOnlyWhereItExists)
{
    UploaderTestFolders folders;
    const fs::path acf = folders.Local() / "acf.ini";
    ReelpostConfig c;
    c.contentFile = L"/r/a b.mp4";
    c.errorCountFile = platform::FromUtf8(acf.string());

    ReportUploadFailure(c);
    EXPECT_FALSE(fs::exists(acf)) << "the error-count file is never created";
    EXPECT_FALSE(fs::exists(folders.Local() / "Inkvale/Temp/fu_result.ini")) << "only ordinary content has a result";

    TestFolder::Write(acf, "[UPDATE]\nERRORCOUNT=4\n");
    ReportUploadFailure(c);
    EXPECT_EQ(platform::ReadProfileString(c.errorCountFile, L"UPDATE", L"ERRORCOUNT"), L"5");
    EXPECT_EQ(platform::ReadProfileString(c.errorCountFile, L"UPDATE", L"ERROR"), L"1");
    ReportUploadSuccess(c);
    EXPECT_EQ(platform::ReadProfileString(c.errorCountFile, L"UPDATE", L"ERROR"), L"9999");
    EXPECT_EQ(platform::ReadProfileString(c.errorCountFile, L"UPDATE", L"ERRORCOUNT"), L"5");
    ReportStartFailure(c);
    EXPECT_EQ(platform::ReadProfileString(c.errorCountFile, L"UPDATE", L"ERRORCOUNT"), L"100");

    TestFolder::Write(acf, "[UPDATE]\nERRORCOUNT=\n");
    ReportUploadFailure(c);
    EXPECT_EQ(platform::ReadProfileString(c.errorCountFile, L"UPDATE", L"ERRORCOUNT"), L"1");

    c.ordinaryContent = 1;
    ReportUploadSuccess(c);
    EXPECT_EQ(UploadResultFile(), platform::FromUtf8((folders.Local() / "Inkvale/Temp/fu_result.ini").string()));
    EXPECT_EQ(platform::ReadProfileString(UploadResultFile(), L"INFO", L"/r/a b.mp4"), L"OK");
    ReportUploadFailure(c);
    EXPECT_EQ(platform::ReadProfileString(UploadResultFile(), L"INFO", L"/r/a b.mp4"), L"FAIL");
}
