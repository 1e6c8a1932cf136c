// The content uploader without a server: its settings and line, the local list's
// rules, and its start as a program.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QProcess>
#include <QPushButton>

#include <grp.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "platform/NamedMutex.h"
#include "platform/TextCodec.h"
#include "testing/OtherAccount.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"
#include "uploaders/common/tests/UploaderTestFolders.h"
#include "uploaders/sendwell/LocalFiles.h"
#include "uploaders/sendwell/SendwellApp.h"
#include "uploaders/sendwell/SendwellSwitches.h"
#include "uploaders/sendwell/tests/SendwellTestSupport.h"

namespace fs = std::filesystem;

TEST(SendwellRules, SizesReadInTheLargestUnitWithCutHundredths)
{
    struct Case {
        std::uint64_t size;
        const wchar_t* text;
    } cases[] = {
        {0, L"0 B"},
        {1000, L"1,000 B"},
        {1023, L"1,023 B"},
        {2048, L"2 KB"},
        {1536, L"1.50 KB"},
        {100000000, L"95.36 MB"},
        {1048576 * 1000 + 10486, L"1,000.01 MB"},
        {5000000000ULL, L"4.65 GB"},  // all 64 bits
        {1099511627776ULL * 2, L"2,048 GB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileSizeText(c.size), c.text) << c.size;

    EXPECT_TRUE(IsVideoExtension(L"AVI"));
    EXPECT_TRUE(IsVideoExtension(L"flv"));
    EXPECT_FALSE(IsVideoExtension(L"mov"));
    for (const wchar_t* name : {L"a'b.mp4", L"a,b.mp4", L"a~b", L"a\\b", L"a:b", L"a?b", L"a*b", L"a<b", L"a>b", L"a|b"})
        EXPECT_TRUE(HasForbiddenNameChar(name)) << platform::ToUtf8(name);
    EXPECT_FALSE(HasForbiddenNameChar(L"강의 1 (최종).mp4"));
}

TEST(SendwellRules, TheLineGivesTheUserAndTheServerAndThePortIsTheInstallations)
{
    UploaderTestFolders folders;
    TestFolder dir;
    TestFolder::Write(dir / "client.yol", "[PRODUCT]\nCAP=Velquor\nFIP=10.0.0.1\nFSP=2121\nURF=x\n");
    SendwellConfig c;
    ReadSendwellSettings(platform::FromUtf8((dir / "client.yol").string()), c);
    EXPECT_EQ(c.serverAddress, L"10.0.0.1");
    EXPECT_EQ(c.serverPort, 2121);
    ReadSendwellSwitches({L"/usr/bin/Sendwell", L"/uid: kim ", L"/ALS:김 선생", L"/SSP:2100", L"/proxy:1.2.3.4",
                          L"/LID:1042", L"/MQN:3", L"/MRN:3반", L"/MFP:/r/q.avi"},
                         c);
    EXPECT_FALSE(c.hasRbn);
    EXPECT_EQ(c.userId, L"kim");
    EXPECT_EQ(c.userName, L"김 선생");
    EXPECT_EQ(c.serverAddress, L"10.0.0.1");
    EXPECT_EQ(c.serverPort, 10445);
    EXPECT_EQ(c.questionSeq, 3);
    EXPECT_EQ(c.roomName, L"3반");
    ReadSendwellSwitches({L"/RBN:\"ZEPHA\"", L"/SSI:10.0.0.2"}, c);
    EXPECT_TRUE(c.hasRbn);
    EXPECT_EQ(c.serverAddress, L"10.0.0.2");

    // The installation's settings: beside the program as shipped, the all-users file first.
    TestFolder::Write(folders.Program() / "Sendwell.ini", "[FileServer]\nPort=2001\n");
    ReadSendwellSwitches({L"/SSP:2100"}, c);
    EXPECT_EQ(c.serverPort, 2001);
    const struct {
        const char* value;
        int port;
    } overrides[] = {{"3003", 3003}, {" 4004 ", 4004}, {"0", 10445}, {"70000", 10445}, {"12x", 10445}, {"", 2001}};
    for (const auto& o : overrides) {
        TestFolder::Write(folders.Common() / "Sendwell.ini", std::string("[FileServer]\nPort=") + o.value + "\n");
        ReadSendwellSwitches({L"/SSP:2100"}, c);
        EXPECT_EQ(c.serverPort, o.port) << o.value;
    }
}

TEST(SendwellRules, TheLocalListTakesEachVideoTitleOnceAndRefusesForbiddenNames)
{
    UploaderTestFolders folders;
    SendwellAnswers answers;
    platform::ScopedModalAnswerer answer(std::ref(answers));
    SendwellConfig config;
    config.caption = L"Velquor";
    config.serverAddress = L"127.0.0.1";
    CSendwellDlg dialog(config);
    dialog.Create();
    auto file = [&](const std::string& name, std::size_t bytes) {
        TestFolder::Write(folders.Local() / name, std::string(bytes, 'v'));
        return platform::FromUtf8((folders.Local() / name).string());
    };
    dialog.AddLocalFile(file("a.avi", 2048));
    dialog.AddLocalFile(file("a.avi", 2048));
    dialog.AddLocalFile(file("A.mp4", 10));
    dialog.AddLocalFile(file("x.mov", 10));
    EXPECT_EQ(dialog.LocalList().topLevelItemCount(), 1) << "one row per name without extension";
    EXPECT_EQ(dialog.LocalRowText(0, CSendwellDlg::kLocalName), L"a.avi");
    EXPECT_EQ(dialog.LocalRowText(0, CSendwellDlg::kLocalSize), L"2 KB");
    EXPECT_EQ(dialog.LocalRowText(0, CSendwellDlg::kLocalPath), platform::FromUtf8((folders.Local() / "a.avi").string()));
    EXPECT_EQ(dialog.LocalRowText(0, CSendwellDlg::kLocalDate).size(), 22u);  // "2024-03-09 PM 14:05:30"

    dialog.AddLocalFile(file("x,1.mp4", 1));
    EXPECT_EQ(dialog.LocalList().topLevelItemCount(), 1);
    EXPECT_TRUE(answers.Saw(kForbiddenFileNameText));

    dialog.AddLocalFile(platform::FromUtf8((folders.Local() / "gone.wmv").string()));
    ASSERT_EQ(dialog.LocalList().topLevelItemCount(), 2);
    EXPECT_EQ(dialog.LocalRowText(1, CSendwellDlg::kLocalDate), L"알수없슴");
    EXPECT_EQ(dialog.LocalRowText(1, CSendwellDlg::kLocalSize), L"");

    // Buttons: nothing selected, nothing to remove or upload.
    EXPECT_FALSE(dialog.Button(CSendwellDlg::kUploadId)->isEnabled());
    EXPECT_TRUE(dialog.Button(CSendwellDlg::kSelectAllId)->isEnabled());
    dialog.OnSelectAllLocal();
    EXPECT_TRUE(dialog.Button(CSendwellDlg::kRemoveLocalId)->isEnabled());
    answers.boxAnswer = IDNO;
    dialog.OnRemoveLocal();
    EXPECT_EQ(dialog.LocalList().topLevelItemCount(), 2);
    answers.boxAnswer = IDYES;
    dialog.OnRemoveLocal();
    EXPECT_EQ(dialog.LocalList().topLevelItemCount(), 0);
    EXPECT_TRUE(fs::exists(folders.Local() / "a.avi")) << "nothing is deleted on disk";

    // A folder adds the videos directly in it, not those of its sub-folders; drops are taken.
    fs::create_directories(folders.Local() / "videos/inner");
    TestFolder::Write(folders.Local() / "videos/one.mp4", "1");
    TestFolder::Write(folders.Local() / "videos/two.txt", "2");
    TestFolder::Write(folders.Local() / "videos/inner/three.mp4", "3");
    platform::ScopedModalAnswerer chooser([&](platform::ModalRequest& request) {
        auto* browser = qobject_cast<QFileDialog*>(request.dialog);
        if (!browser)
            return answers(request);
        browser->setDirectory(QString::fromStdString((folders.Local() / "videos").string()));
        return static_cast<int>(QDialog::Accepted);
    });
    dialog.OnAddFolder();
    ASSERT_EQ(dialog.LocalList().topLevelItemCount(), 1);
    EXPECT_EQ(dialog.LocalRowText(0, CSendwellDlg::kLocalName), L"one.mp4");
    dialog.OnDropFiles({platform::FromUtf8((folders.Local() / "a.avi").string())});
    EXPECT_EQ(dialog.LocalList().topLevelItemCount(), 2);
    dialog.DestroyWindow();
}

namespace {

struct ProgramRun {
    bool ended = false;
    qint64 ms = 0;
};

ProgramRun RunSendwell(const QStringList& arguments, int waitMs)
{
    QProcess process;
    process.setProgram(QCoreApplication::applicationDirPath() + "/Uploader/Sendwell");
    process.setArguments(arguments);
    QElapsedTimer clock;
    clock.start();
    process.start();
    ProgramRun run;
    run.ended = process.waitForFinished(waitMs);
    run.ms = clock.elapsed();
    if (!run.ended) {
        process.terminate();
        process.waitForFinished(5000);
    } else {
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
    return run;
}

}  // namespace

TEST(SendwellProgram, ASecondInstanceAndALineWithoutRbnEndAtOnce)
{
    UploaderTestFolders folders;
    // No file server listens there: the first instance tells so and stays open.
    const std::string host = FreeLoopbackHost({10445});
    ASSERT_FALSE(host.empty());
    const QStringList line = {"/UID:kim", "/ALS:김 선생", QString::fromStdString("/SSI:" + host), "/SSP:10445",
                              "/RBN:ZEPHA"};

    QProcess first;
    first.setProgram(QCoreApplication::applicationDirPath() + "/Uploader/Sendwell");
    first.setArguments(line);
    first.start();
    ASSERT_TRUE(first.waitForStarted(5000));
    QByteArray said;
    EXPECT_TRUE(PumpUntil([&] {
        first.waitForReadyRead(10);
        said += first.readAllStandardError();
        return said.contains("파일서버 연결실패");
    })) << said.toStdString();
    const ProgramRun second = RunSendwell(line, 10000);
    EXPECT_TRUE(second.ended) << "a second instance must end at once";
    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    first.waitForFinished(5000);

    const ProgramRun noRbn = RunSendwell({"/UID:kim", "/SSI:127.0.0.1"}, 10000);
    EXPECT_TRUE(noRbn.ended);
    EXPECT_FALSE(platform::NamedMutexExists(kSendwellMutexName));
    EXPECT_FALSE(fs::exists(folders.Documents() / "VELQUOR")) << "silently: not even a log line";
}

// Where no folder of its own can hold its lock (here a file has the folder's name), the
// uploader does not run without it: it says why and ends with exit code 1.
TEST(SendwellProgram, WithoutAFolderForItsLockItSaysWhyAndEnds)
{
    UploaderTestFolders folders;
    const fs::path blocked = folders.Local() / "run";
    TestFolder::Write(blocked, "not a folder");
    QProcess process;
    process.setProgram(QCoreApplication::applicationDirPath() + "/Uploader/Sendwell");
    process.setArguments({"/UID:kim", "/SSI:127.0.0.1", "/SSP:10445", "/RBN:ZEPHA"});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VARSK_RUNTIME_DIR"), QString::fromStdString(blocked.string()));
    process.setProcessEnvironment(environment);
    process.start();
    ASSERT_TRUE(process.waitForFinished(20000));
    const std::string said = process.readAllStandardError().toStdString();
    EXPECT_NE(said.find("The program cannot start: it has no single-instance lock. The folder " + blocked.string()),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("파일서버"), std::string::npos) << "it ran: " << said;
    // A program that started it can tell that it did not run.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
}

// Without HOME the uploader's own folders are not known: they would fall back under /tmp,
// where another account may have made /tmp/.local first (and could then swap the folder of
// its lock for a second uploader). It does not start, says why in the person's language
// and ends with exit code 1, and makes nothing under /tmp/.local.
TEST(SendwellProgram, WithoutHomeItSaysWhyAndEndsWithAnError)
{
    UploaderTestFolders folders;
    const TmpLocalOfAnotherAccount planted;
    const struct {
        const char* language;
        const char* words;
    } languages[] = {
        {"C", "The program cannot start: it has no folder of this account's own. HOME is not set"},
        {"ko_KR.UTF-8", "프로그램을 시작할 수 없습니다: 이 계정만의 폴더가 없습니다. HOME is not set"},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.language);
        QProcess process;
        process.setProgram(QCoreApplication::applicationDirPath() + "/Uploader/Sendwell");
        process.setArguments({"/UID:kim", "/SSI:127.0.0.1", "/SSP:10445", "/RBN:ZEPHA"});
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"HOME", "VARSK_LOCAL_APPDATA", "VARSK_DOCUMENTS", "XDG_DATA_HOME", "VARSK_RUNTIME_DIR",
                                 "XDG_RUNTIME_DIR", "LANGUAGE", "LC_MESSAGES"})
            environment.remove(QString::fromLatin1(name));
        // The program folder holds the language module, as it does where the main program
        // starts the uploader.
        environment.insert(QStringLiteral("VARSK_PROGRAM_DIR"), QCoreApplication::applicationDirPath());
        environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(language.language));
        environment.insert(QStringLiteral("LANG"), QString::fromLatin1(language.language));
        process.setProcessEnvironment(environment);
        process.start();
        ASSERT_TRUE(process.waitForFinished(20000));
        const std::string said = process.readAllStandardError().toStdString();
        EXPECT_NE(said.find(language.words), std::string::npos) << said;
        EXPECT_EQ(said.find("파일서버"), std::string::npos) << "it ran: " << said;
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1) << said;
        EXPECT_TRUE(planted.Empty()) << "something was made in /tmp/.local";
    }
}

// Another account made /tmp/varsk-<uid> first (run as root: the uploader runs as a second
// account): the uploader keeps its lock in the account's own data folder, and a second
// start still finds it there and ends at once.
TEST(SendwellProgram, AnotherAccountsRuntimeFolderSendsTheLockHomeAndASecondStartStillEnds)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as two accounts";
    UploaderTestFolders folders;
    const RuntimeFolderTakenByAnotherAccount shared;
    ASSERT_TRUE(shared.Take());
    const uid_t person = shared.person;
    if (!AccountMayRun(person, (QCoreApplication::applicationDirPath() + "/Uploader/Sendwell").toStdString()))
        GTEST_SKIP() << "the program lies in a folder closed to other accounts";
    fs::permissions(folders.Local().parent_path(), fs::perms(0755));
    for (const fs::path& folder : {folders.Documents(), folders.Common(), folders.Local(), folders.Program()})
        ASSERT_EQ(::chown(folder.c_str(), person, person), 0);
    const std::string host = FreeLoopbackHost({10445});
    ASSERT_FALSE(host.empty());
    const QStringList line = {"/UID:kim", "/ALS:김 선생", QString::fromStdString("/SSI:" + host), "/SSP:10445",
                              "/RBN:ZEPHA"};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("VARSK_RUNTIME_DIR"));
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    const auto asPerson = [&](QProcess& process) {
        process.setProgram(QCoreApplication::applicationDirPath() + "/Uploader/Sendwell");
        process.setArguments(line);
        process.setProcessEnvironment(environment);
        process.setChildProcessModifier([person] {
            if (!BecomeAccount(person))
                ::_exit(100);
        });
        process.start();
    };

    QProcess first;
    asPerson(first);
    ASSERT_TRUE(first.waitForStarted(5000));
    QByteArray said;
    EXPECT_TRUE(PumpUntil([&] {
        first.waitForReadyRead(10);
        said += first.readAllStandardError();
        return said.contains("파일서버 연결실패");
    })) << said.toStdString();
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    const fs::path lock = folders.Local() / ("varsk-run-" + std::string(name)) / (std::string(kSendwellMutexName) + ".lock");
    EXPECT_TRUE(fs::exists(lock)) << lock;

    QProcess second;
    asPerson(second);
    EXPECT_TRUE(second.waitForFinished(10000)) << "a second instance must end at once";
    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    first.waitForFinished(5000);
}

TEST(SendwellRules, AQuestionPutsItsFileInTheListAndTakesNoOtherFiles)
{
    UploaderTestFolders folders;
    SendwellAnswers answers;
    platform::ScopedModalAnswerer answer(std::ref(answers));
    TestFolder::Write(folders.Local() / "answer.avi", "q");
    TestFolder::Write(folders.Local() / "other.avi", "o");
    SendwellConfig config;
    config.caption = L"Velquor";
    config.serverAddress = L"127.0.0.1";
    config.questionSeq = 3;
    config.roomName = L"3반";
    config.questionFile = platform::FromUtf8((folders.Local() / "answer.avi").string());
    CSendwellDlg dialog(config);
    dialog.Create();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Velquor(3반)"));
    ASSERT_TRUE(PumpUntil([&] { return dialog.LocalList().topLevelItemCount() == 1; }));
    EXPECT_EQ(dialog.LocalRowText(0, CSendwellDlg::kLocalName), L"answer.avi");
    EXPECT_FALSE(dialog.Button(CSendwellDlg::kAddFilesId)->isEnabled());
    EXPECT_FALSE(dialog.Button(CSendwellDlg::kAddFolderId)->isEnabled());
    dialog.OnDropFiles({platform::FromUtf8((folders.Local() / "other.avi").string())});
    EXPECT_EQ(dialog.LocalList().topLevelItemCount(), 1) << "drops are not taken in question mode";
    dialog.DestroyWindow();
}
