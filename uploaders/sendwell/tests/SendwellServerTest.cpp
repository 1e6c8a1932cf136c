// The content uploader against the FTP test server (at the fixed port 10445, through
// the file-sharing kit) and the HTTP test server (the gate's URL): uploads with their
// conversion requests, and the server folder browser with its table updates.
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QImage>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "testing/ReviewPictures.h"
#include "testing/ScopedTimeZone.h"
#include "testing/TestFolder.h"
#include "uploaders/sendwell/WaitDlg.h"
#include "uploaders/sendwell/tests/SendwellTestSupport.h"

namespace fs = std::filesystem;

namespace {

void SelectLocal(CSendwellDlg& dialog, const std::vector<std::wstring>& names)
{
    dialog.LocalList().clearSelection();
    for (int row = 0; row < dialog.LocalList().topLevelItemCount(); ++row)
        for (const std::wstring& name : names)
            if (dialog.LocalRowText(row, CSendwellDlg::kLocalName) == name)
                dialog.LocalList().topLevelItem(row)->setSelected(true);
}

std::vector<std::wstring> ServerNames(CSendwellDlg& dialog)
{
    std::vector<std::wstring> names;
    for (int row = 0; row < dialog.ServerList().topLevelItemCount(); ++row)
        names.push_back(dialog.ServerRowText(row, CSendwellDlg::kServerName));
    return names;
}

// The review folder when one is named (testing/ReviewPictures.h), else this test
// program's own temporary folder.
fs::path ArtifactDir()
{
    static const TestFolder own;
    return PictureFolder(own.Path());
}

void Shoot(QWidget& widget, const char* name)
{
    const QImage shot = widget.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QString::fromStdString((ArtifactDir() / name).string())));
}

// The Down key on the video-type list, as a person turns it one step.
void TurnVideoType(CSendwellDlg& dialog)
{
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(dialog.findChild<QComboBox*>(), &down);
}

// The window whose person turns the video-type list the moment the kit reports `at`
// done, before the window reads the report; whether the list took the turn then.
class TypeTurningSendwell : public CSendwellDlg {
public:
    TypeTurningSendwell(const SendwellConfig& config, int at) : CSendwellDlg(config), m_at(at) {}
    int turns = 0;
    bool listEnabledAtTurn = false;

protected:
    void OnTransferEvent(int dispId, const kits::FileClientArgs& args) override
    {
        if (dispId == m_at && turns++ == 0) {
            listEnabledAtTurn = findChild<QComboBox*>()->isEnabled();
            TurnVideoType(*this);
        }
        CSendwellDlg::OnTransferEvent(dispId, args);
    }

private:
    int m_at;
};

// The window whose person closes it at a moment of its start: right after it asked the
// file server for a session, or right after the session opened and the first listing
// was asked for; the kit's answer then comes after the close.
class ClosingSendwell : public CSendwellDlg {
public:
    enum class CloseAt { Never, SessionAsked, ListingAsked };
    ClosingSendwell(const SendwellConfig& config, CloseAt at) : CSendwellDlg(config), m_at(at) {}
    bool closed = false;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const LRESULT result = CSendwellDlg::WindowProc(message, wParam, lParam);
        if (message == WM_TIMER && m_at == CloseAt::SessionAsked)
            CloseNow();
        return result;
    }
    void OnTransferEvent(int dispId, const kits::FileClientArgs& args) override
    {
        CSendwellDlg::OnTransferEvent(dispId, args);
        if (dispId == kits::fcevent::OnSessionOpen && m_at == CloseAt::ListingAsked)
            CloseNow();
    }

private:
    // As the window manager's close button does.
    void CloseNow()
    {
        if (closed)
            return;
        closed = true;
        close();
    }
    CloseAt m_at;
};

}  // namespace

// Every request names the folder and type its operation started with, whatever the
// person picks in the type list while it runs: the list takes no choice until it ends.
TEST_F(SendwellServerTest, ATypeChosenWhileAnOperationRunsChangesNoneOfItsRequests)
{
    platform::ScopedModalAnswerer answer(std::ref(answers));
    struct Case {
        const char* name;
        int at;
        std::function<void(CSendwellDlg&)> start;
        std::vector<std::string> expected;  // in the request bodies, in order
    };
    const std::vector<Case> cases = {
        {"upload", kits::fcevent::OnUploadDone,
         [&](CSendwellDlg& dialog) {
             for (const char* name : {"a.avi", "b.avi"})
                 dialog.AddLocalFile(platform::FromUtf8(Local(name).string()));
             SelectLocal(dialog, {L"a.avi", L"b.avi"});
             dialog.OnUpload();
         },
         {R"("DATATYPE" : "0")", R"("SRCFILE" : "\\kim\\\\a.avi")", R"("DATATYPE" : "0")",
          R"("SRCFILE" : "\\kim\\\\b.avi")"}},
        {"rename", kits::fcevent::OnRenameFileDone,
         [&](CSendwellDlg& dialog) {
             SelectServer(dialog, {L"x.mp4"});
             answers.names = {L"y.mp4"};
             dialog.OnRename();
         },
         {R"("DATATYPE" : "1003")", R"("VCCORGFILE" : "x.mp4")", R"("VCCORGFOLDER" : "/kim")"}},
        {"delete", kits::fcevent::OnDeleteFileDone,
         [&](CSendwellDlg& dialog) {
             SelectServer(dialog, {L"x.mp4"});
             dialog.OnDelete();
         },
         {R"("DATATYPE" : "1002")", R"("VCCORGFILE" : "x.mp4")", R"("VCCORGFOLDER" : "/kim")"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t earlier = http.PostBodies().size();
        fs::remove_all(ftp->Root() / "kim");
        fs::create_directories(ftp->Root() / "kim");
        fs::create_directories(ftp->Root() / "VIDEO_SHARE_CONTENTS/kim");
        TestFolder::Write(ftp->Root() / "kim/x.mp4", "x");
        TypeTurningSendwell dialog(config, c.at);
        Open(dialog);
        c.start(dialog);
        ASSERT_TRUE(Settle(dialog));
        ASSERT_GE(dialog.turns, 1) << "the list was turned while the operation ran";
        EXPECT_FALSE(dialog.listEnabledAtTurn) << "the list takes no choice while the operation runs";
        const std::vector<std::string> posts = http.PostBodies();
        ASSERT_EQ(posts.size() - earlier, c.expected.size() == 4 ? 2u : 1u);
        std::string bodies;
        for (std::size_t i = earlier; i < posts.size(); ++i)
            bodies += posts[i];
        std::size_t at = 0;
        for (const std::string& part : c.expected) {
            at = bodies.find(part, at);
            ASSERT_NE(at, std::string::npos) << part << "\n" << bodies;
        }
        EXPECT_EQ(dialog.findChild<QComboBox*>()->currentIndex(), 0);
        EXPECT_EQ(dialog.OpenFolder(), L"\\kim\\");
        EXPECT_TRUE(fs::is_empty(ftp->Root() / "VIDEO_SHARE_CONTENTS/kim")) << "nothing went to the other type";
        // Once the operation is over the list takes the person's choice again.
        EXPECT_TRUE(dialog.findChild<QComboBox*>()->isEnabled());
        TurnVideoType(dialog);
        ASSERT_TRUE(Settle(dialog));
        EXPECT_EQ(dialog.OpenFolder(), L"\\VIDEO_SHARE_CONTENTS\\kim\\");
    }
}

TEST_F(SendwellServerTest, AnUploadGoesIntoTheOpenFolderAndAsksForOneConversion)
{
    platform::ScopedModalAnswerer answer(std::ref(answers));
    fs::create_directories(ftp->Root() / "kim/강의");
    CSendwellDlg dialog(config);
    Open(dialog);
    dialog.OnServerDoubleClick(RowOf(dialog, L"강의"));
    ASSERT_TRUE(Settle(dialog));
    EXPECT_EQ(dialog.OpenFolder(), L"\\kim\\강의\\");

    dialog.AddLocalFile(platform::FromUtf8(Local("a.avi", std::string(200000, 'a')).string()));
    SelectLocal(dialog, {L"a.avi"});
    dialog.OnUpload();
    EXPECT_FALSE(dialog.Button(CSendwellDlg::kUploadId)->isEnabled()) << "busy while the upload runs";
    ASSERT_TRUE(Settle(dialog));
    EXPECT_EQ(TestFolder::Read(ftp->Root() / "kim/강의/a.avi"), std::string(200000, 'a'));
    ASSERT_EQ(http.RequestPaths(), std::vector<std::string>{"/ToMP4V3"});
    const std::string body = http.PostBodies().at(0);
    EXPECT_NE(body.find(R"("DATATYPE" : "0")"), std::string::npos) << body;
    EXPECT_NE(body.find(R"("SRCFILE" : "\\kim\\강의\\\\a.avi")"), std::string::npos) << body;
    EXPECT_NE(body.find(R"("MP4FILE" : "\\kim\\강의\\\\a.mp4")"), std::string::npos) << body;
    EXPECT_EQ(ServerNames(dialog), (std::vector<std::wstring>{L"..", L"a.avi"})) << "listed again";
    EXPECT_EQ(dialog.ServerRowText(1, CSendwellDlg::kServerSize), L"200,000");
    EXPECT_EQ(dialog.Progress()->value(), 0);
    EXPECT_NE(Log().find(L"업로드 요청 => 파일 명 : "), std::wstring::npos);
    EXPECT_TRUE(answers.boxes.empty());
    Shoot(dialog, "sendwell_dialog.png");
}

TEST_F(SendwellServerTest, AFileOnTheServerIsPassedOverAndARefusedConversionStopsTheQueue)
{
    platform::ScopedModalAnswerer answer(std::ref(answers));
    TestFolder::Write(ftp->Root() / "kim/a.mp4", "old");
    CSendwellDlg dialog(config);
    Open(dialog);
    for (const char* name : {"a.avi", "b.avi", "c.avi", "d.avi"})
        dialog.AddLocalFile(platform::FromUtf8(Local(name).string()));
    SelectLocal(dialog, {L"a.avi", L"b.avi"});
    dialog.OnUpload();
    ASSERT_TRUE(Settle(dialog));
    EXPECT_FALSE(fs::exists(ftp->Root() / "kim/a.avi")) << "a.mp4 is there: same name without extension";
    EXPECT_TRUE(fs::exists(ftp->Root() / "kim/b.avi"));
    EXPECT_NE(Log().find(L"업로드 요청 오류 => 이미 존재하여 업로드 하지 않았다 => 파일 명 : " +
                         platform::FromUtf8((folders.Local() / "a.avi").string())),
              std::wstring::npos);

    folders.SetGateUrl("PortreeveEx", http.BaseUrl() + "refuse/");
    SelectLocal(dialog, {L"c.avi", L"d.avi"});
    dialog.OnUpload();
    ASSERT_TRUE(Settle(dialog));
    EXPECT_TRUE(fs::exists(ftp->Root() / "kim/c.avi"));
    EXPECT_FALSE(fs::exists(ftp->Root() / "kim/d.avi")) << "the rest of the queue stays local";
    EXPECT_TRUE(answers.Saw(L"파일 업로드 실패(E1013).\n계속해서 이 메시지가 나오면 관리자에게 문의 하시기 바랍니다."));
    EXPECT_NE(Log().find(L"RequestConvert 오류 => 파일 업로드 실패"), std::wstring::npos);
    EXPECT_EQ(http.RequestPaths().size(), 2u);
}

// A file of the name on the server, there when the folder was listed or stored by
// someone after: it keeps every byte, nothing is sent for it, no conversion is asked
// for, and the person is told which file was not uploaded.
TEST_F(SendwellServerTest, AFileOfTheNameOnTheServerIsKeptAndThePersonIsTold)
{
    platform::ScopedModalAnswerer answer(std::ref(answers));
    const std::wstring told = L"서버에 같은 이름의 파일이 있어 다음 파일을 올리지 않았습니다. 서버의 파일은 그대로 있습니다.\na.avi";
    for (const bool afterListing : {false, true}) {
        SCOPED_TRACE(afterListing ? "stored after the listing" : "listed");
        answers.boxes.clear();
        fs::remove_all(ftp->Root() / "kim");
        fs::create_directories(ftp->Root() / "kim");
        if (!afterListing)
            TestFolder::Write(ftp->Root() / "kim/a.avi", "the teacher's video");
        CSendwellDlg dialog(config);
        Open(dialog);
        if (afterListing)
            TestFolder::Write(ftp->Root() / "kim/a.avi", "the teacher's video");
        dialog.AddLocalFile(platform::FromUtf8(Local("a.avi", std::string(50000, 'n')).string()));
        SelectLocal(dialog, {L"a.avi"});
        dialog.OnUpload();
        ASSERT_TRUE(Settle(dialog));
        EXPECT_EQ(TestFolder::Read(ftp->Root() / "kim/a.avi"), "the teacher's video");
        EXPECT_TRUE(http.RequestPaths().empty());
        EXPECT_TRUE(answers.Saw(told));
        EXPECT_EQ(ServerNames(dialog), (std::vector<std::wstring>{L"a.avi"}));
        dialog.DestroyWindow();
    }
}

// Two windows upload a file of one name into one folder at once, at a slowed server:
// one file takes the name whole and is converted, the other window says it was not
// uploaded.
TEST_F(SendwellServerTest, TwoWindowsUploadingOneNameKeepOneAndTellTheOther)
{
    platform::ScopedModalAnswerer answer(std::ref(answers));
    RestartFtp([](FtpServer::Options& options) { options.rateBytesPerSecond = 256 * 1024; });
    TestFolder other;
    const std::string mine(300000, 'm'), theirs(300001, 't');
    const fs::path first = Local("b.avi", mine), second = other.Path() / "b.avi";
    TestFolder::Write(second, theirs);
    CSendwellDlg one(config), two(config);
    Open(one);
    Open(two);
    one.AddLocalFile(platform::FromUtf8(first.string()));
    two.AddLocalFile(platform::FromUtf8(second.string()));
    SelectLocal(one, {L"b.avi"});
    SelectLocal(two, {L"b.avi"});
    one.OnUpload();
    two.OnUpload();
    ASSERT_TRUE(Settle(one));
    ASSERT_TRUE(Settle(two));
    const std::string stored = TestFolder::Read(ftp->Root() / "kim/b.avi");
    EXPECT_TRUE(stored == mine || stored == theirs) << stored.size() << " bytes";
    EXPECT_EQ(http.RequestPaths().size(), 1u);
    EXPECT_TRUE(answers.Saw(L"서버에 같은 이름의 파일이 있어 다음 파일을 올리지 않았습니다. 서버의 파일은 그대로 있습니다.\nb.avi"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(ftp->Root() / "kim"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"b.avi"});
}

// A listing the server refuses is said, not shown as an empty folder, and no upload,
// new folder or rename takes a name from it; a file of the name keeps every byte.
TEST_F(SendwellServerTest, ARefusedListingIsSaidAndNoNameIsTakenFromIt)
{
    platform::ScopedModalAnswerer answer(std::ref(answers));
    RestartFtp([](FtpServer::Options& options) { options.refuse = "LIST,MLSD"; });
    TestFolder::Write(ftp->Root() / "kim/a.mp4", "the converted video");
    const std::wstring failed =
        L"서버의 폴더 목록을 읽지 못했습니다. 목록을 다시 읽은 뒤에 파일을 올리거나 폴더를 만들거나 이름을 바꾸십시오.\n"
        L"계속해서 이 메시지가 나오면 관리자에게 문의 하시기 바랍니다.";
    CSendwellDlg dialog(config);
    dialog.Create();
    ASSERT_TRUE(PumpUntil([&] { return dialog.IsConnected() && Idle(dialog) && !answers.boxes.empty(); }));
    EXPECT_EQ(answers.boxes.at(0).text, failed);
    EXPECT_FALSE(dialog.IsListed());
    EXPECT_TRUE(ServerNames(dialog).empty());

    answers.boxes.clear();
    dialog.AddLocalFile(platform::FromUtf8(Local("a.avi").string()));
    SelectLocal(dialog, {L"a.avi"});
    // Each action says it once, though it also lists the folder again and that fails.
    dialog.OnUpload();
    ASSERT_TRUE(Settle(dialog));
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(answers.boxes[0].text, failed);
    answers.names = {L"new folder"};
    dialog.OnCreateFolder();
    ASSERT_TRUE(Settle(dialog));
    EXPECT_EQ(answers.dialogs, 0) << "no name is asked for";
    ASSERT_EQ(answers.boxes.size(), 2u);
    EXPECT_EQ(answers.boxes[1].text, failed);
    EXPECT_FALSE(fs::exists(ftp->Root() / "kim/a.avi")) << "a.mp4 is there: the conversion would replace it";
    EXPECT_FALSE(fs::exists(ftp->Root() / "kim/new folder"));
    EXPECT_EQ(TestFolder::Read(ftp->Root() / "kim/a.mp4"), "the converted video");
    EXPECT_TRUE(http.RequestPaths().empty());
}

// A conversion request that reached the server whole but got no complete answer (cut
// short, or slower than the gate's limit) may have been taken: the person is told so
// instead of the refusal's message, and the request was sent once only.
TEST_F(SendwellServerTest, AConversionWithoutACompleteAnswerSaysItMayHaveGoneThrough)
{
    platform::ScopedModalAnswerer answer(std::ref(answers));
    // The slow server needs 17 s for its status line; the limit is well below that and
    // well above what sending the request takes.
    HttpServer::Options slowOptions;
    slowOptions.pauseSeconds = 1.0;
    HttpServer slow(slowOptions);
    ASSERT_TRUE(slow.Running()) << slow.Error();
    ::setenv("VARSK_GATE_TIMEOUT_MS", "4000", 1);
    const std::wstring mayHaveGoneThrough =
        L"파일은 업로드되었으나 변환 요청에 대한 서버의 응답을 받지 못했습니다.\n"
        L"요청이 이미 처리되었을 수 있으니 다시 올리지 말고 잠시 후 목록을 확인하시기 바랍니다.";
    const std::wstring refused = L"파일 업로드 실패(E1013).\n계속해서 이 메시지가 나오면 관리자에게 문의 하시기 바랍니다.";
    struct Case {
        HttpServer& peer;
        std::string prefix;
        const wchar_t* first;
        const wchar_t* second;
        const std::wstring& box;
        bool noAnswer;
    } cases[] = {
        {http, "truncated/", L"a.avi", L"b.avi", mayHaveGoneThrough, true},
        {slow, "slow/", L"c.avi", L"d.avi", mayHaveGoneThrough, true},
        {http, "refuse/", L"e.avi", L"f.avi", refused, false},
    };
    CSendwellDlg dialog(config);
    Open(dialog);
    for (const char* name : {"a.avi", "b.avi", "c.avi", "d.avi", "e.avi", "f.avi"})
        dialog.AddLocalFile(platform::FromUtf8(Local(name).string()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        answers.boxes.clear();
        const std::size_t posts = c.peer.PostBodies().size();
        folders.SetGateUrl("PortreeveEx", c.peer.BaseUrl() + c.prefix);
        SelectLocal(dialog, {c.first, c.second});
        dialog.OnUpload();
        ASSERT_TRUE(Settle(dialog));
        const std::string first = platform::ToUtf8(c.first);
        EXPECT_TRUE(fs::exists(ftp->Root() / "kim" / first));
        EXPECT_FALSE(fs::exists(ftp->Root() / "kim" / platform::ToUtf8(c.second))) << "the queue stops";
        ASSERT_EQ(c.peer.PostBodies().size(), posts + 1) << "one request, never sent again";
        EXPECT_NE(c.peer.PostBodies().back().find("\\\\" + first), std::string::npos) << "went out whole";
        ASSERT_EQ(answers.boxes.size(), 1u);
        EXPECT_EQ(answers.boxes[0].text, c.box);
        const std::wstring noAnswerLine =
            L"RequestConvert 응답 없음 => 변환 요청이 처리되었을 수 있음 : " +
            platform::FromUtf8((folders.Local() / first).string());
        EXPECT_EQ(Log().find(noAnswerLine) != std::wstring::npos, c.noAnswer) << platform::ToUtf8(Log());
    }
    EXPECT_NE(Log().find(L"ToMP4V3 응답 없음 => 요청은 전달되었으나 서버의 응답을 받지 못함(처리되었을 수 있음)"),
              std::wstring::npos);
    ::unsetenv("VARSK_GATE_TIMEOUT_MS");
}

TEST_F(SendwellServerTest, ARefusedSessionIsToldAndNothingIsUploaded)
{
    platform::ScopedModalAnswerer answer(std::ref(answers));
    ftp->Stop();
    CSendwellDlg dialog(config);
    dialog.Create();
    ASSERT_TRUE(PumpUntil([&] { return !answers.boxes.empty(); }));
    EXPECT_EQ(answers.boxes[0].text, L"파일서버 연결실패.\n계속해서 이 메시지가 나오면 관리자에게 문의 하시기 바랍니다.");
    EXPECT_EQ(answers.boxes[0].caption, L"Velquor");
    dialog.AddLocalFile(platform::FromUtf8(Local("a.avi").string()));
    SelectLocal(dialog, {L"a.avi"});
    dialog.OnUpload();
    EXPECT_FALSE(dialog.IsBusy());
    EXPECT_NE(Log().find(L"업로드 요청 오류 => 파일 명 : "), std::wstring::npos);
    EXPECT_TRUE(http.RequestPaths().empty());
}

// A refused session or listing is said while the window is open. Once the person has
// closed the window the program's dialogs are over: an answer that comes after the close
// is written to the log, and no box shows without a window to belong to.
TEST_F(SendwellServerTest, AnAnswerThatComesAfterTheWindowClosedIsLoggedNotShown)
{
    using CloseAt = ClosingSendwell::CloseAt;
    platform::ScopedModalAnswerer answer(std::ref(answers));
    const std::wstring rejected = L"파일서버 연결실패.\n계속해서 이 메시지가 나오면 관리자에게 문의 하시기 바랍니다.";
    const std::wstring listFailed =
        L"서버의 폴더 목록을 읽지 못했습니다. 목록을 다시 읽은 뒤에 파일을 올리거나 폴더를 만들거나 이름을 바꾸십시오.\n"
        L"계속해서 이 메시지가 나오면 관리자에게 문의 하시기 바랍니다.";
    struct Case {
        const char* name;
        bool serverUp;
        CloseAt at;
        const std::wstring& text;
    } cases[] = {
        {"refused session, window open", false, CloseAt::Never, rejected},
        {"refused session, window closed", false, CloseAt::SessionAsked, rejected},
        {"refused listing, window open", true, CloseAt::Never, listFailed},
        {"refused listing, window closed", true, CloseAt::ListingAsked, listFailed},
    };
    RestartFtp([](FtpServer::Options& options) { options.refuse = "LIST,MLSD"; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.boxes.clear();
        if (c.serverUp != ftp->Running())
            ASSERT_TRUE(c.serverUp ? ftp->Restart() : (ftp->Stop(), true));
        const std::size_t logged = Log().size();
        const auto said = [&] { return Log().find(c.text, logged) != std::wstring::npos; };
        ClosingSendwell dialog(config, c.at);
        dialog.Create();
        ASSERT_TRUE(PumpUntil([&] { return !answers.boxes.empty() || said(); }));
        if (c.at == CloseAt::Never) {
            ASSERT_EQ(answers.boxes.size(), 1u);
            EXPECT_EQ(answers.boxes[0].text, c.text);
            EXPECT_FALSE(dialog.closed);
        } else {
            EXPECT_TRUE(dialog.closed);
            EXPECT_FALSE(dialog.isVisible());
            for (const auto& box : answers.boxes)
                ADD_FAILURE() << "a box after the window closed: " << platform::ToUtf8(box.text);
            EXPECT_TRUE(said()) << platform::ToUtf8(Log());
        }
        dialog.DestroyWindow();
    }
}

// A delete the server confirms after the window was closed still reaches the video
// table, without the wait window that shows for it while the window is open.
TEST_F(SendwellServerTest, ADeleteConfirmedAfterTheWindowClosedUpdatesTheTableWithoutAWindow)
{
    platform::ScopedModalAnswerer answer(std::ref(answers));
    struct WaitWindows : QObject {
        int shown = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && dynamic_cast<CWaitDlg*>(watched))
                ++shown;
            return false;
        }
    } waits;
    qApp->installEventFilter(&waits);
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "window closed" : "window open");
        answers.boxes.clear();
        waits.shown = 0;
        const std::size_t posts = http.PostBodies().size();
        TestFolder::Write(ftp->Root() / "kim/a.wmv", "a");
        CSendwellDlg dialog(config);
        ASSERT_NO_FATAL_FAILURE(Open(dialog));
        SelectServer(dialog, {L"a.wmv"});
        dialog.OnDelete();
        ASSERT_TRUE(dialog.IsBusy()) << "the delete is on its way";
        if (closed)
            dialog.close();
        ASSERT_TRUE(PumpUntil([&] { return http.PostBodies().size() > posts && Idle(dialog); }));
        EXPECT_FALSE(fs::exists(ftp->Root() / "kim/a.wmv"));
        EXPECT_NE(http.PostBodies().back().find("a.wmv"), std::string::npos);
        EXPECT_EQ(waits.shown, closed ? 0 : 1);
        EXPECT_EQ(dialog.isVisible(), !closed);
        ASSERT_EQ(answers.boxes.size(), 1u) << "the delete's question only";
        dialog.DestroyWindow();
    }
    qApp->removeEventFilter(&waits);
}

TEST_F(SendwellServerTest, TheListShowsFoldersThenVideosAndTheWayUpOnlyBelowTheRoot)
{
    platform::ScopedModalAnswerer answer(std::ref(answers));
    fs::create_directories(ftp->Root() / "kim/unit/deeper");
    TestFolder::Write(ftp->Root() / "kim/report.pdf", "r");
    TestFolder::Write(ftp->Root() / "kim/b.MP4", std::string(1234, 'b'));
    // Changed two days ago, on a whole minute (the listing's precision); shown in the
    // classroom's zone, nine hours ahead of the server's UTC.
    const std::int64_t changed = (QDateTime::currentSecsSinceEpoch() - 2 * 86400) / 60 * 60;
    fs::last_write_time(ftp->Root() / "kim/b.MP4",
                        fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(changed))));
    const ScopedTimeZone seoul("Asia/Seoul");
    TestFolder::Write(ftp->Root() / "kim/B.flv", "B");
    fs::create_directories(ftp->Root() / "kim/Zoo");
    CSendwellDlg dialog(config);
    Open(dialog);
    EXPECT_EQ(dialog.RootFolder(), L"\\kim\\");
    EXPECT_EQ(ServerNames(dialog), (std::vector<std::wstring>{L"Zoo", L"unit", L"B.flv", L"b.MP4"}))
        << "no way up in the root, no report.pdf";
    EXPECT_EQ(dialog.ServerRowKind(0), CSendwellDlg::kRowFolder);
    EXPECT_EQ(dialog.ServerRowText(0, CSendwellDlg::kServerSize), L"  ");
    EXPECT_EQ(dialog.ServerRowIconName(0), L"Folder");
    EXPECT_EQ(dialog.ServerRowText(3, CSendwellDlg::kServerSize), L"1,234");
    EXPECT_EQ(dialog.ServerRowText(3, CSendwellDlg::kServerDate),
              QDateTime::fromSecsSinceEpoch(changed + 9 * 3600, Qt::UTC)
                  .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                  .toStdWString());

    dialog.OnServerDoubleClick(RowOf(dialog, L"unit"));
    ASSERT_TRUE(Settle(dialog));
    EXPECT_EQ(ServerNames(dialog), (std::vector<std::wstring>{L"..", L"deeper"}));
    EXPECT_EQ(dialog.ServerRowKind(0), CSendwellDlg::kRowParent);
    dialog.OnServerDoubleClick(RowOf(dialog, L"deeper"));
    ASSERT_TRUE(Settle(dialog));
    EXPECT_EQ(dialog.OpenFolder(), L"\\kim\\unit\\deeper\\");
    dialog.OnServerDoubleClick(0);
    ASSERT_TRUE(Settle(dialog));
    dialog.OnServerDoubleClick(0);
    ASSERT_TRUE(Settle(dialog));
    EXPECT_EQ(dialog.OpenFolder(), L"\\kim\\");
    EXPECT_EQ(ServerNames(dialog).front(), L"Zoo");

    fs::create_directories(ftp->Root() / "VIDEO_SHARE_CONTENTS/kim/live");
    dialog.findChild<QComboBox*>()->setCurrentIndex(1);
    ASSERT_TRUE(Settle(dialog));
    EXPECT_EQ(dialog.OpenFolder(), L"\\VIDEO_SHARE_CONTENTS\\kim\\");
    EXPECT_EQ(ServerNames(dialog), std::vector<std::wstring>{L"live"});
}

TEST_F(SendwellServerTest, FolderCommandsSendTheirTableUpdatesAfterTheKitConfirms)
{
    platform::ScopedModalAnswerer answer(std::ref(answers));
    CSendwellDlg dialog(config);
    Open(dialog);

    answers.names = {L"  새 폴더 "};
    dialog.OnCreateFolder();
    ASSERT_TRUE(Settle(dialog));
    EXPECT_TRUE(fs::is_directory(ftp->Root() / "kim/새 폴더"));
    EXPECT_EQ(ServerNames(dialog), std::vector<std::wstring>{L"새 폴더"});

    // The same name in other letters: nothing happens.
    fs::create_directories(ftp->Root() / "kim/Case");
    dialog.ListOpenFolder();
    ASSERT_TRUE(Settle(dialog));
    SelectServer(dialog, {L"Case"});
    answers.names = {L"CASE"};
    dialog.OnRename();
    ASSERT_TRUE(Settle(dialog));
    EXPECT_TRUE(fs::is_directory(ftp->Root() / "kim/Case"));
    EXPECT_TRUE(http.RequestPaths().empty());

    SelectServer(dialog, {L"새 폴더"});
    answers.names = {L"Case"};
    dialog.OnRename();
    EXPECT_TRUE(answers.Saw(L"동일한 이름을 가진 폴더가 이미 존재합니다."));
    answers.names = {L"수학"};
    dialog.OnRename();
    ASSERT_TRUE(Settle(dialog));
    EXPECT_TRUE(fs::is_directory(ftp->Root() / "kim/수학"));
    ASSERT_EQ(http.PostBodies().size(), 1u);
    EXPECT_NE(http.PostBodies()[0].find(R"("DATATYPE" : "1001")"), std::string::npos);
    EXPECT_NE(http.PostBodies()[0].find(R"("VCCORGFOLDER" : "/kim/새 폴더")"), std::string::npos);
    EXPECT_NE(http.PostBodies()[0].find(R"("VCCNEWFOLDER" : "/kim/수학")"), std::string::npos);

    // A folder that is gone from the server cannot be deleted: no table update follows.
    SelectServer(dialog, {L"Case"});
    fs::remove_all(ftp->Root() / "kim/Case");
    dialog.OnDelete();
    ASSERT_TRUE(Settle(dialog));
    EXPECT_TRUE(answers.Saw(L"폴더 삭제 실패.\n계속해서 이 메시지가 나오면 관리자에게 문의 하시기 바랍니다."));
    EXPECT_EQ(http.PostBodies().size(), 1u);

    dialog.ListOpenFolder();
    ASSERT_TRUE(Settle(dialog));
    SelectServer(dialog, {L"수학"});
    dialog.OnDelete();
    ASSERT_TRUE(Settle(dialog));
    EXPECT_FALSE(fs::exists(ftp->Root() / "kim/수학"));
    ASSERT_EQ(http.PostBodies().size(), 2u);
    EXPECT_NE(http.PostBodies()[1].find(R"("DATATYPE" : "1000")"), std::string::npos);
    EXPECT_NE(http.PostBodies()[1].find(R"("VCCORGFOLDER" : "/kim/수학")"), std::string::npos);
    EXPECT_NE(Log().find(L"폴더삭제 요청(VCC) 결과(1) => 폴더명 : /kim/수학"), std::wstring::npos);
    EXPECT_TRUE(ServerNames(dialog).empty());
}

TEST_F(SendwellServerTest, DeletingThreeRowsAlternatesKitDeletesAndTableUpdates)
{
    platform::ScopedModalAnswerer answer(std::ref(answers));
    fs::create_directories(ftp->Root() / "kim/old/inner");
    TestFolder::Write(ftp->Root() / "kim/old/inner/x.mp4", "x");
    TestFolder::Write(ftp->Root() / "kim/a.mp4", "a");
    TestFolder::Write(ftp->Root() / "kim/b.wmv", "b");
    RecordingSendwell dialog(config, &http);
    Open(dialog);
    dialog.findChild<QComboBox*>()->setCurrentIndex(2);
    ASSERT_TRUE(Settle(dialog));
    fs::create_directories(ftp->Root() / "VIDEO_ESTMATE_CONTENTS/kim");
    fs::rename(ftp->Root() / "kim/old", ftp->Root() / "VIDEO_ESTMATE_CONTENTS/kim/old");
    fs::rename(ftp->Root() / "kim/a.mp4", ftp->Root() / "VIDEO_ESTMATE_CONTENTS/kim/a.mp4");
    fs::rename(ftp->Root() / "kim/b.wmv", ftp->Root() / "VIDEO_ESTMATE_CONTENTS/kim/b.wmv");
    dialog.ListOpenFolder();
    ASSERT_TRUE(Settle(dialog));
    SelectServer(dialog, {L"old", L"a.mp4", L"b.wmv"});
    // A command that arrives while a table update waits for its window is refused.
    dialog.commandAtDeleteDone = CSendwellDlg::kCreateFolderId;
    dialog.OnDelete();
    ASSERT_TRUE(Settle(dialog));
    EXPECT_EQ(dialog.postsAtDeleteDone, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(answers.dialogs, 0) << "no name dialog ran inside an update";
    const auto bodies = http.PostBodies();
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_NE(bodies[0].find(R"("DATATYPE" : "8001")"), std::string::npos) << bodies[0];
    EXPECT_NE(bodies[0].find(R"("VCCORGFOLDER" : "/VIDEO_ESTMATE_CONTENTS/kim/old")"), std::string::npos);
    EXPECT_NE(bodies[1].find(R"("DATATYPE" : "8003")"), std::string::npos) << bodies[1];
    EXPECT_NE(bodies[1].find(R"("VCCORGFOLDER" : "/VIDEO_ESTMATE_CONTENTS/kim")"), std::string::npos);
    EXPECT_NE(bodies[1].find(R"("VCCORGFILE" : "a.mp4")"), std::string::npos);
    EXPECT_NE(bodies[2].find(R"("VCCORGFILE" : "b.wmv")"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(ftp->Root() / "VIDEO_ESTMATE_CONTENTS/kim"));
    const std::wstring log = Log();
    EXPECT_NE(log.find(L"폴더삭제 요청 => 파일명 : \\VIDEO_ESTMATE_CONTENTS\\kim\\old"), std::wstring::npos);
    EXPECT_NE(log.find(L"파일삭제 요청(VCC) 결과(1) => 파일명 : b.wmv"), std::wstring::npos);
}

TEST_F(SendwellServerTest, TheNameDialogRefusesEmptyAndForbiddenNamesAndTheWaitWindowShows)
{
    platform::ScopedModalAnswerer answer(std::ref(answers));
    CSendwellDlg dialog(config);
    Open(dialog);
    answers.names = {L"   ", L"a/b", L"..", L"ok"};
    // Each refused name leaves the dialog open; the answerer then cancels it.
    for (int i = 0; i < 3; ++i)
        dialog.OnCreateFolder();
    EXPECT_TRUE(answers.Saw(L"이름을 입력하세요."));
    EXPECT_EQ(std::count_if(answers.boxes.begin(), answers.boxes.end(),
                            [](const auto& box) {
                                return box.text == L"폴더 이름에는 아래의 문자가 사용될 수 없습니다.\n"
                                                   L"(' , ~ \\ / : ? * < > |)";
                            }),
              2);
    EXPECT_FALSE(dialog.IsBusy());

    CGetFolderDlg name(L"폴더 이름 변경", L"수학", L"Velquor");
    name.Create();
    EXPECT_EQ(name.windowTitle(), QStringLiteral("폴더 이름 변경"));
    EXPECT_EQ(name.Edit()->text(), QStringLiteral("수학"));
    Shoot(name, "sendwell_name_dialog.png");
    name.DestroyWindow();

    CWaitDlg wait(L"Velquor", &dialog);
    wait.Create();
    EXPECT_EQ(wait.windowTitle(), QStringLiteral("Velquor"));
    Shoot(wait, "sendwell_wait.png");
    EXPECT_EQ(wait.grab().toImage().pixelColor(2, 2), QColor(235, 246, 250));
    wait.DestroyWindow();
}
