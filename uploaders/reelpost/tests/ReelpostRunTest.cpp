// Reelpost run as the client shell runs it, against a real FTP server (through the
// file-sharing kit) and a real HTTP server (through the gate).
#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QProcess>

#include <sys/stat.h>

#include <filesystem>

#include "platform/Clock.h"
#include "platform/CommandLine.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "platform/TextCodec.h"
#include "testing/FtpServer.h"
#include "testing/HttpServer.h"
#include "testing/LoopbackHost.h"
#include "testing/PollUntil.h"
#include "testing/TestFolder.h"
#include "uploaders/common/tests/UploadLogText.h"
#include "uploaders/common/tests/UploaderTestFolders.h"

namespace fs = std::filesystem;

namespace {

struct ReelpostRun {
    bool finished = false;
    std::string console;  // the Logger's console lines
};

std::string Today()
{
    const platform::LocalTime now = platform::GetLocalTime();
    return platform::FormatA("%04d%02d%02d", now.year, now.month, now.day);
}

class ReelpostRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ftp.Running()) << ftp.Error();
        folders.SetFileServerAccount(ftp.User(), ftp.Password());
        fs::create_directories(folders.Local() / "rec");
        content = folders.Local() / "rec" / "과제 1-3.mp4";
        TestFolder::Write(content, std::string(300000, 'v'));
        fs::create_directories(ftp.Root() / "DocFiles/_NOTE_/lee");
    }

    // The shell's assignment line for `content`, with more switches appended.
    std::wstring AssignmentLine(const std::wstring& more = L"") const
    {
        return platform::FormatW(L" /UID:\"kim\" /ALS:\"김 선생\" /SSI:\"%s\" /SSP:%d /CSI:\"%s\" /CSP:10445"
                                 L" /RBN:\"ZEPHA\" /MQN:-1 /MOI:\"lee\" /QTA:\"\" /MRN:\"\" /CFP:\"%s\" /MQT:\"\""
                                 L" /WSF:0 /INC:1 /CVT:100 %s /NUF:\"\\DocFiles\\_NOTE_\\lee\\",
                                 ftp.HostW().c_str(), ftp.Port(), ftp.HostW().c_str(), ContentW().c_str(),
                                 more.c_str());
    }

    // Starts the uploader in `process` with the command line `line`, split as the shell
    // splits it.
    static void StartReelpost(QProcess& process, const std::wstring& line)
    {
        process.setProgram(QCoreApplication::applicationDirPath() + "/ZIZoviduzo/Reelpost");
        QStringList arguments;
        for (const std::wstring& piece : platform::SplitCommandLine(line))
            arguments << QString::fromStdWString(piece);
        process.setArguments(arguments);
        process.start();
    }

    ReelpostRun RunReelpost(const std::wstring& line)
    {
        QProcess process;
        StartReelpost(process, line);
        ReelpostRun run;
        run.finished = process.waitForFinished(60000);
        if (!run.finished)
            process.kill();
        run.console = process.readAllStandardError().toStdString();
        // The program sets no exit code of its own: anything else is a crash or a sanitizer report.
        EXPECT_TRUE(run.finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            << run.console;
        return run;
    }

    std::wstring ContentW() const { return platform::FromUtf8(content.string()); }
    std::wstring Result(const std::wstring& key) const
    {
        return platform::ReadProfileString(platform::FromUtf8((folders.Local() / "Inkvale/Temp/fu_result.ini").string()),
                                           L"INFO", platform::ProfileKeyOf(key));
    }
    fs::path Uploaded() const { return ftp.Root() / "DocFiles/_NOTE_/lee" / content.filename(); }

    UploaderTestFolders folders;
    FtpServer ftp;
    fs::path content;
};

}  // namespace

TEST_F(ReelpostRunTest, AnOrdinaryLineUploadsIntoTheContentFolderAndWritesOk)
{
    const ReelpostRun run = RunReelpost(AssignmentLine());
    ASSERT_TRUE(run.finished);
    ASSERT_TRUE(fs::exists(Uploaded())) << run.console;
    EXPECT_EQ(fs::file_size(Uploaded()), 300000u);
    EXPECT_EQ(Result(ContentW()), L"OK");
    EXPECT_NE(run.console.find("CReelpostDlg::UploadNextFile =>  104"), std::string::npos) << run.console;

    // What the uploader keeps about the person's files, its result and its log, is this
    // account's alone.
    const fs::perms own = fs::perms::owner_read | fs::perms::owner_write;
    EXPECT_EQ(fs::status(folders.Local() / "Inkvale/Temp").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(folders.Local() / "Inkvale/Temp/fu_result.ini").permissions() & fs::perms::all, own);
    int logs = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folders.Documents() / "VELQUOR" / "Reelpost" / "Log")) {
        if (!entry.is_regular_file())
            continue;
        ++logs;
        EXPECT_EQ(entry.status().permissions() & fs::perms::all, own) << entry.path();
    }
    EXPECT_GT(logs, 0) << "the uploader logged nothing";
}

// A folder that holds a file of the name (the student's earlier hand-in, or one stored
// after the shell listed the folder): it keeps every byte, and the shell learns FAIL.
TEST_F(ReelpostRunTest, AFileOfTheNameOnTheServerIsKeptAndFails)
{
    TestFolder::Write(Uploaded(), "the first recording");
    const ReelpostRun run = RunReelpost(AssignmentLine());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(TestFolder::Read(Uploaded()), "the first recording");
    EXPECT_EQ(Result(ContentW()), L"FAIL");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Uploaded().parent_path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{content.filename().string()});
}

// The uploader killed (kill -9) half-way through its upload to a slowed server: the
// student's folder holds no cut file under the recording's name, and the student's
// earlier recording keeps every byte.
TEST_F(ReelpostRunTest, AnUploaderKilledHalfWayLeavesNoCutFileUnderARealName)
{
    FtpServer::Options options;
    options.rateBytesPerSecond = 32 * 1024;
    FtpServer slow(options);
    ASSERT_TRUE(slow.Running()) << slow.Error();
    folders.SetFileServerAccount(slow.User(), slow.Password());
    const fs::path folder = slow.Root() / "DocFiles/_NOTE_/lee";
    fs::create_directories(folder);
    TestFolder::Write(folder / "과제 1-2.mp4", "the earlier recording");
    std::wstring line = AssignmentLine();
    const std::wstring fast = platform::FormatW(L"/SSP:%d", ftp.Port());
    line.replace(line.find(fast), fast.size(), platform::FormatW(L"/SSP:%d", slow.Port()));

    QProcess process;
    StartReelpost(process, line);
    ASSERT_TRUE(process.waitForStarted(10000));
    // Half-way: a file of the upload holds some of the recording's bytes.
    const bool halfWay = PollUntil(
        [&] {
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(folder, ec))
                if (entry.path().filename() != "과제 1-2.mp4" && entry.file_size(ec) > 0)
                    return true;
            return false;
        },
        std::chrono::seconds(30));
    ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
    process.waitForFinished(10000);
    ASSERT_TRUE(halfWay) << "the upload never started";
    EXPECT_FALSE(fs::exists(folder / content.filename())) << "no file under the real name";
    EXPECT_EQ(TestFolder::Read(folder / "과제 1-2.mp4"), "the earlier recording");
}

TEST_F(ReelpostRunTest, FailuresWriteFailAndCountInTheErrorFile)
{
    // A comma in the file name: nothing is uploaded, and the shell still learns of it.
    const fs::path comma = folders.Local() / "rec" / "a,b.mp4";
    TestFolder::Write(comma, "x");
    const std::wstring commaKey = platform::FromUtf8(comma.string());
    std::wstring line = AssignmentLine();
    line.replace(line.find(ContentW()), ContentW().size(), commaKey);
    ASSERT_TRUE(RunReelpost(line).finished);
    EXPECT_EQ(Result(commaKey), L"FAIL");
    EXPECT_FALSE(fs::exists(ftp.Root() / "DocFiles/_NOTE_/lee/a,b.mp4"));

    // A file the kit will not take: the upload never starts, which is no success.
    const fs::path odd = folders.Local() / "rec" / "odd\x01name.mp4";
    TestFolder::Write(odd, "x");
    const std::wstring oddKey = platform::FromUtf8(odd.string());
    std::wstring oddLine = AssignmentLine();
    oddLine.replace(oddLine.find(ContentW()), ContentW().size(), oddKey);
    ASSERT_TRUE(RunReelpost(oddLine).finished);
    EXPECT_EQ(Result(oddKey), L"FAIL");

    // A content folder that climbs out of the server root.
    std::wstring climb = AssignmentLine();
    climb.replace(climb.find(L"\\DocFiles\\_NOTE_\\lee\\"), 21, L"\\DocFiles\\..\\..\\x\\");
    ASSERT_TRUE(RunReelpost(climb).finished);
    EXPECT_EQ(Result(ContentW()), L"FAIL");

    // The file server is down: FAIL, and the stored error count goes up by one.
    const fs::path acf = folders.Local() / "count.ini";
    TestFolder::Write(acf, "[UPDATE]\nERRORCOUNT=4\n");
    ftp.Stop();
    const ReelpostRun down = RunReelpost(AssignmentLine(L"/ACF:\"" + platform::FromUtf8(acf.string()) + L"\""));
    ASSERT_TRUE(down.finished);
    EXPECT_EQ(Result(ContentW()), L"FAIL");
    EXPECT_EQ(platform::ReadProfileString(platform::FromUtf8(acf.string()), L"UPDATE", L"ERRORCOUNT"), L"5");
    EXPECT_EQ(platform::ReadProfileString(platform::FromUtf8(acf.string()), L"UPDATE", L"ERROR"), L"1");

    // A start failure (the file is missing) sets the count to 100; a missing count file stays missing.
    const std::wstring missing = platform::FromUtf8((folders.Local() / "rec" / "gone.mp4").string());
    std::wstring start = AssignmentLine(L"/ACF:\"" + platform::FromUtf8(acf.string()) + L"\"");
    start.replace(start.find(ContentW()), ContentW().size(), missing);
    ASSERT_TRUE(RunReelpost(start).finished);
    EXPECT_EQ(Result(missing), L"FAIL");
    EXPECT_EQ(platform::ReadProfileString(platform::FromUtf8(acf.string()), L"UPDATE", L"ERRORCOUNT"), L"100");
    const fs::path never = folders.Local() / "never.ini";
    ASSERT_TRUE(RunReelpost(AssignmentLine(L"/ACF:\"" + platform::FromUtf8(never.string()) + L"\"")).finished);
    EXPECT_FALSE(fs::exists(never));
}

TEST_F(ReelpostRunTest, AQuestionGoesIntoTheDayFolderAndWritesNoResult)
{
    const fs::path day = ftp.Root() / "TOVALA_CONTNT" / "kim" / Today();
    fs::create_directories(day);
    const std::wstring line = platform::FormatW(
        L" /UID:\"kim\" /ALS:\"김 선생\" /SSI:\"%s\" /SSP:%d /CSI:\"%s\" /CSP:10445 /RBN:\"ZEPHA\" /MQN:17"
        L" /MOI:\"lee\" /QTA:\"이 학생\" /MRN:\"3반\" /MFP:\"%s\" /MQT:\"원의 넓이\" /WSF:5 /EVT:\"강의 제목\"",
        ftp.HostW().c_str(), ftp.Port(), ftp.HostW().c_str(), ContentW().c_str());
    const ReelpostRun run = RunReelpost(line);
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(fs::exists(day / content.filename())) << run.console;
    EXPECT_FALSE(fs::exists(folders.Local() / "Inkvale/Temp/fu_result.ini"));
    EXPECT_NE(run.console.find("modal message box answered 1 without an answerer: 강의 제목"), std::string::npos)
        << "the self-lecture title is shown in a box";
}

TEST_F(ReelpostRunTest, AConversionIsRequestedOnceAndARefusalFails)
{
    HttpServer http;
    ASSERT_TRUE(http.Running()) << http.Error();
    folders.SetGateUrl("Reelgate", http.BaseUrl());
    ASSERT_TRUE(RunReelpost(AssignmentLine(L"/UCT:1")).finished);
    EXPECT_EQ(Result(ContentW()), L"OK");
    ASSERT_EQ(http.RequestPaths(), std::vector<std::string>{"/ToMP4V3"});
    const std::string body = http.PostBodies().at(0);
    EXPECT_NE(body.find("\"DATATYPE\" : \"1004\""), std::string::npos) << body;
    EXPECT_NE(body.find("\"SRCFILE\" : \"\\\\DocFiles\\\\_NOTE_\\\\lee\\\\과제 1-3.mp4\""), std::string::npos) << body;

    const std::wstring noAnswer = L"ToMP4V3 응답 없음 => 요청은 전달되었으나 서버의 응답을 받지 못함(처리되었을 수 있음)";
    // Each run hands in anew: the earlier run's file goes, as a name never taken twice.
    fs::remove(Uploaded());
    folders.SetGateUrl("Reelgate", http.BaseUrl() + "refuse/");
    ASSERT_TRUE(RunReelpost(AssignmentLine(L"/UCT:1")).finished);
    EXPECT_EQ(Result(ContentW()), L"FAIL");
    EXPECT_EQ(http.RequestPaths().size(), 2u);
    EXPECT_EQ(ReadUploadLog(folders.Documents(), "Reelpost", "").find(noAnswer), std::wstring::npos);

    // An answer cut short is no failure of the upload: the result and the log say the
    // request may have been taken, so nobody asks for the conversion a second time.
    fs::remove(Uploaded());
    folders.SetGateUrl("Reelgate", http.BaseUrl() + "truncated/");
    ASSERT_TRUE(RunReelpost(AssignmentLine(L"/UCT:1")).finished);
    EXPECT_EQ(Result(ContentW()), L"NOANSWER");
    EXPECT_EQ(http.RequestPaths().size(), 3u) << "sent once";
    const std::wstring log = ReadUploadLog(folders.Documents(), "Reelpost", "");
    EXPECT_NE(log.find(noAnswer), std::wstring::npos) << platform::ToUtf8(log);
}

TEST_F(ReelpostRunTest, AShortGateAddressSendsToTheFileServerAtPort10443)
{
    const std::string host = FreeLoopbackHost({10443});
    ASSERT_FALSE(host.empty());
    HttpServer::Options options;
    options.host = host;
    options.port = 10443;
    HttpServer gate(options);
    ASSERT_TRUE(gate.Running()) << gate.Error();
    FtpServer::Options ftpOptions;
    ftpOptions.host = host;
    FtpServer files(ftpOptions);
    ASSERT_TRUE(files.Running()) << files.Error();
    folders.SetFileServerAccount(files.User(), files.Password());
    fs::create_directories(files.Root() / "DocFiles/_NOTE_/lee");

    std::wstring line = AssignmentLine(L"/UCT:1");
    const std::wstring ftpPart = platform::FormatW(L"/SSI:\"%s\" /SSP:%d /CSI:\"%s\"", ftp.HostW().c_str(),
                                                   ftp.Port(), ftp.HostW().c_str());
    line.replace(line.find(ftpPart), ftpPart.size(),
                 platform::FormatW(L"/SSI:\"%s\" /SSP:%d /CSI:\"abcdef\"", files.HostW().c_str(), files.Port()));
    ASSERT_TRUE(RunReelpost(line).finished);
    EXPECT_TRUE(fs::exists(files.Root() / "DocFiles/_NOTE_/lee" / content.filename()));
    EXPECT_EQ(gate.RequestPaths(), std::vector<std::string>{"/ToMP4V3"});
    EXPECT_EQ(Result(ContentW()), L"OK");
}

TEST_F(ReelpostRunTest, TheConverterRunsOnlyForAQuestionLine)
{
    // The converter writes the file named last on its line and notes that it ran.
    const fs::path marker = folders.Local() / "converter-ran";
    fs::create_directories(folders.Program() / "files");
    const fs::path script = folders.Program() / "files/Reelsmith";
    TestFolder::Write(script, "#!/bin/sh\necho \"$1\" > '" + marker.string() +
                                  "'\nout=$(echo \"$1\" | cut -d'|' -f3)\nprintf joined > \"$out\"\n");
    ::chmod(script.c_str(), 0755);

    const fs::path made = folders.Local() / "rec" / "joined.mp4";
    const std::wstring madeW = platform::FromUtf8(made.string());
    std::wstring lecture = AssignmentLine(L"/MEG:1 /VDF:\"/v.avi\" /ADF:\"/a.wav\"");
    ASSERT_TRUE(RunReelpost(lecture).finished);
    EXPECT_FALSE(fs::exists(marker)) << "\"/MQN:\" -1 never runs the converter";
    EXPECT_TRUE(fs::exists(Uploaded()));

    // "/MQN:" 0 with "/MEG:" 1: the converter makes "/CFP:", which is then uploaded.
    const fs::path question = folders.Local() / "rec" / "q.avi";
    TestFolder::Write(question, "q");
    std::wstring line = AssignmentLine(L"/MEG:1 /VDF:\"/v.avi\" /ADF:\"/a.wav\" /MFP:\"" +
                                       platform::FromUtf8(question.string()) + L"\"");
    line.replace(line.find(L"/MQN:-1"), 7, L"/MQN:0");
    line.replace(line.find(ContentW()), ContentW().size(), madeW);
    ASSERT_TRUE(RunReelpost(line).finished);
    EXPECT_EQ(TestFolder::Read(marker), "/v.avi|/a.wav|" + made.string() + "|\n");
    EXPECT_EQ(TestFolder::Read(ftp.Root() / "DocFiles/_NOTE_/lee/joined.mp4"), "joined");
    EXPECT_EQ(Result(madeW), L"OK");
}

TEST_F(ReelpostRunTest, EveryFileNameGetsItsOwnResult)
{
    // Copies named after server folders: '=', '[' and ']' in them, and two names that
    // differ in case only, one of them missing (so it fails).
    const struct {
        const char* name;
        bool present;
        const wchar_t* result;
    } files[] = {
        {"Lab=1 [week 3]-2.mp4", true, L"OK"},
        {"x]y[-3.mp4", true, L"OK"},
        {"lab=1 [Week 3]-2.mp4", false, L"FAIL"},
    };
    for (const auto& f : files) {
        const fs::path path = folders.Local() / "rec" / f.name;
        if (f.present)
            TestFolder::Write(path, "video");
        const std::wstring name = platform::FromUtf8(path.string());
        std::wstring line = AssignmentLine();
        line.replace(line.find(ContentW()), ContentW().size(), name);
        ASSERT_TRUE(RunReelpost(line).finished) << f.name;
    }
    for (const auto& f : files) {
        EXPECT_EQ(Result(platform::FromUtf8((folders.Local() / "rec" / f.name).string())), f.result) << f.name;
        if (f.present)
            EXPECT_TRUE(fs::exists(ftp.Root() / "DocFiles/_NOTE_/lee" / f.name)) << f.name;
    }
}
