// The viewer on our geometry page (Qt WebEngine, headless) behind the exports and the
// manager: showing and hiding, documents switched in the selector, discussion mode,
// documents opened from the disk and from the file server, the capture handed to the
// host, and a release during the wait for the page.
#include <gtest/gtest.h>

#include <QDir>
#include <QWebEnginePage>

#include <signal.h>
#include <time.h>

#include <filesystem>
#include <mutex>
#include <utility>

#include "planiform/BoardDocs.h"
#include "planiform/GGBHtmlViewerDlg.h"
#include "planiform/GGBPageScripts.h"
#include "planiform/GGBViewerDlg.h"
#include "planiform/GgbShareStore.h"
#include "planiform/PlaniformMngr.h"
#include "planiform/ServerContentDlg.h"
#include "planiform/tests/PlaniformTestSupport.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"

namespace fs = std::filesystem;
using namespace ggbtest;

namespace {

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The wait dialog takes a silent page for ready after ten seconds; on a loaded
        // machine the page may take longer, and the tests mean the started page.
        answers.onWait = [](QDialog&) { PumpUntil(PageReported, pagetest::kPageWait); };
        ASSERT_EQ(Planiform_Init(L"Inkvale.exe", &host, RECT{0, 0, 800, 600}), 1);
        // Sub-room 1: the owner's common board is made and active.
        Planiform_SetRoomInfo(L"127.0.0.1", 2121, 7, 1, L"t01");
        Planiform_ChangeView(GGB_VIEW_BOARD);
    }
    void TearDown() override { SetGgbCheckObserver({}); }

    // Whether the viewer's page has reported itself started.
    static bool PageReported()
    {
        CGGBViewerDlg* viewer = PlaniformManager().Viewer();
        static const QString script = QStringLiteral(
            "(function () { var v = document.getElementById('ggbvalue'); return !!v && v.value === 'GGBInit'; })()");
        return viewer && pagetest::Evaluate(*viewer->PageHost(), script).toBool();
    }
    // Shows the viewer (made behind the wait dialog the first time); null when it is
    // not on screen afterwards.
    CGGBViewerDlg* Show()
    {
        Planiform_ShowGGBBoard(1);
        CGGBViewerDlg* viewer = PlaniformManager().Viewer();
        return viewer && viewer->isVisible() ? viewer : nullptr;
    }
    // The empty 2D template copied as a file to open.
    std::wstring Document(const std::string& name) const
    {
        const fs::path file = module.Folder() / name;
        fs::copy_file(platform::MovableProgramFolder() + "/files/nullpage.ggb", file, fs::copy_options::overwrite_existing);
        return W(file);
    }
    static bool Input(CGGBViewerDlg& viewer, const wchar_t* command)
    {
        return viewer.PageHost()->CallPageScript(L"applyInputBoxValue", {command});
    }
    // The labels of what the page shows, once it has drawn the document it was given.
    static QString Items(CGGBViewerDlg& viewer)
    {
        pagetest::WaitDrawn(*viewer.PageHost());
        return pagetest::Evaluate(
                   *viewer.PageHost(),
                   QStringLiteral("ggbPageState().items.map(function (i) { return i.label; }).join(',')"))
            .toString();
    }
    static void Choose(CGGBViewerDlg& viewer, int index)
    {
        viewer.Selector()->setCurrentIndex(index);
        emit viewer.Selector()->activated(index);
    }
    static QStringList SelectorItems(const CGGBViewerDlg& viewer)
    {
        QStringList items;
        for (int i = 0; i < viewer.Selector()->count(); ++i)
            items << viewer.Selector()->itemText(i);
        return items;
    }
    static std::string ContentOf(const stGGB_USER* user, const wchar_t* title)
    {
        const stGGB_DOC* doc = FindBoardDoc(title, const_cast<stGGB_USER*>(user)->documents);
        return doc ? TestFolder::Read(P(doc->contentFilePath)) : std::string();
    }
    // Opens a.ggb with real-time share on and draws P = (1, 2), which reaches the
    // content file of the owner's common board (`common`).
    void ShareAPoint(CGGBViewerDlg& viewer, const stGGB_USER*& common) const
    {
        Planiform_OpenGGBFile(Document("a.ggb").c_str());
        Planiform_RealTimeShare(1);
        common = Planiform().users.GetActiveUser();
        const std::string before = ContentOf(common, L"a.ggb");
        ASSERT_TRUE(Input(viewer, L"P = (1, 2)"));
        ASSERT_TRUE(PumpUntil([&] { return ContentOf(common, L"a.ggb") != before; }, 10s));
    }
    // Counts from now on the documents the program gives the page (setBase64Value).
    static void CountGivenDocuments(CGGBViewerDlg& viewer)
    {
        pagetest::Evaluate(*viewer.PageHost(),
                           QStringLiteral("(function () {"
                                          "  var set = window.setBase64Value;"
                                          "  window.givenDocuments = 0;"
                                          "  window.setBase64Value = function (text) { window.givenDocuments++; set(text); };"
                                          "  return true;"
                                          "})()"));
    }
    static int GivenDocuments(CGGBViewerDlg& viewer)
    {
        return pagetest::Evaluate(*viewer.PageHost(), QStringLiteral("window.givenDocuments")).toInt();
    }
    // Takes the work of every check of a document from now on, on any thread.
    void ObserveChecks()
    {
        SetGgbCheckObserver([this](const GgbCheckWork& work) {
            const std::lock_guard<std::mutex> hold(checksLock);
            checks.push_back(work);
        });
    }
    std::vector<GgbCheckWork> TakeChecks()
    {
        const std::lock_guard<std::mutex> hold(checksLock);
        return std::exchange(checks, {});
    }
    static void Command(CGGBViewerDlg& viewer, UINT id)
    {
        platform::SendMessage(viewer.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
    }

    ModuleScope module;
    Answers answers;
    HostWindow host;
    std::mutex checksLock;
    std::vector<GgbCheckWork> checks;
};

}  // namespace

TEST_F(ViewerTest, ASecondShowHidesTheViewerWhichLiesOverItsHost)
{
    CGGBViewerDlg* viewer = Show();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(answers.waits, 1);
    EXPECT_EQ(viewer->geometry(), QRect(host.mapToGlobal(QPoint(0, 0)), host.size()));
    EXPECT_EQ(viewer->PageHost()->geometry(), QRect(1, 33, host.width() - 112, host.height() - 73));
    EXPECT_TRUE(viewer->PageHost()->IsGGBPageReady());
    // The page started out of sight: its board grows with the window to fill it.
    EXPECT_TRUE(PumpUntil([&] {
        return pagetest::Evaluate(*viewer->PageHost(), QStringLiteral("window.innerHeight > 400 && "
                                                                      "document.getElementById('board').clientHeight"
                                                                      " === window.innerHeight - 53"))
            .toBool();
    }));
    EXPECT_EQ(platform::GetDlgItem(viewer, CGGBViewerDlg::kCloseId)->isVisible(), true);
    EXPECT_EQ(platform::GetDlgItem(viewer, CGGBViewerDlg::kFetchId)->isVisible(), false);

    Planiform_ShowGGBBoard(1);
    EXPECT_FALSE(viewer->isVisible());
    Planiform_ShowGGBBoard(5);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(PlaniformManager().Viewer(), viewer) << "hiding never destroys the viewer";
    EXPECT_EQ(answers.waits, 1);

    Planiform_ChangeView(GGB_VIEW_WEB);
    EXPECT_FALSE(viewer->isVisible());
    Planiform_ChangeView(GGB_VIEW_BOARD);
    EXPECT_FALSE(viewer->isVisible());
    ASSERT_EQ(Show(), viewer);
    Planiform_ShowUserBoardSelector(1);
    EXPECT_FALSE(viewer->isVisible());
}

TEST_F(ViewerTest, SwitchingDocumentsWritesTheShownOneThenLoadsTheOther)
{
    CGGBViewerDlg* viewer = Show();
    ASSERT_NE(viewer, nullptr);
    Planiform_OpenGGBFile(Document("a.ggb").c_str());
    Planiform_OpenGGBFile(Document("b.ggb").c_str());
    EXPECT_EQ(SelectorItems(*viewer), (QStringList{QStringLiteral("a.ggb"), QStringLiteral("b.ggb")}));
    EXPECT_EQ(viewer->Selector()->currentIndex(), 1);
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("b.ggb"));
    EXPECT_TRUE(platform::GetDlgItem(viewer, CGGBViewerDlg::kFetchId)->isEnabled());

    const stGGB_USER* common = Planiform().users.GetActiveUser();
    const std::string before = ContentOf(common, L"b.ggb");
    ASSERT_TRUE(Input(*viewer, L"P = (1, 2)"));
    ASSERT_TRUE(Input(*viewer, L"Q = (3, 4)"));
    ASSERT_TRUE(Input(*viewer, L"c = Circle(P, Q)"));
    // The drawing reaches the screen: the page below its toolbar shows lines.
    EXPECT_TRUE(PumpUntil([&] {
        const QImage page = viewer->PageHost()->Browser()->Widget()->grab().toImage();
        return DarkPixels(page.copy(0, CGGBHtmlViewerDlg::kCaptureTopBand + 10, page.width(), page.height())) > 100;
    }));
    SaveShot(*viewer, "ggb_viewer.png");
    EXPECT_EQ(ContentOf(common, L"b.ggb"), before) << "without real-time share nothing is stored yet";

    Choose(*viewer, 0);
    EXPECT_NE(ContentOf(common, L"b.ggb"), before);
    EXPECT_EQ(Items(*viewer), QString());
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("a.ggb"));
    EXPECT_EQ(viewer->RememberedSelection(), 0);
    Choose(*viewer, 1);
    EXPECT_EQ(Items(*viewer), QStringLiteral("P,Q,c"));

    // With real-time share on, the page's share after each change stores the document.
    const std::string shared = ContentOf(common, L"b.ggb");
    Planiform_RealTimeShare(1);
    ASSERT_TRUE(Input(*viewer, L"R = (2, 2)"));
    EXPECT_TRUE(PumpUntil([&] { return ContentOf(common, L"b.ggb") != shared; }, 10s));

    // A file of an open title is refused with a message.
    Planiform_OpenGGBFile(Document("A.GGB").c_str());
    EXPECT_EQ(answers.boxes, (std::vector<std::wstring>{L"이미 열려있는 파일입니다."}));
    EXPECT_EQ(viewer->Selector()->count(), 2);
}

TEST_F(ViewerTest, DiscussionModeShowsTheMembersDocumentsAndWritesNothing)
{
    CGGBViewerDlg* viewer = Show();
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(Planiform_AddUser(L"s1", L"Kim"), 1);
    ASSERT_EQ(Planiform_AddUser(L"s2", L"Lee"), 1);
    for (const auto& [user, file] : {std::pair{L"s1", "x.ggb"}, std::pair{L"s2", "y.ggb"}}) {
        ASSERT_EQ(Planiform_ActiveUser(user), 1);
        Planiform_OpenGGBFile(Document(file).c_str());
    }
    Planiform_OpenGGBFile(Document("z.ggb").c_str());  // a second document of s2
    const auto contents = [] {
        std::vector<std::string> all;
        for (int i = 0; i < Planiform().users.GetCount(); ++i)
            for (const stGGB_DOC& doc : Planiform().users.GetAt(i)->documents)
                all.push_back(TestFolder::Read(P(doc.contentFilePath)));
        return all;
    };
    const std::vector<std::string> before = contents();
    ASSERT_TRUE(Input(*viewer, L"S = (1, 1)"));

    // Discussion mode starts on the built-in empty document.
    ASSERT_EQ(Planiform_ActiveUser(L"LUMORAPLUS4_DISCUSSION_WB"), 1);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(Items(*viewer), QString());
    EXPECT_EQ(SelectorItems(*viewer), (QStringList{QStringLiteral("Kim - x.ggb"), QStringLiteral("Lee - y.ggb"),
                                                   QStringLiteral("Lee - z.ggb")}));
    EXPECT_EQ(viewer->Selector()->currentIndex(), -1);
    EXPECT_EQ(viewer->windowTitle(), QString());

    Choose(*viewer, 2);
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("z.ggb"));
    EXPECT_EQ(viewer->ShownUserId(), L"s2");
    ASSERT_TRUE(Input(*viewer, L"R = (3, 1)"));
    Choose(*viewer, 0);
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("x.ggb"));
    EXPECT_EQ(Items(*viewer), QString());
    EXPECT_EQ(contents(), before) << "discussion mode writes no document";

    // Removing the user whose document is shown hides the viewer.
    Planiform_RemoveUser(L"s1");
    EXPECT_FALSE(viewer->isVisible());

    // On a member's client the selector stays empty in discussion mode.
    Planiform_SetUserType(GGB_USERTYPE_MEMBER);
    viewer->FillBoardCombo();
    EXPECT_EQ(viewer->Selector()->count(), 0);
}

// With real-time share on in discussion mode, the page's share stores only into the
// member's document on the page: never into the teacher's own, and into none while the
// empty document is shown.
TEST_F(ViewerTest, DiscussionShareStoresOnlyIntoTheShownDocument)
{
    CGGBViewerDlg* viewer = Show();
    ASSERT_NE(viewer, nullptr);
    Planiform_OpenGGBFile(Document("own.ggb").c_str());
    const stGGB_USER* owner = Planiform().users.GetActiveUser();
    ASSERT_EQ(Planiform_AddUser(L"s1", L"Kim"), 1);
    ASSERT_EQ(Planiform_ActiveUser(L"s1"), 1);
    Planiform_OpenGGBFile(Document("x.ggb").c_str());
    const stGGB_USER* member = Planiform().users.GetActiveUser();
    const std::string ownBefore = ContentOf(owner, L"own.ggb");
    const std::string memberBefore = ContentOf(member, L"x.ggb");

    ASSERT_EQ(Planiform_ActiveUser(L"LUMORAPLUS4_DISCUSSION_WB"), 1);
    Planiform_RealTimeShare(1);
    ASSERT_TRUE(Input(*viewer, L"E = (1, 1)"));  // on the empty document
    Choose(*viewer, 0);
    ASSERT_EQ(viewer->windowTitle(), QStringLiteral("x.ggb"));
    ASSERT_TRUE(Input(*viewer, L"M = (2, 2)"));
    EXPECT_TRUE(PumpUntil([&] { return ContentOf(member, L"x.ggb") != memberBefore; }, 10s));
    const QByteArray stored = QByteArray::fromBase64(QByteArray::fromStdString(ContentOf(member, L"x.ggb")).replace('\0', ""));
    EXPECT_TRUE(stored.contains("label=\"M\"")) << "the member's document has what the page shows";
    EXPECT_FALSE(stored.contains("label=\"E\""));
    EXPECT_EQ(ContentOf(owner, L"own.ggb"), ownBefore) << "the teacher's own document is never overwritten";
}

// The share hands on whatever the page's value holds: text that is no document the
// program would open (as a script in the page could put there) never replaces the
// stored document.
TEST_F(ViewerTest, OnlyDocumentsReachTheSharedDocument)
{
    CGGBViewerDlg* viewer = Show();
    ASSERT_NE(viewer, nullptr);
    const stGGB_USER* common = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShareAPoint(*viewer, common));
    const std::string drawn = ContentOf(common, L"a.ggb");

    const std::wstring scripted = pagetest::Base64(pagetest::ScriptedArchives().front().bytes);
    for (const std::wstring& value : {std::wstring(L"not a document"), scripted}) {
        pagetest::Evaluate(*viewer->PageHost(),
                           // A copy of the share button, without the page's own handler that
                           // puts the document into the value first.
                           QStringLiteral("var b = document.getElementById('UpdatedUIView'), c = b.cloneNode(true);"
                                          "b.replaceWith(c); document.getElementById('ggbvalue').value = %1; c.click(); 1")
                               .arg(ggbpage::Literal(QString::fromStdWString(value))));
        ASSERT_TRUE(PumpUntil([&] { return viewer->PageHost()->GetLastValue() == value; }, pagetest::kPageWait));
        ASSERT_TRUE(PumpUntil([&] { return viewer->Shares().Pending() == 0; }, pagetest::kPageWait));
        EXPECT_EQ(ContentOf(common, L"a.ggb"), drawn);
    }
}

// A text longer than a document holds is refused by the page with a note, and what the
// person draws next is shared and stored as before; the longest text the page takes is
// stored, and the stored document is the one a switch to another document writes.
TEST_F(ViewerTest, ALongTextIsRefusedWithANoteAndWhatFollowsIsStored)
{
    CGGBViewerDlg* viewer = Show();
    ASSERT_NE(viewer, nullptr);
    Planiform_OpenGGBFile(Document("b.ggb").c_str());
    const stGGB_USER* common = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShareAPoint(*viewer, common));
    const auto stored = [&] {
        return QByteArray::fromBase64(QByteArray::fromStdString(ContentOf(common, L"a.ggb")).replace('\0', ""));
    };
    const auto note = [&] {
        pagetest::WaitDrawn(*viewer->PageHost());
        return pagetest::Evaluate(*viewer->PageHost(), QStringLiteral("ggbPageState().note")).toString();
    };
    const std::wstring text = L"Text(\"" + std::wstring(22000, L'x') + L"\", (1, 1))";
    ASSERT_TRUE(Input(*viewer, text.c_str()));
    EXPECT_TRUE(note().contains(QString::number(kMaxGgbExpressionChars - 2))) << qPrintable(note());
    EXPECT_EQ(Items(*viewer), QStringLiteral("P"));

    ASSERT_TRUE(Input(*viewer, L"Q = (2, 2)"));
    EXPECT_TRUE(PumpUntil([&] { return stored().contains("label=\"Q\""); }, 10s));
    const std::string longest(static_cast<std::size_t>(kMaxGgbExpressionChars - 2), 'y');
    ASSERT_TRUE(Input(*viewer, (L"Text(\"" + std::wstring(longest.begin(), longest.end()) + L"\", (1, 1))").c_str()));
    EXPECT_EQ(note(), QString());
    EXPECT_TRUE(PumpUntil([&] { return stored().contains(longest.c_str()); }, 10s));

    Planiform_RealTimeShare(0);
    ASSERT_TRUE(Input(*viewer, L"R = (3, 3)"));
    ASSERT_EQ(SelectorItems(*viewer), (QStringList{QStringLiteral("b.ggb"), QStringLiteral("a.ggb")}));
    Choose(*viewer, 0);
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("b.ggb"));
    EXPECT_TRUE(stored().contains("label=\"R\"")) << "the switch writes the shown document";
    EXPECT_TRUE(stored().contains(longest.c_str()));
}

// The page's process dies (as it does when it runs out of memory): the user is told,
// and the page comes back with the shown document as last stored, ready for more.
TEST_F(ViewerTest, APageWhoseProcessDiesIsReportedAndReloadedWithTheStoredDocument)
{
    CGGBViewerDlg* viewer = Show();
    ASSERT_NE(viewer, nullptr);
    const stGGB_USER* common = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShareAPoint(*viewer, common));

    const qint64 pid = pagetest::EngineView(*viewer->PageHost())->page()->renderProcessPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGKILL), 0);
    ASSERT_TRUE(PumpUntil([&] { return !answers.boxes.empty(); }, pagetest::kPageWait)) << "the user is told";
    EXPECT_TRUE(PumpUntil([&] { return Items(*viewer) == QStringLiteral("P"); }, pagetest::kPageWait));
    ASSERT_TRUE(Input(*viewer, L"Q = (3, 4)"));
    EXPECT_EQ(Items(*viewer), QStringLiteral("P,Q"));
}

// Hostile .ggb files opened as a person opens them (also documents whose expressions
// carry script): each is refused by the program's check, in work that grows with the
// file's bytes only (pagetest::kCheckStepsPerByte, as the check counts it), before the
// page is given anything, with its message, which names the bound of what the board
// draws that the file passed in the words the page uses (elements, marks on a letter,
// changes of writing) or says it is damaged; nothing is added, and a good document
// opens right after.
TEST_F(ViewerTest, HostileFilesAreRefusedAndTheBoardStaysUsable)
{
    CGGBViewerDlg* viewer = Show();
    ASSERT_NE(viewer, nullptr);
    const std::string bomb(64u << 20, '\0');
    std::vector<pagetest::HostileArchive> files = pagetest::CostlyArchives();
    for (pagetest::HostileArchive& scripted : pagetest::ScriptedArchives())
        files.push_back(std::move(scripted));
    files.push_back({"a bomb that says what it holds", pagetest::Zip({{"geogebra.xml", bomb}})});
    files.push_back({"a bomb that says it holds 2 KB",
                     pagetest::Zip({{"geogebra.xml", pagetest::PointsXml(2) + bomb, 9, 2048}})});
    CountGivenDocuments(*viewer);
    ObserveChecks();
    const int before = viewer->Selector()->count();
    int opened = 0;
    for (const pagetest::HostileArchive& file : files) {
        const fs::path path = module.Folder() / ("hostile" + std::to_string(opened + 1) + ".ggb");
        TestFolder::Write(path, file.bytes);
        answers.boxes.clear();
        TakeChecks();
        const int given = GivenDocuments(*viewer);
        Planiform_OpenGGBFile(W(path).c_str());
        EXPECT_EQ(GivenDocuments(*viewer), given) << file.what << ": the page is given nothing";
        const std::vector<GgbCheckWork> made = TakeChecks();
        EXPECT_FALSE(made.empty()) << file.what << ": the file is checked";
        for (const GgbCheckWork& work : made)
            EXPECT_LE(work.steps, pagetest::kCheckStepsPerByte * work.bytes)
                << file.what << ": " << work.steps << " steps for " << work.bytes << " bytes";
        const std::string what = file.what;
        const std::wstring words =
            what.find("accents") != std::string::npos ? L"This document holds a letter carrying more than 8 marks, more "
                                                        L"than this board draws."
            : what.find("5,000 points") != std::string::npos || what.find("000 segments") != std::string::npos ||
                    what.find("000 circles") != std::string::npos
                ? L"This document holds more than 1000 elements, more than this board draws."
            : what.rfind("ten texts of", 0) == 0 || what == "the same, beside a picture"
                ? L"This document holds texts that change their writing (script, direction or line) more often than "
                  L"any worksheet of their size, more than this board draws."
                : L"This document is damaged, too large or not a geometry document.";
        EXPECT_EQ(answers.boxes, std::vector<std::wstring>{L"파일 열기 실패\n" + words}) << file.what;
        EXPECT_EQ(viewer->Selector()->count(), before + opened) << file.what << ": nothing added";

        const std::string good = "good" + std::to_string(++opened) + ".ggb";
        Planiform_OpenGGBFile(Document(good).c_str());
        EXPECT_EQ(viewer->windowTitle(), QString::fromStdString(good)) << file.what;
        EXPECT_GT(GivenDocuments(*viewer), given) << file.what << ": a good document is given to the page";
        ASSERT_TRUE(Input(*viewer, L"P = (1, 1)")) << file.what;
        EXPECT_EQ(Items(*viewer), QStringLiteral("P")) << file.what;
        EXPECT_EQ(answers.boxes.size(), 1u) << file.what;
    }
}

// Documents that ask for views far beyond a screen (with the grid or the axes, which
// the board draws line by line) open through the program and are drawn in no more
// lines than the board's size holds (these documents kept the page from 14 s to for
// ever before their views were bounded, drawing a line for every few pixels' worth of
// a plane far larger than the board), and the board takes input right after.
TEST_F(ViewerTest, DocumentsOfAnyViewAreDrawnInTheLinesTheBoardHolds)
{
    CGGBViewerDlg* viewer = Show();
    ASSERT_NE(viewer, nullptr);
    // The line pieces the board drew (its grid's lines, its axes and their ticks, the
    // shapes), and its size in pixels.
    const auto drawn = [&] {
        return pagetest::Evaluate(
                   *viewer->PageHost(),
                   QStringLiteral("(function () {"
                                  "  var box = document.getElementById('board'), pieces = 0;"
                                  "  document.querySelectorAll('#board path').forEach(function (path) {"
                                  "    pieces += ((path.getAttribute('d') || '').match(/M/g) || []).length;"
                                  "  });"
                                  "  pieces += document.querySelectorAll('#board line').length;"
                                  "  return [pieces, box.clientWidth, box.clientHeight];"
                                  "})()"))
            .toList();
    };
    const struct {
        const char* scale;
        const char* settings;
    } cases[] = {{"0.00001", "axes=\"false\" grid=\"true\""},
                 {"0.000001", "axes=\"false\" grid=\"true\""},
                 {"1e-300", "axes=\"true\" grid=\"false\""},
                 {"0.001", "axes=\"false\" grid=\"true\""}};
    int n = 0;
    for (const auto& c : cases) {
        std::string xml = pagetest::PointsXml(2);
        const std::string system = "scale=\"50\" yscale=\"50\"";
        xml.replace(xml.find(system), system.size(), std::string("scale=\"") + c.scale + "\" yscale=\"" + c.scale + "\"");
        const std::string evSettings = "axes=\"false\" grid=\"false\"";
        xml.replace(xml.find(evSettings), evSettings.size(), c.settings);
        const std::string name = "view" + std::to_string(++n) + ".ggb";
        const fs::path path = module.Folder() / name;
        TestFolder::Write(path, pagetest::Zip({{"geogebra.xml", xml}}));
        Planiform_OpenGGBFile(W(path).c_str());
        EXPECT_EQ(viewer->windowTitle(), QString::fromStdString(name)) << c.scale;
        EXPECT_EQ(Items(*viewer), QStringLiteral("P_0,P_1")) << c.scale;
        const QVariantList lines = drawn();
        ASSERT_EQ(lines.size(), 3) << c.scale;
        // The grid's lines stay 10 pixels apart at least, and so do the axes' ticks: a line
        // for every 10 pixels of the board across and up, for each, and a few for the axes
        // and the shapes.
        const int across = lines[1].toInt(), up = lines[2].toInt();
        EXPECT_GT(across, 0) << c.scale << ": the board has a size";
        EXPECT_LE(lines[0].toInt(), 2 * ((across + up) / 10 + 2) + 8)
            << c.scale << ": lines drawn on a board of " << across << " x " << up << " pixels";
        ASSERT_TRUE(Input(*viewer, L"Q = (1, 1)")) << c.scale;
        EXPECT_EQ(Items(*viewer), QStringLiteral("P_0,P_1,Q")) << c.scale;
    }
    EXPECT_TRUE(answers.boxes.empty());
}

// A shared document is checked and stored off the interface thread: the call that
// takes the share of a document within the bounds, whose check costs a parser the square
// of its tags' attributes (a good part of a second), returns before the document is
// stored, and the store follows beside the interface.
TEST_F(ViewerTest, ASharedDocumentIsCheckedWithoutHoldingTheInterface)
{
    CGGBViewerDlg* viewer = Show();
    ASSERT_NE(viewer, nullptr);
    const fs::path path = module.Folder() / "crowded.ggb";
    TestFolder::Write(path, pagetest::Zip({{"geogebra.xml", pagetest::PointsWithAttributesXml(90, 990)}}));
    Planiform_OpenGGBFile(W(path).c_str());
    ASSERT_EQ(viewer->windowTitle(), QStringLiteral("crowded.ggb"));
    const stGGB_DOC* doc = FindBoardDoc(L"crowded.ggb", Planiform().users.GetActiveUser()->documents);
    ASSERT_NE(doc, nullptr);
    const fs::path content = P(doc->contentFilePath);
    const auto before = fs::file_size(content);

    // The page's share goes to the viewer as it does with real-time share on.
    bool shared = false;
    bool storedWithinTheCall = false;
    std::wstring value;
    viewer->PageHost()->SetShareHandler([&](const std::wstring& share) {
        viewer->StoreShareValue(share);
        storedWithinTheCall = fs::file_size(content) != before;
        value = share;
        shared = true;
    });
    // The page answers once it has read the crowded document again after the change,
    // which takes it seconds on a busy machine: the call waits as long as the test waits
    // for the page.
    viewer->PageHost()->SetScriptWait(static_cast<int>(std::chrono::milliseconds(pagetest::kPageWait).count()));
    ASSERT_TRUE(Input(*viewer, L"Q = (1, 2)"));
    ASSERT_TRUE(PumpUntil([&] { return shared; }, pagetest::kPageWait));
    EXPECT_FALSE(storedWithinTheCall) << "the share was checked and stored on the interface thread";
    ASSERT_TRUE(PumpUntil([&] { return fs::file_size(content) > before; }, pagetest::kPageWait)) << "stored";
    EXPECT_TRUE(IsGgbDocumentText(value));
}

TEST_F(ViewerTest, DocumentsOpenFromTheDiskAndThroughTheServerBrowser)
{
    FileServerScope server{"t01"};
    ASSERT_TRUE(server.Running());
    TestFolder::Write(server.Root() / "old.ggb_t01", "an earlier upload");
    Planiform_SetAuthorityMode(GGB_AUTHORITY_FULL);  // downloads need an editing authority
    CGGBViewerDlg* viewer = Show();
    ASSERT_NE(viewer, nullptr);

    // Open Local File takes .ggb files only.
    const fs::path notes = module.Folder() / "notes.txt";
    TestFolder::Write(notes, "not geometry");
    answers.files = {W(notes)};
    Command(*viewer, CGGBViewerDlg::kCmdOpenLocalFile);
    EXPECT_EQ(viewer->Selector()->count(), 0);
    answers.files = {Document("a.ggb")};
    Command(*viewer, CGGBViewerDlg::kCmdOpenLocalFile);
    EXPECT_EQ(SelectorItems(*viewer), QStringList{QStringLiteral("a.ggb")});

    // A drawing saved as a .ggb file of the disk, then drawn on further.
    ASSERT_TRUE(Input(*viewer, L"A = (0, 0)"));
    ASSERT_TRUE(Input(*viewer, L"B = (3, 0)"));
    ASSERT_TRUE(Input(*viewer, L"c = Circle(A, B)"));
    const fs::path circle = module.Folder() / "circle.ggb";
    const QByteArray drawing =
        QByteArray::fromBase64(QString::fromStdWString(viewer->PageHost()->GetCurrentDataEx()).toLatin1());
    ASSERT_FALSE(drawing.isEmpty());
    TestFolder::Write(circle, drawing.toStdString());
    ASSERT_TRUE(Input(*viewer, L"D = (5, 5)"));
    const stGGB_USER* common = Planiform().users.GetActiveUser();
    const std::string before = ContentOf(common, L"a.ggb");

    // Open Server File: the teacher uploads the file, then downloads it from the list.
    answers.files = {W(circle)};
    answers.scripts.push_back([](QDialog& dialog) {
        auto& browser = dynamic_cast<CServerContentDlg&>(dialog);
        const auto row = [&](const wchar_t* name) -> QTreeWidgetItem* {
            const auto found = browser.List()->findItems(QString::fromWCharArray(name), Qt::MatchExactly);
            return found.isEmpty() ? nullptr : found.front();
        };
        ASSERT_TRUE(PumpUntil([&] { return row(L"old.ggb") != nullptr; }));
        browser.Button(CServerContentDlg::kUploadId).click();
        ASSERT_TRUE(PumpUntil([&] { return row(L"circle.ggb") != nullptr; }));
        browser.List()->clearSelection();
        row(L"circle.ggb")->setSelected(true);
        browser.Button(CServerContentDlg::kDownloadId).click();
    });
    Command(*viewer, CGGBViewerDlg::kCmdOpenServerFile);
    EXPECT_EQ(TestFolder::Read(server.Root() / "circle.ggb_t01"), drawing.toStdString());
    EXPECT_NE(ContentOf(common, L"a.ggb"), before) << "the shown document is saved first";
    EXPECT_EQ(SelectorItems(*viewer), (QStringList{QStringLiteral("a.ggb"), QStringLiteral("circle.ggb")}));
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("circle.ggb"));
    EXPECT_EQ(Items(*viewer), QStringLiteral("A,B,c"));
    EXPECT_TRUE(answers.boxes.empty()) << platform::ToUtf8(answers.boxes.empty() ? L"" : answers.boxes.front());
}

TEST_F(ViewerTest, ACaptureReachesTheHostOnlyWhenTheEditorConfirms)
{
    CGGBViewerDlg* viewer = Show();
    ASSERT_NE(viewer, nullptr);
    Planiform_OpenGGBFile(Document("a.ggb").c_str());
    ASSERT_TRUE(Input(*viewer, L"P = (1, 1)"));

    answers.otherAnswer = IDCANCEL;
    Command(*viewer, CGGBViewerDlg::kCmdCaptureNew);
    EXPECT_EQ(answers.others, 1) << "the editor ran";
    QCoreApplication::processEvents();  // what was posted arrives
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(viewer->isVisible());
    wchar_t path[MAX_PATH] = L"untouched";
    EXPECT_EQ(Planiform_GetCaptureFilePath(path), 0);

    answers.scripts.push_back(&PressOk);
    Command(*viewer, CGGBViewerDlg::kCmdCaptureNew);
    ASSERT_TRUE(PumpUntil([&] { return host.messages.size() == 2; }));
    EXPECT_EQ(host.messages, (std::vector<std::pair<UINT, LPARAM>>{{UM_GGB_VISIBILITY, 0}, {UM_GGB_CAPTURE_READY, 1}}));
    EXPECT_FALSE(viewer->isVisible());
    ASSERT_EQ(Planiform_GetCaptureFilePath(path), 1);
    EXPECT_FALSE(QImage(QString::fromWCharArray(path)).isNull());

    // A page host of 53 pixels leaves nothing to capture: no editor, no message.
    host.messages.clear();
    ASSERT_EQ(Show(), viewer);
    viewer->resize(viewer->width(), 73 + CGGBHtmlViewerDlg::kCaptureTopBand);
    Command(*viewer, CGGBViewerDlg::kCmdCapturePaste);
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.others, 2);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(viewer->isVisible());
}

TEST_F(ViewerTest, AReleaseDuringTheWaitCancelsItAndLeavesNoViewer)
{
    answers.onWait = [](QDialog&) { Planiform_Release(); };
    Planiform_ShowGGBBoard(1);
    EXPECT_EQ(answers.waits, 1);
    EXPECT_EQ(PlaniformManager().Viewer(), nullptr);
    EXPECT_FALSE(PlaniformManager().HasWindow());
    Planiform_ShowGGBBoard(1);
    EXPECT_EQ(answers.waits, 1);
}
