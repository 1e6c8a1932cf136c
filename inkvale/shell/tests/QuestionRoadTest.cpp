// The question roads, the site answer and the question registration against the
// classroom and FTP test servers: the demo questions on the board, the video address
// handed to the configured player, the answer row of a site question, and the
// registration dialog's categories, checks, upload and exact statement. The board host
// is not built yet: the board pages go through a recording host that passes every call
// on to the board library.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "inkvale/record/Tapewright.h"
#include "inkvale/shell/BoardHostPages.h"
#include "inkvale/shell/QuestionHandIns.h"
#include "inkvale/shell/QuestionStart.h"
#include "inkvale/shell/RegQuestionDlg.h"
#include "inkvale/shell/RoadMessageBox.h"
#include "inkvale/shell/ZephaMainControl.h"
#include "inkvale/shell/tests/InkvaleRun.h"
#include "media/eyeglen/Eyeglen.h"
#include "net/portreeve/Portreeve.h"
#include "platform/Format.h"
#include "platform/Clock.h"
#include "platform/PathText.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"
#include "testing/FtpServer.h"
#include "testing/MediaProbe.h"
#include "testing/OtherAccount.h"
#include "testing/RecordingRig.h"
#include "testing/ReviewPictures.h"
#include "testing/ShortSessionPauses.h"

namespace fs = std::filesystem;

namespace {

// The run's shared data folder (its private one while the run lives).
fs::path CommonFolder() { return platform::ToUtf8(platform::SpecialFolderW(platform::Folder::CommonAppData)); }

class QuestionBoardPages final : public CSlatehallBoardPages {
public:
    void OpenFile(const std::wstring& path) override
    {
        openedFiles.push_back(path);
        CSlatehallBoardPages::OpenFile(path);
    }
    void OpenLocalFileWithEdit(const std::wstring& path, BOOL edit) override
    {
        editedFiles.push_back(path);
        CSlatehallBoardPages::OpenLocalFileWithEdit(path, edit);
    }
    // Saves a picture where the board would save its page, while `pageSaves` is set.
    BOOL SaveCurrentPage(const std::wstring& path) override
    {
        if (!pageSaves)
            return CSlatehallBoardPages::SaveCurrentPage(path);
        QImage page(80, 60, QImage::Format_RGB32);
        page.fill(Qt::blue);
        return page.save(QString::fromStdWString(path), "JPG");
    }
    std::vector<std::wstring> openedFiles;
    std::vector<std::wstring> editedFiles;
    bool pageSaves = false;
};

// Answers boxes with `boxAnswer` and records them; runs popups until they end and
// hands a dialog to `drive`.
class Answers {
public:
    explicit Answers(int boxAnswer = IDOK)
        : m_answer([this, boxAnswer](platform::ModalRequest& r) {
              if (r.kind == platform::ModalRequest::Kind::MessageBox) {
                  boxes.push_back(r.text);
                  if (onBox)
                      onBox();
                  return boxAnswer;
              }
              if (drive && r.dialog->property("driven").isNull()) {
                  r.dialog->setProperty("driven", true);
                  return drive(r.dialog);
              }
              EXPECT_TRUE(inktest::WaitFor([&] { return !r.dialog->isVisible(); }, inktest::kRoadWaitMs)) << "a popup did not end";
              return -1;
          })
    {
    }
    std::vector<std::wstring> boxes;
    std::function<void()> onBox;
    std::function<int(QDialog*)> drive;

private:
    platform::ScopedModalAnswerer m_answer;
};

class QuestionRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_ftp = std::make_unique<FtpServer>(); }
    static void TearDownTestSuite() { s_ftp.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_ftp->Running()) << s_ftp->Error();
        server.Clear();
    }

    std::vector<std::wstring> Switches(std::vector<std::wstring> extra) const
    {
        std::vector<std::wstring> switches = {
            L"Inkvale", L"/UID:HANBIT-S02", L"/ALS:Kim", L"/SIP:127.0.0.1", L"/MSP:" + std::to_wstring(server.Port()),
            L"/PID:VELQUOR", L"/CAP:Inkvale", L"/LID:1033", L"/XSI:127.0.0.1", L"/XSP:" + std::to_wstring(s_ftp->Port())};
        switches.insert(switches.end(), extra.begin(), extra.end());
        return switches;
    }
    void Start(std::vector<std::wstring> extra)
    {
        run = std::make_unique<InkvaleRun>(Switches(std::move(extra)), nullptr, [&](CInkvaleApp& app) {
            auto recording = std::make_unique<QuestionBoardPages>();
            pages = recording.get();
            app.Context().SetBoardPages(std::move(recording));
            std::ofstream(CommonFolder() / "Inkvale.ini")
                << "[FTP]\nSiteUser=" << s_ftp->User() << "\nSitePassword=" << s_ftp->Password()
                << "\n[SERVER]\nSitePort=" << server.Port() << "\n";
        });
        ASSERT_TRUE(run->Started());
    }

    // The site road of question `id`, run once the gate reaches the test server's site
    // database (the program's own start would ask the site server's fixed port).
    void StartSiteQuestion(int id)
    {
        Start({L"/XSK:DORVAN"});
        platform::KillTimer(run->Dialog()->GetSafeHwnd(), kStartTaskTimer);  // this road is run here, once
        run->Context().Config().m_nQuestionNo = id;
        CQuestionStart(run->Context(), *pages).StartQuestionSession();
    }

    // The question road of question 5001 with the installation's settings naming the FTP
    // test server as the file server (its account) and the recordings' storage server;
    // with `folders`, the next start in the folders of an earlier run.
    void StartWithTheFileServer(std::shared_ptr<PrivateFolders> folders = nullptr)
    {
        const auto settings = [&](const PrivateFolders& folders) {
            fs::create_directories(folders.Common() / "FileClient");
            TestFolder::Write(folders.Common() / "FileClient/fileclient.ini",
                              "[Account]\nUser=" + s_ftp->User() + "\nPassword=" + s_ftp->Password() + "\n");
            TestFolder::Write(folders.Common() / "Inkvale.ini",
                              "[SERVER]\nStoragePort=" + std::to_string(s_ftp->Port()) + "\n");
        };
        const auto beforeStart = [&](CInkvaleApp& app) {
            auto recording = std::make_unique<QuestionBoardPages>();
            pages = recording.get();
            app.Context().SetBoardPages(std::move(recording));
        };
        run = std::make_unique<InkvaleRun>(Switches({L"/MQN:5001"}), std::move(folders), settings, beforeStart);
        ASSERT_TRUE(run->Started());
        ASSERT_TRUE(inktest::WaitFor([&] { return !pages->openedFiles.empty(); }, inktest::kRoadWaitMs));
    }
    // Waits for a file named `name` with `content` to land anywhere on the FTP test server.
    static bool LandsOnTheFileServer(const fs::path& name, const std::string& content)
    {
        const auto landed = [&] {
            std::error_code error;
            for (const auto& entry : fs::recursive_directory_iterator(s_ftp->Root(), error))
                if (entry.path().filename() == name && entry.is_regular_file(error) &&
                    entry.file_size(error) == content.size())
                    return TestFolder::Read(entry.path()) == content;
            return false;
        };
        return inktest::WaitFor(landed, 60000);
    }

    static inline std::unique_ptr<FtpServer> s_ftp;
    ClassroomServer& server = ClassroomServer::Shared();
    std::unique_ptr<InkvaleRun> run;
    QuestionBoardPages* pages = nullptr;
};

std::string SentSql(ClassroomServer& server, const std::string& key) { return server.Last(key); }

}  // namespace

TEST_F(QuestionRoadTest, DemoTextQuestionOpensOnTheBoard)
{
    Answers answers;
    Start({L"/MQN:5001"});
    ASSERT_TRUE(inktest::WaitFor([&] { return !pages->openedFiles.empty(); }, inktest::kRoadWaitMs));
    EXPECT_TRUE(answers.boxes.empty());
    EXPECT_TRUE(run->Running());
    EXPECT_TRUE(fs::exists(platform::ToUtf8(pages->openedFiles[0])));
    EXPECT_EQ(run->Context().question.title, L"이차방정식 풀이");
}

// The hand-in that follows a stopped recording in a question task: asked first, then the
// real lecture uploader beside this program, started by the main program, takes the
// recording to the file server named by the installation's settings.
TEST_F(QuestionRoadTest, ARecordingAnswersTheQuestionThroughTheRealUploader)
{
    ASSERT_EQ(std::getenv("VARSK_PROGRAM_DIR"), nullptr) << "the uploader is found beside this program";
    Answers answers(IDYES);
    TestFolder recordings;
    const fs::path recorded = recordings / "answer-7.mp4";
    TestFolder::Write(recorded, std::string(120000, 'q'));
    ASSERT_NO_FATAL_FAILURE(StartWithTheFileServer());
    EXPECT_EQ(run->Context().Config().m_nStoragePort, s_ftp->Port());

    AnswerQuestionByRecording(run->Context(), platform::FromUtf8(recorded.string()));
    ASSERT_EQ(answers.boxes.size(), 1u) << "the person is asked before it goes";
    EXPECT_TRUE(LandsOnTheFileServer("answer-7.mp4", std::string(120000, 'q')))
        << "the recording did not reach the FTP test server";
}

// Asked to end (a logout) 3 s into a recording in a question task: the recording is
// finished so that it plays and kept for its hand-in, nothing is asked; the next start
// of the same question asks to hand it in as after the stop button, and the real
// uploader takes it to the file server.
TEST_F(QuestionRoadTest, ASignalDuringARecordingFinishesItAndTheNextStartHandsItIn)
{
    ASSERT_EQ(std::getenv("VARSK_PROGRAM_DIR"), nullptr) << "the uploader is found beside this program";
    RecordingRig rig(1920, 1080);
    ASSERT_TRUE(rig.Ready()) << rig.Error();
    Eyeglen_Refresh();
    Answers answers(IDYES);
    ASSERT_NO_FATAL_FAILURE(StartWithTheFileServer());
    const fs::path folder = platform::ToUtf8(run->Context().Config().m_szRecordPath.str());

    run->Dialog()->OnTitleButton(ID_TITLE_RECORD);
    ASSERT_TRUE(CTapewright::IsRecording()) << "the recording did not start";
    QTest::qWait(3000);
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    ASSERT_TRUE(inktest::WaitFor([&] { return !run->Running(); }, inktest::kRoadWaitMs));
    EXPECT_FALSE(CTapewright::IsRecording());
    EXPECT_TRUE(answers.boxes.empty()) << "asked while ending";

    fs::path recorded;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".mp4")
            recorded = entry.path();
    ASSERT_FALSE(recorded.empty()) << "no recording in " << folder;
    const MediaInfo info = ProbeMedia(recorded);
    ASSERT_TRUE(info.readable) << recorded;
    EXPECT_GE(info.duration, 2.5);
    const std::string recording = TestFolder::Read(recorded);

    const auto folders = run->SharedFolders();
    run.reset();
    ASSERT_NO_FATAL_FAILURE(StartWithTheFileServer(folders));
    EXPECT_TRUE(inktest::WaitFor([&] { return !answers.boxes.empty(); }, inktest::kRoadWaitMs));
    ASSERT_EQ(answers.boxes.size(), 1u) << "the hand-in's question";
    EXPECT_TRUE(LandsOnTheFileServer(recorded.filename(), recording))
        << "the recording did not reach the FTP test server";
}

TEST_F(QuestionRoadTest, VideoQuestionPlaysItsAddressInTheConfiguredPlayer)
{
    TestFolder folder;
    const fs::path played = folder / "played";
    const fs::path player = folder / "player";
    TestFolder::Write(player, "#!/bin/sh\nprintf '%s' \"$1\" > '" + played.string() + "'\n");
    fs::permissions(player, fs::perms::owner_all);
    Answers answers;
    // The player is named by the time the question asks to play.
    answers.onBox = [&] {
        std::ofstream(CommonFolder() / "Inkvale.ini", std::ios::app)
            << "[Question]\nVideoPlayer=" << player.string() << "\n";
    };
    Start({L"/MQN:5002"});
    ASSERT_TRUE(inktest::WaitFor([&] { return fs::exists(played) && !TestFolder::Read(played).empty(); }, inktest::kRoadWaitMs));
    EXPECT_EQ(TestFolder::Read(played), "http://127.0.0.1:1935/vod/_definst_/q/5002.mp4/playlist.m3u8");
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(answers.boxes[0], LangText(1600));
}

TEST_F(QuestionRoadTest, UnknownQuestionShows1601AndEnds)
{
    Answers answers;
    Start({L"/MQN:4242"});
    ASSERT_TRUE(inktest::WaitFor([&] { return !run->Running(); }, inktest::kRoadWaitMs));
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(answers.boxes[0], LangText(1601));
}

TEST_F(QuestionRoadTest, SiteImageQuestionAndItsAnswerRow)
{
    const fs::path image = s_ftp->Root() / "home/q4915dmwt/tomcat/webapps/ROOT/site/q301.png";
    fs::create_directories(image.parent_path());
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(QString::fromStdString(image.string()), "PNG"));

    Answers answers(IDYES);
    // The transfer popups (untitled) end by themselves; the board then opens the image
    // for editing in its titled conversion popup, which is closed unchanged.
    int editors = 0;
    answers.drive = [&](QDialog* d) {
        if (d->windowTitle().isEmpty()) {
            EXPECT_TRUE(inktest::WaitFor([&] { return !d->isVisible(); }, inktest::kRoadWaitMs)) << "a popup did not end";
            return -1;
        }
        ++editors;
        return IDCANCEL;
    };
    StartSiteQuestion(301);
    ASSERT_EQ(pages->editedFiles.size(), 1u);
    EXPECT_EQ(TestFolder::Read(platform::ToUtf8(pages->editedFiles[0])), TestFolder::Read(image));
    EXPECT_TRUE(inktest::WaitFor([&] { return editors == 1; }, inktest::kRoadWaitMs));

    // The answers folder is the whole site's: another student's answer of the same
    // recording name is there already and keeps every byte; this one carries its
    // student's id.
    const fs::path answersFolder = s_ftp->Root() / "home/q4915dmwt/tomcat/webapps/ROOT/resources/upload/data/answers";
    fs::create_directories(answersFolder);
    TestFolder::Write(answersFolder / "answer 301.mp4", "another student's answer");
    const fs::path recorded = run->Folders().Documents() / "answer 301.mp4";
    TestFolder::Write(recorded, "recorded answer");
    UploadSiteAnswer(run->Context(), recorded.wstring());
    EXPECT_EQ(TestFolder::Read(answersFolder / "HANBIT-S02_answer 301.mp4"), "recorded answer");
    EXPECT_EQ(TestFolder::Read(answersFolder / "answer 301.mp4"), "another student's answer");
    const std::string sent = SentSql(server, "623");
    EXPECT_NE(sent.find("insert into answers"), std::string::npos) << sent;
    EXPECT_NE(sent.find("/resources/upload/data/answers/HANBIT-S02_answer 301.mp4"), std::string::npos) << sent;
    ASSERT_EQ(answers.boxes.size(), 1u);  // the question only: the row was stored
    EXPECT_EQ(answers.boxes[0], FillText(LangText(1712), {L"이민준"}));

    // The same student's answer of that name handed in again: the first stays, no row
    // is stored, and the box says so.
    server.Clear();
    answers.boxes.clear();
    TestFolder::Write(recorded, "a second take");
    UploadSiteAnswer(run->Context(), recorded.wstring());
    EXPECT_EQ(TestFolder::Read(answersFolder / "HANBIT-S02_answer 301.mp4"), "recorded answer");
    EXPECT_EQ(server.Count("623"), 0);
    ASSERT_EQ(answers.boxes.size(), 2u);
    EXPECT_EQ(answers.boxes[1], platform::FormatW(LangText(1903).c_str(), L"/resources/upload/data/answers/HANBIT-S02_answer 301.mp4",
                                                  recorded.wstring().c_str()));
}

TEST_F(QuestionRoadTest, SiteFailuresKeepTheProgramRunning)
{
    fs::remove(s_ftp->Root() / "home/q4915dmwt/tomcat/webapps/ROOT/site/q301.png");
    Answers answers;
    StartSiteQuestion(4242);
    EXPECT_EQ(answers.boxes, std::vector<std::wstring>{LangText(1601)});
    inktest::DeliverPosted();
    EXPECT_TRUE(run->Running());

    // Question 301's image is not on the server: 1602.
    answers.boxes.clear();
    run->Context().Config().m_nQuestionNo = 301;
    CQuestionStart(run->Context(), *pages).StartQuestionSession();
    EXPECT_EQ(answers.boxes, std::vector<std::wstring>{LangText(1602)});
    EXPECT_TRUE(pages->editedFiles.empty());
}

TEST_F(QuestionRoadTest, SelfLectureIsUploadedAndRegistered)
{
    Answers answers(IDYES);
    Start({L"/XSK:DORVAN", L"/EAD:12", L"/ECD:21"});
    const fs::path recorded = run->Folders().Documents() / "lecture.mp4";
    TestFolder::Write(recorded, "lecture video");
    RegisterSelfLecture(run->Context(), L"삼각형", recorded.wstring());
    const platform::LocalTime today = platform::GetLocalTime();
    char day[16];
    std::snprintf(day, sizeof day, "%04d%02d%02d", today.year, today.month, today.day);
    const std::string videoUrl = std::string("/SELE_LECTURE_CONTNT/HANBIT-S02/") + day + "/lecture.mp4";
    EXPECT_EQ(TestFolder::Read(s_ftp->Root() / ("home/q4915dmwt/tomcat/webapps/ROOT" + videoUrl)), "lecture video");
    const std::string sent = SentSql(server, "623");
    EXPECT_NE(sent.find("self_lecture"), std::string::npos) << sent;
    EXPECT_NE(sent.find(videoUrl), std::string::npos) << sent;
    ASSERT_EQ(answers.boxes.size(), 2u);
    EXPECT_EQ(answers.boxes[0], L"강의 영상을 업로드 하시겠습니까?\n(단원 : 삼각형)");
    EXPECT_EQ(answers.boxes[1], L"강의 동영상이 등록되었습니다. \n확인 버튼을 클릭하시면 프로그램이 종료됩니다.");

    // Another lecture of that name the same day: the first stays and is said to.
    server.Clear();
    answers.boxes.clear();
    TestFolder::Write(recorded, "another lecture");
    RegisterSelfLecture(run->Context(), L"사각형", recorded.wstring());
    EXPECT_EQ(TestFolder::Read(s_ftp->Root() / ("home/q4915dmwt/tomcat/webapps/ROOT" + videoUrl)), "lecture video");
    EXPECT_EQ(server.Count("623"), 0);
    ASSERT_EQ(answers.boxes.size(), 2u);
    EXPECT_EQ(answers.boxes[1], platform::FormatW(LangText(1903).c_str(), platform::FromUtf8(videoUrl).c_str(),
                                                  recorded.wstring().c_str()));
}

// The registration dialog, driven the way a person fills it.
class RegistrationTest : public QuestionRoadTest {
protected:
    void SetUp() override
    {
        QuestionRoadTest::SetUp();
        Start({L"/XSK:DORVAN", L"/EAD:12", L"/QCI:22"});
        ASSERT_TRUE(run->Context().categories.LoadCategories(L"DORVAN"));
        server.Clear();
    }
    // Runs the dialog: `fill` sets it up, then OK is pressed; the dialog's result.
    int Register(Answers& answers, const std::function<void(QDialog*)>& fill)
    {
        answers.drive = [&](QDialog* dialog) {
            fill(dialog);
            QTest::mouseClick(qobject_cast<QWidget*>(platform::GetDlgItem(dialog, IDC_REGQ_REGISTER)), Qt::LeftButton);
            inktest::DeliverPosted();
            return dialog->isVisible() ? IDCANCEL : -1;
        };
        CRegQuestionDlg dlg(run->Context());
        return dlg.DoModal();
    }
    template <typename W>
    static W* Item(QDialog* dialog, int id)
    {
        return qobject_cast<W*>(platform::GetDlgItem(dialog, id));
    }
};

TEST_F(RegistrationTest, TextQuestionSendsTheExactStatement)
{
    Answers answers;
    bool comboEnabled = true;
    QStringList offered;
    const int result = Register(answers, [&](QDialog* dialog) {
        auto* combo = Item<QComboBox>(dialog, IDC_REGQ_CATEGORY);
        comboEnabled = combo->isEnabled();
        for (int i = 0; i < combo->count(); ++i)
            offered << combo->itemText(i);
        Item<QLineEdit>(dialog, IDC_REGQ_TITLE)->setText(QStringLiteral("  근의 공식 "));
        Item<QPlainTextEdit>(dialog, IDC_REGQ_TEXT)->setPlainText(QStringLiteral("O'Neil의 질문"));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(answers.boxes.empty());
    EXPECT_FALSE(comboEnabled);  // "/QCI:" names a leaf
    EXPECT_EQ(offered, (QStringList{QStringLiteral("도형"), QStringLiteral("방정식"), QStringLiteral("생물")}));
    EXPECT_NE(SentSql(server, "623").find("insert into questions (title, conttext, contimage, type, academyid, categoryid, "
                                          "userid, username, createat) values('근의 공식','O''Neil의 질문','','t',12,22,"
                                          "'HANBIT-S02','Kim',now())"),
              std::string::npos)
        << SentSql(server, "623");
}

TEST_F(RegistrationTest, ChecksLeaveTheDialogOpenAndStoreNothing)
{
    const struct {
        const char* name;
        std::function<void(QDialog*)> fill;
        std::wstring message;
    } cases[] = {
        {"blank title", [](QDialog* d) { Item<QLineEdit>(d, IDC_REGQ_TITLE)->setText(QStringLiteral("   ")); },
         L"제목을 입력하세요."},
        {"no text",
         [](QDialog* d) { Item<QLineEdit>(d, IDC_REGQ_TITLE)->setText(QStringLiteral("t")); },
         L"질문 내용을 입력하세요."},
        {"image without capture",
         [](QDialog* d) {
             Item<QLineEdit>(d, IDC_REGQ_TITLE)->setText(QStringLiteral("t"));
             Item<QRadioButton>(d, IDC_REGQ_BY_IMAGE)->setChecked(true);
         },
         L"질문 이미지가 없습니다.\n[보드영역 캡처] 버튼을 클릭하여 질문 이미지를 생성하세요."},
        {"text too long for the statement",
         [](QDialog* d) {
             Item<QLineEdit>(d, IDC_REGQ_TITLE)->setText(QStringLiteral("t"));
             Item<QPlainTextEdit>(d, IDC_REGQ_TEXT)->setPlainText(QString(5000, QLatin1Char('x')));
         },
         L"질문 등록 실패."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Answers answers;
        EXPECT_EQ(Register(answers, c.fill), IDCANCEL);
        EXPECT_EQ(answers.boxes, std::vector<std::wstring>{c.message});
    }
    EXPECT_EQ(server.Count("623"), 0);
}

TEST_F(RegistrationTest, ImageQuestionUploadsTheCapture)
{
    run->Context().Config().m_nQuestionCategory = 20;  // a parent: the first leaf, and the combo stays open
    pages->pageSaves = true;
    Answers answers;
    std::wstring captured;
    bool comboEnabled = false;
    const int result = Register(answers, [&](QDialog* dialog) {
        comboEnabled = Item<QComboBox>(dialog, IDC_REGQ_CATEGORY)->isEnabled();
        Item<QLineEdit>(dialog, IDC_REGQ_TITLE)->setText(QStringLiteral("그림 질문"));
        Item<QRadioButton>(dialog, IDC_REGQ_BY_IMAGE)->setChecked(true);
        EXPECT_FALSE(Item<QPlainTextEdit>(dialog, IDC_REGQ_TEXT)->isEnabled());
        QTest::mouseClick(qobject_cast<QWidget*>(platform::GetDlgItem(dialog, IDC_REGQ_CAPTURE)), Qt::LeftButton);
        captured = static_cast<CRegQuestionDlg*>(dialog)->ImagePath();
        SaveForReview(dialog->grab(), "inkvale-reg-question.png");
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(answers.boxes.empty());
    ASSERT_FALSE(captured.empty());
    // The picture of the board is the person's alone until it is sent, in their own data
    // folder, whoever may enter that.
    const fs::path picture = platform::ToUtf8(captured);
    const fs::path local = run->Folders().Local();
    EXPECT_EQ(picture.parent_path().parent_path(), local / "VARSK_ZEPHA");
    EXPECT_EQ(fs::status(picture).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    OpenToOtherAccounts(local.parent_path(), local);
    TestFolder::Write(local / "open.txt", "open");
    fs::permissions(local / "open.txt", fs::perms::owner_read | fs::perms::others_read);
    if (const std::optional<bool> reads = OtherAccountReads(local / "open.txt")) {
        EXPECT_TRUE(*reads) << "the check cannot see another account read";
        EXPECT_EQ(OtherAccountReads(picture), false) << "another account reads the question's picture";
    }
    // The question folder is the whole site's: the picture's name carries who stored it.
    const std::string name = "HANBIT-S02_" + platform::ToUtf8(std::wstring(platform::FileNameOf(captured)));
    EXPECT_TRUE(fs::exists(s_ftp->Root() / "resources/upload/data/question" / name));
    EXPECT_NE(SentSql(server, "623").find("'그림 질문','','/resources/upload/data/question/" + name + "','i',12,21,"),
              std::string::npos)
        << SentSql(server, "623");
    EXPECT_TRUE(comboEnabled);

    // A picture of that name is there already: it keeps every byte, and this one takes
    // the next number.
    TestFolder::Write(s_ftp->Root() / "resources/upload/data/question" / name, "an earlier picture");
    std::wstring stored;
    ASSERT_EQ(UploadQuestionImage(run->Context(), nullptr, captured, stored), 1);
    const std::string numbered = name.substr(0, name.rfind('.')) + "-2" + name.substr(name.rfind('.'));
    EXPECT_EQ(stored, platform::FromUtf8("/resources/upload/data/question/" + numbered));
    EXPECT_EQ(TestFolder::Read(s_ftp->Root() / "resources/upload/data/question" / name), "an earlier picture");
    EXPECT_EQ(TestFolder::Read(s_ftp->Root() / "resources/upload/data/question" / numbered),
              TestFolder::Read(platform::ToUtf8(captured)));
}
