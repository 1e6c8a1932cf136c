// The writing view's side tool window against the real writing library, its calls seen
// through the forwarding shim.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/InkvaleCommands.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/shell/WritingToolWnd.h"
#include "inkvale/shell/WritingViewWnd.h"
#include "inkvale/shell/tests/shim/BoardCallLog.h"
#include "inkvale/ui/tests/InkvaleTestSupport.h"
#include "platform/ui/ModalService.h"
#include "quillpad/Quillpad.h"
#include "testing/FileServerAccount.h"
#include "testing/FtpServer.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"
#include "testing/ReviewPictures.h"
#include "uikit/Language.h"
#include "uikit/WinUser.h"

// A writing view whose board runs in manuscript-paper mode (HWP use 0) or HWP mode.
class WritingToolWndTest : public ::testing::Test {
protected:
    void SetUp() override { inktest::LoadInkvaleSkin(1033); }
    // The writing board lives in the view's host window: it goes first.
    void TearDown() override { EndView(); }
    void EndView()
    {
        QUILLPAD_Finalize();
        view.reset();
    }
    CWritingToolWnd& MakeView(int hwpUse)
    {
        config.m_nHwpUse = hwpUse;
        view = std::make_unique<CWritingContentWnd>(context, nullptr, QRect(0, 0, 800, 600));
        view->LayoutWritingView();
        view->BoardHost()->InitEssayBoard();
        view->SidePanel()->CreateWritingPane();
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        ClearBoardCallLog();
        return *view->SidePanel()->ToolWnd();
    }

    CClientConfig config;
    ShellContext context{config};
    std::unique_ptr<CWritingContentWnd> view;
};

TEST_F(WritingToolWndTest, EssayCommandsReachTheWritingBoard)
{
    int prompts = 0;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest&) {
        ++prompts;
        return IDCANCEL;
    });
    CWritingToolWnd& tools = MakeView(0);
    EXPECT_EQ(view->SidePanel()->Pane(), &tools);
    EXPECT_FALSE(tools.Button(ID_WRITING_PANEL_TOGGLE).isEnabled());
    EXPECT_FALSE(tools.Button(ID_WRITING_SUBMIT_ALL).isVisibleTo(&tools));

    tools.Button(ID_WRITING_SAVE).click();
    tools.Button(ID_WRITING_SUBMIT).click();
    for (UINT command : {ID_WRITING_OPEN_ESSAY, ID_WRITING_NEW_ESSAY, ID_WRITING_OPEN_HWP, ID_WRITING_NEW_HWP})
        platform::SendMessage(tools.GetSafeHwnd(), WM_COMMAND, command, 0);
    EXPECT_EQ(BoardCallsStartingWith("QUILLPAD_DocControlCommand"),
              (std::vector<std::string>{"QUILLPAD_DocControlCommand 3 null", "QUILLPAD_DocControlCommand 6 null",
                                        "QUILLPAD_DocControlCommand 2 null", "QUILLPAD_DocControlCommand 1 null",
                                        "QUILLPAD_DocControlCommand 5 null", "QUILLPAD_DocControlCommand 4 null"}));

    // Row 4465 is inset 1, 32, 1, 1; the list ends 25 px above its bottom.
    ClearBoardCallLog();
    view->SidePanel()->resize(220, 500);
    EXPECT_EQ(BoardCallsStartingWith("QUILLPAD_ReSizeContentsList"),
              (std::vector<std::string>{"QUILLPAD_ReSizeContentsList 1 32 219 474"}));
    EXPECT_TRUE(SaveForReview(view->SidePanel()->grab(), "inkvale-writing-tool-window.png"));
}

// The submit button names the document kind in HWP mode only.
TEST_F(WritingToolWndTest, TheSubmitLabelFollowsTheDocumentOnlyInHwpMode)
{
    CWritingToolWnd& paper = MakeView(0);
    paper.Button(ID_WRITING_SUBMIT).SetWindowText(QStringLiteral("x"));
    platform::SendMessage(view->BoardHost()->GetSafeHwnd(), UM_WRITING_EVENT, 1003, 0);
    EXPECT_EQ(paper.Button(ID_WRITING_SUBMIT).text(), QStringLiteral("x"));
    EndView();

    CWritingToolWnd& hwp = MakeView(1);
    ASSERT_EQ(QUILLPAD_IsRunHWPCtrl(), 1);
    hwp.Button(ID_WRITING_SUBMIT).SetWindowText(QStringLiteral("x"));
    platform::SendMessage(view->BoardHost()->GetSafeHwnd(), UM_WRITING_EVENT, 1003, 0);
    // No document is open: the plain submit caption.
    ASSERT_EQ(QUILLPAD_GetHWPDocType(), 0);
    EXPECT_EQ(hwp.Button(ID_WRITING_SUBMIT).text(), LangQString(1686));
}

// Through the writing tab: a new essay's Save that the file server refuses says that the
// text stays on this computer, and the essay is on the board's kept list at once (not
// only at the board's end, which a crash never reaches). The next Save, with the server
// accepting and nothing typed since, stores it, and it leaves the list.
TEST_F(WritingToolWndTest, AnEssayWhoseSaveFailedIsKeptAtOnceAndSentByTheNextSave)
{
    FtpServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    FileServerAccount account(server.User(), "wrong");
    TestFolder storage;
    config.m_szFileServerAddr = server.HostW();
    config.m_nFileServerPort = server.Port();
    config.m_szUserId = L"kim";
    config.m_szUserName = L"Kim";
    config.m_szBoardFilesDir = QString::fromStdString(storage.Path().string() + "/").toStdWString();
    std::vector<std::wstring> boxes;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        if (request.kind == platform::ModalRequest::Kind::MessageBox) {
            boxes.push_back(request.text);
            return platform::CancelAnswer(request);
        }
        if (!request.dialog)
            return IDCANCEL;
        bool ended = false;
        QObject::connect(request.dialog, &QDialog::finished, request.dialog, [&ended] { ended = true; });
        // The new-essay dialog: a title, then its default button.
        if (auto* title = qobject_cast<QLineEdit*>(platform::GetDlgItem(request.dialog, 10000))) {
            title->setText(QStringLiteral("TabEssay"));  // a name no other test of the program opens
            for (QPushButton* button : request.dialog->findChildren<QPushButton*>())
                if (button->isDefault()) {
                    button->click();
                    break;
                }
        }
        PumpUntil([&] { return ended; }, std::chrono::seconds(60));
        return IDCANCEL;
    });
    CWritingToolWnd& tools = MakeView(0);
    platform::SendMessage(tools.GetSafeHwnd(), WM_COMMAND, ID_WRITING_NEW_ESSAY, 0);
    QTextEdit* paper = nullptr;
    for (QTextEdit* edit : view->findChildren<QTextEdit*>())
        if (edit->isVisible())
            paper = edit;
    ASSERT_NE(paper, nullptr) << "no essay opened; boxes: " << boxes.size() << " " << (boxes.empty() ? std::string() : QString::fromStdWString(boxes[0]).toStdString());
    paper->insertPlainText(QStringLiteral("탭에서 쓴 글"));
    tools.Button(ID_WRITING_SAVE).click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(L"글은 이 컴퓨터에 남아 있습니다"), std::wstring::npos)
        << QString::fromStdWString(boxes[0]).toStdString();
    const std::filesystem::path work = storage / "Quillpad" / "100";
    const std::filesystem::path essays = work / "WritingTemp" / "kim";
    std::string name;
    for (const auto& entry : std::filesystem::directory_iterator(essays))
        if (entry.path().extension() == ".rtf")
            name = entry.path().filename().string();
    ASSERT_FALSE(name.empty());
    EXPECT_NE(TestFolder::Read(work / "unsent-essays.txt").find((essays / name).string()), std::string::npos)
        << "the essay is not on the kept list";

    account.Set(server.User(), server.Password());
    boxes.clear();
    tools.Button(ID_WRITING_SAVE).click();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(server.Root() / "DocFiles/_WRITING_TEMP_/kim" / (name + "_kim")));
    EXPECT_EQ(TestFolder::Read(work / "unsent-essays.txt").find((essays / name).string()), std::string::npos)
        << "a stored essay stays on the kept list";
}
