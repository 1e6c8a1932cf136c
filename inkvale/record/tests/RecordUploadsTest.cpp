// The uploads of recordings: the uploader lines, the assignment folder browser against
// the FTP test server through the real file-sharing kit, and the whole upload with a
// test Reelpost that writes its result like the real one.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>

#include "common/filetransfer/ServerFolderNames.h"
#include "inkvale/record/GetServerFolderDlg.h"
#include "inkvale/record/KeptHandIns.h"
#include "inkvale/record/RecordUploads.h"
#include "inkvale/record/Tapewright.h"
#include "inkvale/record/tests/Screenshot.h"
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/ShellHelpers.h"
#include "inkvale/shell/UploaderLines.h"
#include "inkvale/ui/AlarmMessageDlg.h"
#include "inkvale/ui/InkvaleSkin.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "platform/TextCodec.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"
#include "testing/FileServerAccount.h"
#include "testing/FtpServer.h"
#include "testing/HttpServer.h"
#include "testing/OtherAccount.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"
#include "uikit/Language.h"
#include "uikit/SkinTables.h"

namespace fs = std::filesystem;

namespace {

CClientConfig MemberConfig()
{
    CClientConfig config;
    config.m_szUserId = L"stu01";
    config.m_szUserName = L"Kim";
    config.m_szOwnerId = L"teacher01";
    config.m_szStorageAddr = L"10.0.0.5";
    config.m_szFileServerAddr = L"127.0.0.1";
    config.m_nFileServerPort = 2121;
    return config;
}

TEST(RecordUploadLines, GoldenLinesAndAQuoteInAValueStartsNothing)
{
    CClientConfig config = MemberConfig();
    // A member's own folder is looked up in the owner's by the browser.
    EXPECT_EQ(AssignmentRootFolder(config), L"\\DocFiles\\_NOTE_\\teacher01\\");
    EXPECT_EQ(BuildSendwellLine(config), L" /UID:\"stu01\" /ALS:\"Kim\" /SSI:\"10.0.0.5\" /SSP:10445 /RBN:\"ZEPHA\"");
    EXPECT_EQ(BuildAssignmentUploadLine(config, L"teacher01", L"/tmp/up/Kim(stu01)-13.mp4",
                                        L"\\DocFiles\\_NOTE_\\teacher01\\Kim(stu01)_teacher01\\"),
              L" /UID:\"stu01\" /ALS:\"Kim\" /SSI:\"10.0.0.5\" /SSP:2121 /CSI:\"10.0.0.5\" /CSP:10445 /RBN:\"ZEPHA\""
              L" /MQN:-1 /MOI:\"teacher01\" /QTA:\"\" /MRN:\"\" /CFP:\"/tmp/up/Kim(stu01)-13.mp4\" /MQT:\"\" /WSF:0"
              L" /INC:1 /CVT:100 /NUF:\"\\DocFiles\\_NOTE_\\teacher01\\Kim(stu01)_teacher01\\");

    config.m_szOwnerId = L"stu01";
    EXPECT_EQ(AssignmentRootFolder(config), L"\\DocFiles\\_NOTE_\\stu01\\");

    config.m_szUserName = L"Kim\" /CFP:\"/etc/passwd";
    EXPECT_FALSE(BuildSendwellLine(config));
    EXPECT_FALSE(BuildAssignmentUploadLine(config, L"t", L"/tmp/a.mp4", L"\\x\\"));
    EXPECT_FALSE(LaunchSendwell(config));
}

TEST(RecordUploadLines, AnExamTaskUploadsNothingAfterAStop)
{
    CClientConfig config = MemberConfig();
    EXPECT_EQ(AfterRecordingStops(config), AfterRecording::AssignmentUpload);
    config.m_nAcademyId = 3;
    config.m_nEstimateId = 7;
    ASSERT_TRUE(IsExamTask(config));
    EXPECT_EQ(AfterRecordingStops(config), AfterRecording::Nothing);
    config = MemberConfig();
    config.m_nQuestionNo = 4;
    EXPECT_EQ(AfterRecordingStops(config), AfterRecording::TaskUpload);
    // Without a login account: the login tests (LoginTest.cpp) run the real login.
}

// A recording that a signal ended is kept for the same user in the same task; every
// other start leaves it kept.
TEST(KeptHandIns, AreKeptForTheirUserAndTaskAndGoOnceOffered)
{
    TestFolder local;
    ::setenv("VARSK_LOCAL_APPDATA", local.Path().c_str(), 1);
    CClientConfig assignment = MemberConfig();
    CClientConfig question = MemberConfig();
    question.m_nQuestionNo = 5001;
    CClientConfig siteQuestion = question;
    siteQuestion.m_szSiteCode = L"DORVAN";
    CClientConfig siteLecture = MemberConfig();
    siteLecture.m_szSiteCode = L"DORVAN";
    siteLecture.m_nAcademyId = 3;
    siteLecture.m_nCategoryId = 9;
    CClientConfig exam = MemberConfig();
    exam.m_nAcademyId = 3;
    exam.m_nEstimateId = 7;
    const std::pair<const CClientConfig*, const wchar_t*> tasks[] = {
        {&assignment, L"assignment"},
        {&question, L"question 5001"},
        {&siteQuestion, L"site-question DORVAN 5001"},
        {&siteLecture, L"site-lecture DORVAN 3 9"},
        {&exam, L""},
    };
    for (const auto& [config, task] : tasks)
        EXPECT_EQ(HandInTaskOf(*config), task);

    // Names that an INI file would otherwise read in other ways.
    const std::wstring first = platform::FromUtf8((local.Path() / "Record [1]=a;b.mp4").string());
    const std::wstring second = platform::FromUtf8((local.Path() / "RECORD [1]=a;b.mp4").string());
    ASSERT_TRUE(KeepHandIn({first, L"STU01", L"assignment", L""}));
    ASSERT_TRUE(KeepHandIn({second, L"stu01", L"question 5001", L""}));
    ASSERT_TRUE(KeepHandIn({L"/tmp/other.mp4", L"stu02", L"assignment", L""}));
    ASSERT_TRUE(KeepHandIn({L"/tmp/lecture.mp4", L"stu01", L"site-lecture DORVAN 3 9", L"Unit 3"}));
    // Kept again: one entry, the newer one.
    ASSERT_TRUE(KeepHandIn({first, L"stu01", L"assignment", L""}));

    const auto files = [](const CClientConfig& config) {
        std::vector<std::wstring> found;
        for (const KeptHandIn& kept : KeptHandInsFor(config))
            found.push_back(kept.file);
        return found;
    };
    EXPECT_EQ(files(assignment), std::vector<std::wstring>{first});
    EXPECT_EQ(files(question), std::vector<std::wstring>{second});
    EXPECT_TRUE(files(siteQuestion).empty());
    EXPECT_TRUE(files(exam).empty());
    ASSERT_EQ(KeptHandInsFor(siteLecture).size(), 1u);
    EXPECT_EQ(KeptHandInsFor(siteLecture)[0].title, L"Unit 3");

    // The list names the person's recordings: this account's alone, also after a person's
    // hand widened it.
    const std::filesystem::path list = local.Path() / "Inkvale" / "handins.ini";
    const auto own = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    EXPECT_EQ(std::filesystem::status(list).permissions() & std::filesystem::perms::all, own);
    std::filesystem::permissions(list, std::filesystem::perms::all);
    ASSERT_TRUE(KeepHandIn({L"/tmp/third.mp4", L"stu03", L"assignment", L""}));
    EXPECT_EQ(std::filesystem::status(list).permissions() & std::filesystem::perms::all, own);

    ForgetHandIn(first);
    EXPECT_TRUE(files(assignment).empty());
    EXPECT_EQ(files(question), std::vector<std::wstring>{second});
    ::unsetenv("VARSK_LOCAL_APPDATA");
}

// The stretches without sound an entry keeps come back as kept; an entry a person's hand
// changed gives words only as far as it still reads as stretches, and a long one is read
// only up to its bound.
TEST(KeptHandIns, KeepTheLostSoundAndReadAnEditedEntryWithCare)
{
    TestFolder local;
    ::setenv("VARSK_LOCAL_APPDATA", local.Path().c_str(), 1);
    const CClientConfig assignment = MemberConfig();
    const std::wstring file = L"/tmp/lost.mp4";
    KeptHandIn kept{file, L"stu01", L"assignment", L""};
    kept.soundLost = {{9040, 3000}, {15000, 120}};
    ASSERT_TRUE(KeepHandIn(kept));
    ASSERT_EQ(KeptHandInsFor(assignment).size(), 1u);
    EXPECT_EQ(KeptHandInsFor(assignment)[0].soundLost, kept.soundLost);
    EXPECT_FALSE(KeptHandInsFor(assignment)[0].stopped);
    kept.stopped = true;
    ASSERT_TRUE(KeepHandIn(kept));
    EXPECT_TRUE(KeptHandInsFor(assignment)[0].stopped);

    const std::wstring list = platform::FromUtf8((local.Path() / "Inkvale" / "handins.ini").string());
    std::wstring many;
    for (int i = 0; i < 1500; ++i)
        many += std::to_wstring(i * 2000) + L":1000 ";
    const std::pair<std::wstring, std::size_t> edited[] = {
        {L"4000:2000", 1},    // other numbers: other words, nothing else
        {L"", 0},
        {L"4000:2x00", 0},    // not a number
        {L"-4000:2000", 0},   // a sign
        {L"4000", 0},         // no length
        {L"1234567890:1", 0}, // more than a recording's milliseconds
        {L"1:1  2:2", 0},     // an empty item
        {many, kMostLostStretchesRead},
    };
    for (const auto& [value, read] : edited) {
        SCOPED_TRACE(platform::ToUtf8(value.substr(0, 40)));
        ASSERT_TRUE(platform::WritePrivateProfileStringW(platform::ProfileKeyOf(file).c_str(), L"SoundLost",
                                                         value.c_str(), list.c_str()));
        const std::vector<KeptHandIn> found = KeptHandInsFor(assignment);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].file, file);
        EXPECT_EQ(found[0].soundLost.size(), read);
    }
    ::unsetenv("VARSK_LOCAL_APPDATA");
}

TEST(RecordUploadLines, ServerFolderNames)
{
    std::wstring first = L"kept";
    std::wstring second = L"kept";
    EXPECT_EQ(SplitAtLastUnderscore(L"Kim(stu01)_teacher01", first, second), 1);
    EXPECT_EQ(first, L"Kim(stu01)");
    EXPECT_EQ(second, L"teacher01");
    EXPECT_EQ(SplitAtLastUnderscore(L"_only", first, second), 0);
    EXPECT_EQ(first, L"Kim(stu01)");
    EXPECT_EQ(GetParentFolder(L"\\a\\b\\"), L"\\a\\");
    EXPECT_EQ(GetParentFolder(L"\\a\\"), L"\\");
    EXPECT_EQ(GetParentFolder(L"a\\"), L"");
    // Numbers past a signed 32-bit one count on; one past the largest held reads as the
    // largest, never as a smaller one.
    const std::pair<const wchar_t*, std::uint64_t> numbers[] = {
        {L"Lesson-3.mp4", 3},
        {L"Lesson-12.AVI", 12},
        {L"Lesson-20.wmv", 0},
        {L"Lesson.mp4", 0},
        {L"Lesson-x.mp4", 0},
        {L"Lesson-.mp4", 0},
        {L"Lesson-+5.mp4", 0},
        {L"a-b-7.mp4", 7},
        {L"Lesson-007.mp4", 7},
        {L"Kim(stu01)-2147483647.mp4", 2147483647},
        {L"Kim(stu01)--2147483648.mp4", 2147483648},
        {L"Kim(stu01)-18446744073709551614.mp4", 18446744073709551614ULL},
        {L"Kim(stu01)-18446744073709551615.mp4", kLastSequenceNumber},
        {L"Kim(stu01)-18446744073709551616.mp4", kLastSequenceNumber},
        {L"Kim(stu01)-99999999999999999999999999.mp4", kLastSequenceNumber},
        {L"Kim(stu01)-99999999999999999999999999x.mp4", 0},
    };
    for (const auto& [name, number] : numbers)
        EXPECT_EQ(ParseSequenceNumber(name), number) << platform::ToUtf8(name);
}

// The uploaders' request gate of the all-users settings, pointed at `http` (removed
// with the object).
class GateSettings {
public:
    explicit GateSettings(const HttpServer& http, const std::string& path = "")
        : m_file(fs::path(std::getenv("VARSK_COMMON_APPDATA")) / "Reelgate" / "gate.ini")
    {
        fs::create_directories(m_file.parent_path());
        TestFolder::Write(m_file, "[Gate]\nURL=" + http.BaseUrl() + path + "\n");
    }
    ~GateSettings()
    {
        std::error_code ignored;
        fs::remove(m_file, ignored);
    }
    GateSettings(const GateSettings&) = delete;
    GateSettings& operator=(const GateSettings&) = delete;

private:
    fs::path m_file;
};

class FolderBrowserTest : public ::testing::Test {
protected:
    FolderBrowserTest() : account(server) {}
    void SetUp() override
    {
        ASSERT_TRUE(server.Running()) << server.Error();
        SelectUILanguage(1033, UILanguageId());
        UseInkvaleSkin();
        InitSkinResources();
        const fs::path owner = server.Root() / "DocFiles" / "_NOTE_" / "teacher01";
        member = owner / "Kim(stu01)_teacher01";
        fs::create_directories(member);
        fs::create_directories(owner / "Lee(stu02)_teacher01");
        fs::create_directories(owner / "_hidden");
        fs::create_directories(owner / ".._evil");
        for (const char* name : {"Lesson-3.mp4_x", "Lesson-12.avi_y", "Lesson-20.wmv_z"})
            TestFolder::Write(member / name, "video");
        std::ofstream(member / "Big-1.wmv_z").close();
        fs::resize_file(member / "Big-1.wmv_z", 3000000000ULL);  // sparse
    }
    ServerFolderAccount Account(const wchar_t* user) const
    {
        return ServerFolderAccount{L"127.0.0.1", server.Port(), user, L"teacher01"};
    }
    static std::vector<std::wstring> Column(CGetServerFolderDlg& dialog, int column)
    {
        std::vector<std::wstring> texts;
        for (int i = 0; i < dialog.List().topLevelItemCount(); ++i)
            texts.push_back(dialog.List().topLevelItem(i)->text(column).toStdWString());
        return texts;
    }
    static void Press(CGetServerFolderDlg& dialog, UINT id)
    {
        platform::PostMessage(dialog.GetSafeHwnd(), WM_COMMAND, id, 0);
    }
    // Whether the browser's listing is complete with `rows` rows within the wait.
    static bool Listed(CGetServerFolderDlg& dialog, int rows)
    {
        return PumpUntil([&] { return dialog.List().topLevelItemCount() == rows && !dialog.IsBusy(); });
    }
    // Runs the browser: `person` acts in it once it shows, and every message box shown
    // meanwhile is answered OK, its text added to `boxes`. The browser's result.
    static int RunBrowser(CGetServerFolderDlg& dialog, std::vector<std::wstring>& boxes,
                          const std::function<void()>& person)
    {
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& r) {
            if (r.kind == platform::ModalRequest::Kind::MessageBox) {
                boxes.push_back(r.text);
                return IDOK;
            }
            person();
            return IDCANCEL;
        });
        return dialog.DoModal();
    }
    // Uploads `video` as a member's recording, answered as a person does: yes to the
    // question (OK to a later box), OK in the server folder browser once it lists `rows`
    // rows (unless it ends by itself first; with row `select` selected first, as the owner
    // picks a student's folder), and every other dialog (the waiting notice) left to end
    // by itself within `wait` after `other` saw it. The texts of the message boxes shown.
    static std::vector<std::wstring> UploadAnswering(const fs::path& video, int rows, std::chrono::seconds wait,
                                                     const std::function<void(QDialog*)>& other = {},
                                                     int select = -1)
    {
        std::vector<std::wstring> boxes;
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& r) {
            if (r.kind == platform::ModalRequest::Kind::MessageBox) {
                boxes.push_back(r.text);
                return boxes.size() == 1 ? IDYES : IDOK;
            }
            if (auto* folders = dynamic_cast<CGetServerFolderDlg*>(r.dialog)) {
                EXPECT_TRUE(PumpUntil([&] {
                    return !folders->isVisible() || (folders->List().topLevelItemCount() == rows && !folders->IsBusy());
                }));
                if (folders->isVisible() && select >= 0) {
                    if (QTreeWidgetItem* row = folders->List().topLevelItem(select))
                        row->setSelected(true);
                }
                if (folders->isVisible())
                    Press(*folders, CGetServerFolderDlg::kOkId);
            } else if (other) {
                other(r.dialog);
            }
            EXPECT_TRUE(PumpUntil([&] { return !r.dialog->isVisible(); }, wait));
            return IDCANCEL;
        });
        UploadRecordedVideo(nullptr, platform::FromUtf8(video.string()).c_str());
        return boxes;
    }

    FtpServer server;
    FileServerAccount account;
    fs::path member;
};

TEST_F(FolderBrowserTest, TheOwnerPicksAMemberFolderBelowTheRootWithItsHighestNumber)
{
    CGetServerFolderDlg dialog(L"\\DocFiles\\_NOTE_\\teacher01\\", Account(L"TEACHER01"));
    std::vector<std::wstring> boxes;
    const int result = RunBrowser(dialog, boxes, [&] {
        // OK counts only once the listing is complete.
        EXPECT_TRUE(Listed(dialog, 2));
        // Members' folders, no ".." at the root; names that could leave the folder are not listed.
        EXPECT_EQ(Column(dialog, 0), (std::vector<std::wstring>{L"Kim(stu01)", L"Lee(stu02)"}));
        EXPECT_EQ(Column(dialog, 3), (std::vector<std::wstring>{L"teacher01", L"teacher01"}));
        // The owner may not take the root itself.
        Press(dialog, CGetServerFolderDlg::kOkId);
        EXPECT_TRUE(PumpUntil([&] { return boxes.size() == 1; }));
        EXPECT_TRUE(dialog.isVisible());

        dialog.OpenRow(0);
        EXPECT_TRUE(Listed(dialog, 5));
        EXPECT_EQ(Column(dialog, 0),
                  (std::vector<std::wstring>{L"..", L"Big-1.wmv", L"Lesson-12.avi", L"Lesson-20.wmv", L"Lesson-3.mp4"}));
        EXPECT_EQ(Column(dialog, 1)[1], L"3,000,000,000");
        EXPECT_EQ(dialog.HighestNumber(), 12);
        SaveScreenshot(dialog, "inkvale-server-folder.png");
        EXPECT_EQ(dialog.ChosenMemberId(), L"teacher01");

        // ".." goes back to the root, and down again.
        dialog.OpenRow(0);
        EXPECT_TRUE(Listed(dialog, 2));
        EXPECT_EQ(dialog.CurrentFolder(), L"\\DocFiles\\_NOTE_\\teacher01\\");
        dialog.OpenRow(0);
        EXPECT_TRUE(Listed(dialog, 5));
        Press(dialog, CGetServerFolderDlg::kOkId);
        PumpUntil([&] { return !dialog.isVisible(); });
    });
    ASSERT_EQ(result, IDOK);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(LangText(1711).empty());
    EXPECT_EQ(boxes[0], LangText(1711));
    EXPECT_EQ(dialog.ChosenFolder(), L"\\DocFiles\\_NOTE_\\teacher01\\Kim(stu01)_teacher01\\");
    EXPECT_EQ(dialog.ChosenName(), L"Kim(stu01)");
}

// The file server drops while the student's folder is opened: the failed listing is
// said, OK takes no folder and no number from it, and once the server is back OK opens
// the connection again; the number then comes from the folder's new listing.
TEST_F(FolderBrowserTest, AListingLostWithTheServerIsSaidAndGivesNoNumber)
{
    CGetServerFolderDlg dialog(L"\\DocFiles\\_NOTE_\\teacher01\\", Account(L"TEACHER01"));
    std::vector<std::wstring> boxes;
    std::unique_ptr<FtpServer> back;
    const std::wstring said = LangText(1902).substr(0, LangText(1902).find(L'%'));
    const auto told = [&] {
        return std::count_if(boxes.begin(), boxes.end(), [&](const std::wstring& box) { return box.rfind(said, 0) == 0; });
    };
    const int result = RunBrowser(dialog, boxes, [&] {
        ASSERT_TRUE(Listed(dialog, 2));
        const int port = server.Port();
        server.Stop();
        dialog.OpenRow(0);
        ASSERT_TRUE(PumpUntil([&] { return told() >= 1 && !dialog.IsBusy(); }));
        EXPECT_FALSE(dialog.IsListed());
        EXPECT_EQ(dialog.List().topLevelItemCount(), 0) << "no empty folder is shown, not even its \"..\"";
        EXPECT_EQ(dialog.HighestNumber(), 0u);

        // The server is back, its student's folder holding a first recording.
        FtpServer::Options options;
        options.port = port;
        back = std::make_unique<FtpServer>(options);
        ASSERT_TRUE(back->Running()) << back->Error();
        const fs::path folder = back->Root() / "DocFiles/_NOTE_/teacher01/Kim(stu01)_teacher01";
        fs::create_directories(folder);
        TestFolder::Write(folder / "Lesson-1.mp4_x", "the first recording");
        const long before = told();
        Press(dialog, CGetServerFolderDlg::kOkId);
        ASSERT_TRUE(PumpUntil([&] { return told() > before; }));
        EXPECT_TRUE(dialog.isVisible()) << "OK took nothing from a listing that failed";
        ASSERT_TRUE(Listed(dialog, 2));
        EXPECT_TRUE(dialog.IsListed());
        EXPECT_EQ(dialog.HighestNumber(), 1u);
        Press(dialog, CGetServerFolderDlg::kOkId);
        PumpUntil([&] { return !dialog.isVisible(); });
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(dialog.ChosenFolder(), L"\\DocFiles\\_NOTE_\\teacher01\\Kim(stu01)_teacher01\\");
    EXPECT_EQ(dialog.HighestNumber(), 1u);
}

// At the root the owner selects a student's folder and presses OK, as a person picks a
// folder: it is taken, with the highest number of its listing, and nothing is refused.
TEST_F(FolderBrowserTest, TheOwnerTakesAStudentsFolderSelectedAtTheRoot)
{
    CGetServerFolderDlg dialog(L"\\DocFiles\\_NOTE_\\teacher01\\", Account(L"TEACHER01"));
    std::vector<std::wstring> boxes;
    const int result = RunBrowser(dialog, boxes, [&] {
        EXPECT_TRUE(Listed(dialog, 2));
        dialog.List().topLevelItem(0)->setSelected(true);
        Press(dialog, CGetServerFolderDlg::kOkId);
        PumpUntil([&] { return !dialog.isVisible(); });
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_TRUE(boxes.empty()) << platform::ToUtf8(boxes.front());
    EXPECT_EQ(dialog.ChosenFolder(), L"\\DocFiles\\_NOTE_\\teacher01\\Kim(stu01)_teacher01\\");
    EXPECT_EQ(dialog.ChosenName(), L"Kim(stu01)");
    EXPECT_EQ(dialog.ChosenMemberId(), L"teacher01");
    EXPECT_EQ(dialog.HighestNumber(), 12) << "the number of the student's folder, listed before it was taken";
}

// An owner whose id holds '_' (the web login allows "teacher_kim@..."), and students'
// folders whose names and ids hold '_' too: each row is the folder's name with the
// owner's "_<id>" taken off, and the folder taken is named so, with the owner's whole id
// as the chosen member id.
TEST_F(FolderBrowserTest, TheOwnersFoldersAreReadWhateverUnderscoresTheNamesAndIdsHold)
{
    const fs::path owner = server.Root() / "DocFiles" / "_NOTE_" / "t_1";
    fs::create_directories(owner / "Kim(hanbit_s02)_t_1");
    fs::create_directories(owner / "Kim_Lee(stu01)_T_1");
    TestFolder::Write(owner / "Kim_Lee(stu01)_T_1" / "Kim_Lee(stu01)-9.mp4", "video");
    TestFolder::Write(owner / "Kim_Lee(stu01)_T_1" / "Lesson-7.mp4_t_1", "video");
    CGetServerFolderDlg dialog(L"\\DocFiles\\_NOTE_\\t_1\\", ServerFolderAccount{L"127.0.0.1", server.Port(), L"T_1", L"t_1"});
    std::vector<std::wstring> boxes;
    const int result = RunBrowser(dialog, boxes, [&] {
        EXPECT_TRUE(Listed(dialog, 2));
        EXPECT_EQ(Column(dialog, 0), (std::vector<std::wstring>{L"Kim(hanbit_s02)", L"Kim_Lee(stu01)"}));
        EXPECT_EQ(Column(dialog, 3), (std::vector<std::wstring>{L"t_1", L"T_1"}));
        dialog.List().topLevelItem(1)->setSelected(true);
        Press(dialog, CGetServerFolderDlg::kOkId);
        PumpUntil([&] { return !dialog.isVisible(); });
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_TRUE(boxes.empty()) << platform::ToUtf8(boxes.front());
    EXPECT_EQ(dialog.ChosenFolder(), L"\\DocFiles\\_NOTE_\\t_1\\Kim_Lee(stu01)_T_1\\");
    EXPECT_EQ(dialog.ChosenName(), L"Kim_Lee(stu01)");
    EXPECT_EQ(dialog.ChosenMemberId(), L"T_1");
    // The student's own hand-in and the owner's upload both count.
    EXPECT_EQ(dialog.HighestNumber(), 9);
}

// A member sees only folders of the member's own id in the owner's folder; with more
// than one (made under names the student had before) the member picks one, as the owner
// picks a student's.
TEST_F(FolderBrowserTest, AMemberWithSeveralFoldersSeesOnlyTheirOwnAndPicksOne)
{
    const fs::path owner = server.Root() / "DocFiles" / "_NOTE_" / "teacher01";
    fs::create_directories(owner / "Kimmy(STU01)_teacher01");
    fs::create_directories(owner / "Kim(stu011)_teacher01");
    CGetServerFolderDlg dialog(L"\\DocFiles\\_NOTE_\\teacher01\\", Account(L"stu01"));
    std::vector<std::wstring> boxes;
    const int result = RunBrowser(dialog, boxes, [&] {
        EXPECT_TRUE(Listed(dialog, 2));
        EXPECT_EQ(Column(dialog, 0), (std::vector<std::wstring>{L"Kim(stu01)", L"Kimmy(STU01)"}));
        dialog.List().topLevelItem(1)->setSelected(true);
        Press(dialog, CGetServerFolderDlg::kOkId);
        PumpUntil([&] { return !dialog.isVisible(); });
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_TRUE(boxes.empty()) << platform::ToUtf8(boxes.front());
    EXPECT_EQ(dialog.ChosenFolder(), L"\\DocFiles\\_NOTE_\\teacher01\\Kimmy(STU01)_teacher01\\");
    EXPECT_EQ(dialog.ChosenName(), L"Kimmy(STU01)");
}

// A click on Cancel or on the close button ends the browser without a folder.
TEST_F(FolderBrowserTest, CancelAndCloseButtonsEndItWithoutAFolder)
{
    for (const UINT id : {CGetServerFolderDlg::kCancelId, CGetServerFolderDlg::kCloseId}) {
        SCOPED_TRACE(id);
        CGetServerFolderDlg dialog(L"\\DocFiles\\_NOTE_\\teacher01\\", Account(L"TEACHER01"));
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest&) {
            EXPECT_TRUE(Listed(dialog, 2));
            auto* button = qobject_cast<QAbstractButton*>(platform::GetDlgItem(&dialog, static_cast<int>(id)));
            EXPECT_NE(button, nullptr);
            if (button && button->isVisible())
                button->click();
            PumpUntil([&] { return !dialog.isVisible(); });
            return IDOK;  // the end of a dialog the click left open
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_TRUE(dialog.ChosenFolder().empty());
    }
}

// A folder opened while the listing of the one before still arrives: that listing's
// late rows are dropped (its file numbers are not this folder's) and the opened folder
// is listed once it ends.
TEST_F(FolderBrowserTest, AFolderOpenedDuringAListingIsListedWithoutTheOldRows)
{
    const fs::path owner = server.Root() / "DocFiles" / "_NOTE_" / "teacher01";
    fs::create_directories(owner / "Aaa(stu00)_teacher01");
    for (int i = 0; i < 1500; ++i)
        fs::create_directories(owner / ("Zed" + std::to_string(i) + "(stu" + std::to_string(i) + ")_teacher01"));
    TestFolder::Write(owner / "Lesson-99.mp4_x", "video");
    // The user opens the first folder as soon as its row is in, between two of the
    // listing's rows: the rest of the listing and its end are still to come. (Waiting for
    // the first row with the event loop may find the whole listing in: the kit posts its
    // rows in batches right after one another, and a busy machine delivers them in one go.)
    struct Browser : CGetServerFolderDlg {
        using CGetServerFolderDlg::CGetServerFolderDlg;
        void OnTransferEvent(int dispId, const kits::FileClientArgs& args) override
        {
            CGetServerFolderDlg::OnTransferEvent(dispId, args);
            // Once the folder is opened, no row of the owner's folder shows in it, not
            // even while the old listing ends.
            if (opened) {
                for (int row = 0; row < List().topLevelItemCount(); ++row)
                    oldRows += List().topLevelItem(row)->text(0).startsWith(QStringLiteral("Zed"));
                return;
            }
            if (dispId != kits::fcevent::OnHaveListItem)
                return;
            const QList<QTreeWidgetItem*> first =
                List().findItems(QStringLiteral("Aaa(stu00)"), Qt::MatchExactly, 0);
            if (first.isEmpty())
                return;
            opened = true;
            duringListing = IsBusy() != 0;
            OpenRow(List().indexOfTopLevelItem(first.front()));
        }
        bool opened = false;
        bool duringListing = false;
        int oldRows = 0;
    };
    Browser dialog(L"\\DocFiles\\_NOTE_\\teacher01\\", Account(L"TEACHER01"));
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest&) {
        EXPECT_TRUE(PumpUntil([&] {
            return dialog.opened && !dialog.IsBusy() && dialog.List().topLevelItemCount() == 1 &&
                   dialog.List().topLevelItem(0)->text(0) == QStringLiteral("..");
        })) << dialog.List().topLevelItemCount() << " rows";
        EXPECT_EQ(dialog.CurrentFolder(), L"\\DocFiles\\_NOTE_\\teacher01\\Aaa(stu00)_teacher01\\");
        EXPECT_EQ(dialog.HighestNumber(), 0) << "a number of the folder left counted";
        return IDCANCEL;
    });
    dialog.DoModal();
    EXPECT_EQ(dialog.oldRows, 0) << "rows of the folder left showed in the folder opened";
    EXPECT_TRUE(dialog.duringListing) << "the folder was opened only after the listing: the case was not met";
}

// The whole upload of a member's recording with a test Reelpost: its result decides the
// message after the notice.
class UploadTest : public FolderBrowserTest {
protected:
    void SetUp() override
    {
        FolderBrowserTest::SetUp();
        ::setenv("VARSK_PROGRAM_DIR", program.Path().c_str(), 1);
        ::setenv("VARSK_LOCAL_APPDATA", (program / "local").c_str(), 1);
        fs::create_directories(program / "ZIZoviduzo");
        const fs::path script = program / "ZIZoviduzo" / "Reelpost";
        TestFolder::Write(script,
                          "#!/bin/sh\n"
                          "printf '%s\\n' \"$@\" > \"$REELPOST_ARGS\"\n"
                          "case \"$REELPOST_MODE\" in\n"
                          "  OK|FAIL) printf '[INFO]\\n%s=%s\\n' \"$REELPOST_KEY\" \"$REELPOST_MODE\" > \"$REELPOST_RESULT\";;\n"
                          "  *) printf '[INFO]\\n' > \"$REELPOST_RESULT\";;\n"
                          "esac\n");
        fs::permissions(script, fs::perms::owner_all);
        ::setenv("REELPOST_ARGS", (program / "args").c_str(), 1);
        ::setenv("REELPOST_RESULT", platform::ToUtf8(GetUploadResultFile()).c_str(), 1);
        // The result's key: the copy's path as the uploader writes it.
        ::setenv("REELPOST_KEY", platform::ToUtf8(platform::ProfileKeyOf(platform::FromUtf8(Copy().string()))).c_str(), 1);
        TestFolder::Write(program / "lesson.mp4", "recorded");
        config = MemberConfig();
        config.m_nFileServerPort = server.Port();
        config.m_szCaption = L"Class";
        ::setenv("PULSE_SERVER", ("unix:" + (program / "no-sound").string()).c_str(), 1);
        CTapewright::Initialize(config);
    }
    void TearDown() override
    {
        CTapewright::Uninitialize();
        ::unsetenv("VARSK_PROGRAM_DIR");
        ::unsetenv("VARSK_LOCAL_APPDATA");
    }

    // The copy the upload hands to the uploader.
    static fs::path Copy()
    {
        return fs::path(std::getenv("VARSK_LOCAL_APPDATA")) / "VARSK_ZEPHA" / "TempUpload" / "Kim(stu01)-13.mp4";
    }

    // The real lecture uploader beside this program in place of the test one.
    void UseTheRealUploader() const
    {
        const fs::path reelpost = program / "ZIZoviduzo" / "Reelpost";
        fs::remove(reelpost);
        fs::create_symlink(QCoreApplication::applicationDirPath().toStdString() + "/ZIZoviduzo/Reelpost", reelpost);
    }

    // Runs the upload, answering every question; the texts of the boxes shown.
    std::vector<std::wstring> Upload(const char* mode)
    {
        ::setenv("REELPOST_MODE", mode, 1);
        return UploadAnswering(program / "lesson.mp4", 4, std::chrono::seconds(20));
    }

    TestFolder program;
    CClientConfig config;
};

TEST_F(UploadTest, ReelpostGetsTheGoldenLineAndItsResultDecidesTheMessage)
{
    std::vector<std::wstring> boxes = Upload("OK");
    // The question only: once the uploader said OK the notice closes and nothing follows.
    ASSERT_EQ(boxes.size(), 1u) << "a box after a good upload: " << platform::ToUtf8(boxes.back());
    const fs::path copy = Copy();
    EXPECT_EQ(TestFolder::Read(copy), "recorded");
    // The copy on its way is the person's alone, in their own data folder, whoever may
    // enter that; nothing of it lies in the common data folder every account reads.
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(copy.parent_path().parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(fs::path(std::getenv("VARSK_COMMON_APPDATA")) / "VARSK_ZEPHA"));
    OpenToOtherAccounts(program.Path(), program / "local");
    TestFolder::Write(program / "local" / "open.txt", "open");
    fs::permissions(program / "local" / "open.txt", fs::perms::owner_read | fs::perms::others_read);
    if (const std::optional<bool> reads = OtherAccountReads(program / "local" / "open.txt")) {
        EXPECT_TRUE(*reads) << "the check cannot see another account read";
        EXPECT_EQ(OtherAccountReads(copy), false) << "another account reads the copy";
    }
    const std::string expectedArgs = "/UID:stu01\n/ALS:Kim\n/SSI:10.0.0.5\n/SSP:" + std::to_string(server.Port()) +
                                     "\n/CSI:10.0.0.5\n/CSP:10445\n/RBN:ZEPHA\n/MQN:-1\n/MOI:teacher01\n/QTA:\n/MRN:\n"
                                     "/CFP:" + copy.string() + "\n/MQT:\n/WSF:0\n/INC:1\n/CVT:100\n"
                                     "/NUF:\\DocFiles\\_NOTE_\\teacher01\\Kim(stu01)_teacher01\\\n";
    EXPECT_EQ(TestFolder::Read(program / "args"), expectedArgs);

    // A failed upload, and one whose result is gone from the result file: the person is
    // told the folder and where the recording stays.
    const std::wstring folder = L"\\DocFiles\\_NOTE_\\teacher01\\Kim(stu01)_teacher01\\";
    const std::wstring recording = platform::FromUtf8((program / "lesson.mp4").string());
    boxes = Upload("FAIL");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_FALSE(LangText(1872).empty());
    EXPECT_EQ(boxes[1], platform::FormatW(LangText(1872).c_str(), folder.c_str(), recording.c_str()));
    boxes = Upload("nothing");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_FALSE(LangText(1873).empty());
    EXPECT_EQ(boxes[1], platform::FormatW(LangText(1873).c_str(), folder.c_str(), recording.c_str()));
    EXPECT_EQ(TestFolder::Read(program / "lesson.mp4"), "recorded");
}

// "Yes" to the question without the recorder's account (its settings not given): there is
// no folder to hand it in to, and the person is told so, with where the recording stays.
TEST_F(UploadTest, WithoutAnAccountTheRecordingIsNamedAndStays)
{
    CTapewright::Uninitialize();
    const std::vector<std::wstring> boxes = Upload("OK");
    const std::wstring recording = platform::FromUtf8((program / "lesson.mp4").string());
    EXPECT_FALSE(LangText(1871).empty());
    EXPECT_EQ(boxes, (std::vector<std::wstring>{LangText(1587),
                                                platform::FormatW(LangText(1871).c_str(), recording.c_str())}));
    EXPECT_FALSE(fs::exists(program / "args")) << "the uploader started";
    EXPECT_FALSE(fs::exists(Copy())) << "a copy was made";
    EXPECT_EQ(TestFolder::Read(program / "lesson.mp4"), "recorded");
}

// The real uploader against a file server that lists the student's folder but refuses to
// store into it: the upload fails, and the person is told the folder and where the
// recording stays.
TEST_F(UploadTest, AnUploadTheServerRefusesNamesTheFolderAndTheRecording)
{
    UseTheRealUploader();
    HttpServer http;
    ASSERT_TRUE(http.Running()) << http.Error();
    const GateSettings gate(http);
    FtpServer::Options readOnly;
    readOnly.perm = "elr";  // the same account, without the right to store
    FtpServer refusing(readOnly);
    ASSERT_TRUE(refusing.Running()) << refusing.Error();
    const fs::path folder = refusing.Root() / "DocFiles" / "_NOTE_" / "teacher01" / "Kim(stu01)_teacher01";
    fs::create_directories(folder);
    TestFolder::Write(folder / "notes.txt_teacher01", "notes");
    config.m_szStorageAddr = L"127.0.0.1";
    config.m_nFileServerPort = refusing.Port();
    CTapewright::Initialize(config);

    const std::vector<std::wstring> boxes = UploadAnswering(program / "lesson.mp4", 1, std::chrono::seconds(60));
    const std::wstring recording = platform::FromUtf8((program / "lesson.mp4").string());
    EXPECT_EQ(boxes, (std::vector<std::wstring>{
                         LangText(1587), platform::FormatW(LangText(1872).c_str(),
                                                           L"\\DocFiles\\_NOTE_\\teacher01\\Kim(stu01)_teacher01\\",
                                                           recording.c_str())}));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "a file was stored";
    EXPECT_EQ(TestFolder::Read(program / "lesson.mp4"), "recorded");
}

// "Yes" to the question with the file server down, and with the account's password
// refused: the one box after it says that the video is not handed in, why, which server,
// and where the recording stays. Nothing is copied and the uploader does not start.
TEST_F(UploadTest, AFileServerThatIsDownOrRefusesTheAccountNamesTheServerAndTheRecording)
{
    UseTheRealUploader();
    const std::wstring recording = platform::FromUtf8((program / "lesson.mp4").string());
    int downPort = 0;
    {
        FtpServer gone;
        ASSERT_TRUE(gone.Running()) << gone.Error();
        downPort = gone.Port();
    }
    struct Case {
        const char* what;
        int port;
        std::string password;
        UINT text;
    };
    const Case cases[] = {
        {"the server down", downPort, server.Password(), 1875},
        {"the password refused", server.Port(), "not-" + server.Password(), 1876},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        account.Set(server.User(), c.password);
        config.m_nFileServerPort = c.port;
        CTapewright::Initialize(config);
        const std::vector<std::wstring> boxes = UploadAnswering(program / "lesson.mp4", 4, std::chrono::seconds(20));
        ASSERT_FALSE(LangText(c.text).empty());
        const std::wstring where = L"127.0.0.1:" + std::to_wstring(c.port);
        EXPECT_EQ(boxes, (std::vector<std::wstring>{
                             LangText(1587), platform::FormatW(LangText(c.text).c_str(), where.c_str(),
                                                               recording.c_str())}));
        EXPECT_FALSE(fs::exists(Copy())) << "a copy was made";
        EXPECT_EQ(std::distance(fs::directory_iterator(member), fs::directory_iterator()), 4) << "a file was stored";
    }
    EXPECT_EQ(TestFolder::Read(program / "lesson.mp4"), "recorded");
}

// The student's folder holds a hand-in numbered at or past the largest signed 32-bit
// number (as an earlier program named them, or a person did): every later hand-in gets a
// name of its own, numbered on from the highest, and none overwrites another. Past the
// largest number held here no name can follow: the hand-in is refused aloud and the
// recording stays.
TEST_F(UploadTest, HandInsAfterAVeryHighNumberGetNamesOfTheirOwnOrAreRefusedAloud)
{
    UseTheRealUploader();
    HttpServer http;
    ASSERT_TRUE(http.Running()) << http.Error();
    const GateSettings gate(http);
    config.m_szStorageAddr = L"127.0.0.1";
    CTapewright::Initialize(config);
    const std::wstring serverFolder = L"\\DocFiles\\_NOTE_\\teacher01\\Kim(stu01)_teacher01\\";
    const std::wstring recording = platform::FromUtf8((program / "lesson.mp4").string());
    const struct {
        const char* there;
        const char* next[2];  // the names of two hand-ins after it; null: refused
    } cases[] = {
        {"Kim(stu01)-2147483647.mp4", {"Kim(stu01)-2147483648.mp4", "Kim(stu01)-2147483649.mp4"}},
        {"Kim(stu01)--2147483648.mp4", {"Kim(stu01)-2147483649.mp4", "Kim(stu01)-2147483650.mp4"}},
        {"Kim(stu01)-9223372036854775807.mp4",
         {"Kim(stu01)-9223372036854775808.mp4", "Kim(stu01)-9223372036854775809.mp4"}},
        {"Kim(stu01)-18446744073709551614.mp4", {"Kim(stu01)-18446744073709551615.mp4", nullptr}},
        {"Kim(stu01)-99999999999999999999.mp4", {nullptr, nullptr}},
    };
    const auto videos = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(member))
            if (entry.path().extension() == ".mp4")
                names.insert(entry.path().filename().string());
        return names;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.there);
        for (const std::string& name : videos())
            fs::remove(member / name);
        TestFolder::Write(member / c.there, "there before");
        std::set<std::string> expected{c.there};
        for (int i = 0; i < 2; ++i) {
            const std::string content = "hand-in " + std::to_string(i + 1);
            TestFolder::Write(program / "lesson.mp4", content);
            // The listing's rows are the files with an owner's suffix; the videos have none.
            const std::vector<std::wstring> boxes =
                UploadAnswering(program / "lesson.mp4", 4, std::chrono::seconds(60));
            if (c.next[i]) {
                ASSERT_EQ(boxes, std::vector<std::wstring>{LangText(1587)}) << "a box after the hand-in";
                EXPECT_EQ(TestFolder::Read(member / c.next[i]), content) << c.next[i];
                expected.insert(c.next[i]);
            } else {
                EXPECT_FALSE(LangText(1874).empty());
                EXPECT_EQ(boxes, (std::vector<std::wstring>{
                                     LangText(1587), platform::FormatW(LangText(1874).c_str(), serverFolder.c_str(),
                                                                       recording.c_str())}));
                EXPECT_EQ(TestFolder::Read(program / "lesson.mp4"), content) << "the recording did not stay";
            }
            EXPECT_EQ(videos(), expected);
        }
        EXPECT_EQ(TestFolder::Read(member / c.there), "there before") << "overwritten";
        if (c.next[0] && c.next[1])
            EXPECT_EQ(TestFolder::Read(member / c.next[0]), "hand-in 1") << "overwritten";
    }
}

// The owner hands in to a student's folder picked at the root. A name too long for the
// uploader's path is cut before the student's whole id, whatever '(' the id and the name
// hold: the owner knows the id only from the folder's name, so the cut stops at its first
// '('.
TEST_F(UploadTest, TheOwnersHandInToAStudentKeepsTheStudentsWholeId)
{
    UseTheRealUploader();
    HttpServer http;
    ASSERT_TRUE(http.Running()) << http.Error();
    const GateSettings gate(http);
    config.m_szUserId = L"teacher01";
    config.m_szUserName = L"Teacher";
    config.m_szStorageAddr = L"127.0.0.1";
    CTapewright::Initialize(config);
    const fs::path notes = server.Root() / "DocFiles" / "_NOTE_" / "teacher01";
    const struct {
        std::wstring name;
        std::wstring id;
    } cases[] = {
        {std::wstring(214, L'D'), L"s(2)"},
        {std::wstring(203, L'E') + L"(Kim)", L"s_(1)"},
    };
    for (const auto& c : cases) {
        const std::wstring display = c.name + L"(" + c.id + L")";
        SCOPED_TRACE(platform::ToUtf8(display));
        const fs::path folder = notes / platform::ToUtf8(display + L"_teacher01");
        fs::create_directories(folder);
        TestFolder::Write(folder / "notes.txt_teacher01", "notes");
        // The root lists this folder first, before Kim's and Lee's.
        const std::vector<std::wstring> boxes =
            UploadAnswering(program / "lesson.mp4", 3, std::chrono::seconds(60), {}, 0);
        EXPECT_EQ(boxes, std::vector<std::wstring>{LangText(1587)}) << "a box besides the question";
        std::vector<std::wstring> handedIn;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename() != "notes.txt_teacher01")
                handedIn.push_back(platform::FromUtf8(entry.path().filename().string()));
        ASSERT_EQ(handedIn.size(), 1u);
        const std::wstring& name = handedIn.front();
        const std::wstring tail = c.name.substr(c.name.find(L'(') == std::wstring::npos ? c.name.size()
                                                                                          : c.name.find(L'(')) +
                                  L"(" + c.id + L")-1.mp4";
        ASSERT_GT(name.size(), tail.size()) << platform::ToUtf8(name);
        EXPECT_EQ(name.substr(name.size() - tail.size()), tail) << platform::ToUtf8(name);
        EXPECT_LT(name.size(), display.size() + 6) << "not cut: the case is not met";
        EXPECT_EQ(name.substr(0, name.size() - tail.size()), std::wstring(name.size() - tail.size(), c.name[0]));
        EXPECT_EQ(TestFolder::Read(folder / platform::ToUtf8(name)), "recorded");
        fs::remove_all(folder);
    }
}

TEST_F(UploadTest, TheRealUploaderReportsAFolderNameWithSignsAnIniKeyCannotHold)
{
    // The member's folder, and with it the copy's name, holds '=', '[' and ']'.
    config.m_szUserName = L"Kim=[1]";
    config.m_szStorageAddr = L"127.0.0.1";
    CTapewright::Initialize(config);
    const fs::path folder = server.Root() / "DocFiles" / "_NOTE_" / "teacher01" / "Kim=[1](stu01)_teacher01";
    fs::remove_all(member);  // the student's only folder is the one made with the name
    fs::create_directories(folder);
    TestFolder::Write(folder / "Lesson-4.mp4_x", "video");
    UseTheRealUploader();
    HttpServer http;
    ASSERT_TRUE(http.Running()) << http.Error();
    const GateSettings gate(http);

    // The notice ends by itself once the uploader's result is read.
    const std::vector<std::wstring> boxes = UploadAnswering(program / "lesson.mp4", 1, std::chrono::seconds(60));
    ASSERT_EQ(boxes.size(), 1u) << "the question only, no failure, no lost result: " << platform::ToUtf8(boxes.back());
    EXPECT_EQ(TestFolder::Read(folder / "Kim=[1](stu01)-5.mp4"), "recorded");
    EXPECT_TRUE(http.RequestPaths().empty()) << "a conversion request for ordinary content";
}

// The real lecture uploader with its conversion request asked for (a line that asks for
// it, as other callers send): the file lands, and the request goes out whole but its
// answer is cut short. The server may have taken it, so the person is told the video is
// on the server and not to send it again, never that the upload failed.
TEST_F(UploadTest, AConversionRequestWithoutACompleteAnswerIsNoFailedUpload)
{
    config.m_szStorageAddr = L"127.0.0.1";
    CTapewright::Initialize(config);
    HttpServer http;
    ASSERT_TRUE(http.Running()) << http.Error();
    const GateSettings gate(http, "truncated/");
    const fs::path reelpost = program / "ZIZoviduzo" / "Reelpost";
    TestFolder::Write(reelpost, "#!/bin/sh\nexec '" + QCoreApplication::applicationDirPath().toStdString() +
                                    "/ZIZoviduzo/Reelpost' \"$@\" /UCT:1\n");
    fs::permissions(reelpost, fs::perms::owner_all);

    const std::vector<std::wstring> boxes = UploadAnswering(program / "lesson.mp4", 4, std::chrono::seconds(90));
    EXPECT_EQ(TestFolder::Read(member / "Kim(stu01)-13.mp4"), "recorded");
    EXPECT_EQ(http.RequestPaths(), std::vector<std::string>{"/truncated/ToMP4V3"}) << "asked once";
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_FALSE(LangText(1590).empty());
    EXPECT_EQ(boxes[1], LangText(1590));
}

// A student's name with an apostrophe or a comma (the demo's "O'Neil Dana") is no
// reason to refuse the hand-in: the copy, whose name is the program's own choice, is
// named so that the real uploader takes it, the student's id kept, and its number goes
// on from the folder's own, so that a second recording follows the first.
TEST_F(UploadTest, ANameWithAnApostropheOrACommaIsHandedInUnderANameTheUploaderTakes)
{
    UseTheRealUploader();
    HttpServer http;
    ASSERT_TRUE(http.Running()) << http.Error();
    const GateSettings gate(http);
    config.m_szStorageAddr = L"127.0.0.1";
    const struct {
        const wchar_t* name;
        const char* folder;
        const char* handedIn;
    } cases[] = {
        {L"O'Neil Dana", "O'Neil Dana(stu01)_teacher01", "O\u2019Neil Dana(stu01)"},
        {L"Kim, Dana", "Kim, Dana(stu01)_teacher01", "Kim\uFF0C Dana(stu01)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        config.m_szUserName = c.name;
        CTapewright::Initialize(config);
        const fs::path folder = server.Root() / "DocFiles" / "_NOTE_" / "teacher01" / c.folder;
        // The student's only folder, made with the name.
        fs::remove_all(member);
        member = folder;
        fs::create_directories(folder);
        // One row in the listing: the browser is answered once the listing is complete.
        TestFolder::Write(folder / "notes.txt_teacher01", "notes");
        for (const int number : {1, 2}) {
            const std::vector<std::wstring> boxes = UploadAnswering(program / "lesson.mp4", 1, std::chrono::seconds(60));
            ASSERT_EQ(boxes.size(), 1u) << "the question only, no refusal, no failure: " << platform::ToUtf8(boxes.back());
            const std::string handedIn = std::string(c.handedIn) + "-" + std::to_string(number) + ".mp4";
            EXPECT_EQ(TestFolder::Read(folder / handedIn), "recorded") << handedIn;
        }
    }
}

// Every folder below `root`, as paths relative to it.
std::set<fs::path> FoldersBelow(const fs::path& root)
{
    std::set<fs::path> folders;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_directory())
            folders.insert(fs::relative(entry.path(), root));
    return folders;
}

// A student's folder is made with the name the student had then, and the name this
// program is given may hold signs or be cut short (it keeps 39 characters). The video
// goes into the folder the server lists with the student's id, under a name the real
// uploader takes, and never into a folder the upload makes, whatever '_' or '(' the name
// and both ids hold (the web login allows e-mail ids with '_'). Where the uploader or the
// file server's paths cannot carry that folder, the person is told, the recording stays
// where it is and nothing is left in the upload folder.
TEST_F(UploadTest, EveryStudentsNameIsHandedInToTheListedFolderOrRefusedAloud)
{
    UseTheRealUploader();
    HttpServer http;
    ASSERT_TRUE(http.Running()) << http.Error();
    const GateSettings gate(http);
    config.m_szStorageAddr = L"127.0.0.1";
    const fs::path copies = fs::path(std::getenv("VARSK_LOCAL_APPDATA")) / "VARSK_ZEPHA" / "TempUpload";
    const std::wstring recording = platform::FromUtf8((program / "lesson.mp4").string());
    const struct {
        std::wstring name;
        bool hasFolder;
        UINT refusal;  // 0: handed in
        std::wstring owner = L"teacher01";
        std::wstring id = L"stu01";
        int handIns = 1;  // one after the other into the same folder
    } cases[] = {
        {L"Quote\"Kim", true, 1861},
        {L"Back\\slash", true, 1864},
        // The folder's path is longer than the uploader takes.
        {std::wstring(230, L'B'), true, 1862},
        {std::wstring(200, L'A'), true, 0},
        // The folder's path just fits, the copy's path in the upload folder would not: the
        // copy's name is cut before the id.
        {std::wstring(214, L'C'), true, 0},
        // The same with '(' in the id: the whole id stays.
        {std::wstring(214, L'D'), true, 0, L"teacher01", L"s(2)"},
        {std::wstring(70, L'\uD55C'), true, 0},
        {L"Park", false, 1863},
        // Teacher ids with '_' (and '('): the folder ends in "_" and the whole id.
        {L"Kim", true, 0, L"t_1"},
        {L"Kim", true, 0, L"te(a)_ch"},
        {L"Kim", true, 0, L"teacher_kim@hanbit.example"},
        // A name with '_': the copy keeps it, and the second hand-in follows the first.
        {L"Kim_Lee", true, 0, L"teacher01", L"stu01", 2},
        // '_' and '(' in the name and in both ids.
        {L"Park(Kim)_x", true, 0, L"t_1", L"s_(1)"},
    };
    fs::remove_all(member);
    for (const auto& c : cases) {
        const std::wstring folderName = c.name + L"(" + c.id + L")_" + c.owner;
        SCOPED_TRACE(platform::ToUtf8(folderName));
        config.m_szUserName = c.name;
        config.m_szUserId = c.id;
        config.m_szOwnerId = c.owner;
        CTapewright::Initialize(config);
        const fs::path folder = server.Root() / "DocFiles" / "_NOTE_" / platform::ToUtf8(c.owner) /
                                platform::ToUtf8(folderName);
        const std::wstring notes = L"\\DocFiles\\_NOTE_\\" + c.owner + L"\\";
        if (c.hasFolder) {
            fs::create_directories(folder);
            TestFolder::Write(folder / "notes.txt_teacher01", "notes");
        }
        const std::set<fs::path> before = FoldersBelow(server.Root());
        // What the folder holds but the notes: the hand-ins.
        const auto handedIn = [&] {
            std::vector<fs::path> files;
            if (c.hasFolder) {
                for (const auto& entry : fs::directory_iterator(folder))
                    if (entry.path().filename() != "notes.txt_teacher01")
                        files.push_back(entry.path());
            }
            std::sort(files.begin(), files.end());
            return files;
        };
        for (int number = 1; number <= c.handIns; ++number) {
            fs::remove_all(copies);
            // The notes are one row; a hand-in whose name holds '_' is one more.
            int rows = 1;
            for (const fs::path& file : handedIn())
                rows += file.filename().string().find('_') != std::string::npos;
            const std::vector<std::wstring> boxes = UploadAnswering(program / "lesson.mp4", rows, std::chrono::seconds(60));
            EXPECT_EQ(FoldersBelow(server.Root()), before) << "a folder was made";
            const std::wstring question = LangText(1587);
            if (c.refusal == 0) {
                EXPECT_EQ(boxes, std::vector<std::wstring>{question}) << "no box but the question";
                const std::vector<fs::path> files = handedIn();
                ASSERT_EQ(files.size(), static_cast<std::size_t>(number));
                const fs::path& file = files.back();
                const std::wstring name = platform::FromUtf8(file.filename().string());
                const std::wstring tail = L"(" + c.id + L")-" + std::to_wstring(number) + L".mp4";
                // The name's start (a long one is cut before the id).
                const std::size_t start = std::min<std::size_t>(c.name.size(), 20);
                EXPECT_EQ(name.substr(0, start), c.name.substr(0, start)) << file;
                ASSERT_GE(name.size(), tail.size()) << file;
                EXPECT_EQ(name.substr(name.size() - tail.size()), tail) << file;
                EXPECT_EQ(TestFolder::Read(file), "recorded");
            } else {
                const std::wstring what =
                    c.refusal == 1863 || c.refusal == 1864 ? notes : notes + folderName + L"\\";
                EXPECT_FALSE(LangText(c.refusal).empty());
                const std::wstring refusal =
                    platform::FormatW(LangText(c.refusal).c_str(), what.c_str(), recording.c_str());
                EXPECT_EQ(boxes, (std::vector<std::wstring>{question, refusal}));
                EXPECT_TRUE(handedIn().empty()) << handedIn().size() << " files handed in";
                EXPECT_TRUE(!fs::exists(copies) || fs::is_empty(copies)) << "a copy was left in the upload folder";
                EXPECT_EQ(TestFolder::Read(program / "lesson.mp4"), "recorded");
            }
        }
        // The next student's folder is the only one of the id.
        fs::remove_all(folder);
    }
}

// The copy's name is made without an apostrophe or a comma, but the upload folder may
// hold one (a user's folder named so): the uploader would refuse the path without a
// result, so the person is told at once, and nothing is started.
TEST_F(UploadTest, AnUploadFolderTheUploaderRefusesIsToldAndStartsNothing)
{
    const std::string local = std::getenv("VARSK_LOCAL_APPDATA");
    TestFolder shared;
    const fs::path refused = shared / "O'Neil's data";
    fs::create_directories(refused);
    ::setenv("VARSK_LOCAL_APPDATA", refused.c_str(), 1);
    ::setenv("REELPOST_MODE", "OK", 1);
    const std::vector<std::wstring> boxes = UploadAnswering(program / "lesson.mp4", 4, std::chrono::seconds(20));
    ::setenv("VARSK_LOCAL_APPDATA", local.c_str(), 1);
    const fs::path copy = refused / "VARSK_ZEPHA" / "TempUpload" / "Kim(stu01)-13.mp4";
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], platform::FormatW(LangText(1813).c_str(), platform::FromUtf8(copy.string()).c_str(),
                                          platform::FromUtf8((program / "lesson.mp4").string()).c_str()));
    EXPECT_FALSE(fs::exists(program / "args")) << "the uploader started";
    EXPECT_FALSE(fs::exists(copy)) << "the copy stayed";
}

// The upload cannot start: its copy cannot be made (a file stands where the upload folder
// goes), its result file cannot be written (a folder stands in its place), or the
// uploader is not there. The person is told, the recording named, and no copy is left in
// the upload folder.
TEST_F(UploadTest, AnUploadThatCannotStartIsToldAndLeavesNoCopy)
{
    const std::wstring recording = platform::FromUtf8((program / "lesson.mp4").string());
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::wstring what;
    } cases[] = {
        {"no copy",
         [] {
             fs::remove_all(Copy().parent_path());
             fs::create_directories(Copy().parent_path().parent_path());
             TestFolder::Write(Copy().parent_path(), "a file");
         },
         platform::FromUtf8(Copy().string())},
        {"result file",
         [] {
             fs::remove(Copy().parent_path());
             fs::create_directories(platform::ToUtf8(GetUploadResultFile()));
         },
         GetUploadResultFile()},
        {"no uploader",
         [&] {
             fs::remove_all(platform::ToUtf8(GetUploadResultFile()));
             fs::remove(program / "ZIZoviduzo" / "Reelpost");
         },
         ReelpostProgramPath()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        const std::vector<std::wstring> boxes = Upload("OK");
        ASSERT_EQ(boxes.size(), 2u);
        const UINT text = c.what == GetUploadResultFile() || c.what == ReelpostProgramPath() ? 1866 : 1865;
        EXPECT_EQ(boxes[1], platform::FormatW(LangText(text).c_str(), c.what.c_str(), recording.c_str()));
        EXPECT_FALSE(fs::exists(program / "args")) << "the uploader started";
        EXPECT_FALSE(fs::is_regular_file(Copy())) << "the copy stayed in the upload folder";
    }
}

// The same upload with the real lecture uploader beside this program, as the main
// program runs it after a member's recording: the copy lands in the member's folder on
// the FTP test server and the uploader's own result ends the notice without a message.
class RealReelpostTest : public FolderBrowserTest {
protected:
    void SetUp() override
    {
        FolderBrowserTest::SetUp();
        ASSERT_EQ(std::getenv("VARSK_PROGRAM_DIR"), nullptr) << "the uploader is found beside this program";
        ::setenv("VARSK_LOCAL_APPDATA", (local / "local").c_str(), 1);
        ::setenv("VARSK_DOCUMENTS", (local / "documents").c_str(), 1);
        TestFolder::Write(local / "lesson.mp4", std::string(250000, 'r'));
        config = MemberConfig();
        config.m_szStorageAddr = L"127.0.0.1";
        config.m_nFileServerPort = server.Port();
        ::setenv("PULSE_SERVER", ("unix:" + (local / "no-sound").string()).c_str(), 1);
        CTapewright::Initialize(config);
    }
    void TearDown() override
    {
        CTapewright::Uninitialize();
        ::unsetenv("VARSK_LOCAL_APPDATA");
        ::unsetenv("VARSK_DOCUMENTS");
    }

    TestFolder local;
    CClientConfig config;
};

TEST_F(RealReelpostTest, TheRecordingLandsInTheMembersFolder)
{
    HttpServer http;
    ASSERT_TRUE(http.Running()) << http.Error();
    const GateSettings gate(http);
    bool noticeShown = false;
    // The notice stays until the uploader's result arrives.
    const std::vector<std::wstring> boxes =
        UploadAnswering(local / "lesson.mp4", 4, std::chrono::seconds(90),
                        [&](QDialog* d) { noticeShown = dynamic_cast<CAlarmMessageDlg*>(d) != nullptr; });
    EXPECT_TRUE(noticeShown);
    ASSERT_EQ(boxes.size(), 1u) << "a message after the upload: " << platform::ToUtf8(boxes.back());
    EXPECT_EQ(TestFolder::Read(member / "Kim(stu01)-13.mp4"), std::string(250000, 'r'));
    // The shell's line is ordinary content: the uploader asks the gate for nothing.
    EXPECT_TRUE(http.RequestPaths().empty()) << "a conversion request for ordinary content";
}

TEST_F(UploadTest, AMissingFileUploadsNothing)
{
    std::vector<std::wstring> boxes;
    std::vector<std::wstring> captions;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& r) {
        if (r.kind != platform::ModalRequest::Kind::MessageBox)
            ADD_FAILURE() << "no folder browser expected";
        boxes.push_back(r.text);
        captions.push_back(r.caption);
        return IDYES;
    });
    UploadRecordedVideo(nullptr, platform::FromUtf8((program / "missing.mp4").string()).c_str());
    // Told at once: no question whose answer leads nowhere.
    EXPECT_EQ(boxes, std::vector<std::wstring>{LangText(1588)});
    // The boxes carry the program's caption.
    EXPECT_EQ(captions, std::vector<std::wstring>{L"Class"});
}

}  // namespace
