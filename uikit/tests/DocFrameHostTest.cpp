#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "platform/TextCodec.h"
#include "testing/TestFolder.h"
#include "platform/ui/ModalService.h"
#include "uikit/DFVCtrl.h"

namespace fs = std::filesystem;

namespace {

class TestView : public CDFVView {
public:
    using CDFVView::CDFVView;
    void OnInitialUpdate() override { ++initialUpdates; }
    int initialUpdates = 0;
    std::vector<QPoint> moves;

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        EXPECT_EQ(event->buttons(), Qt::NoButton);
        moves.push_back(event->position().toPoint());
    }
};

class TestFrame : public CDFVFrameWnd {
public:
    static inline bool refuse = false;

protected:
    int OnCreate() override { return refuse ? -1 : 0; }
};

class TestDocument : public CDocumentEx {
public:
    BOOL OnNewDocument() override
    {
        ++newDocuments;
        return CDocumentEx::OnNewDocument();
    }
    BOOL OnSaveDocument(const std::wstring& path) override
    {
        std::ofstream(platform::ToUtf8(path)) << "partly written";
        return failSave ? FALSE : CDocumentEx::OnSaveDocument(path);
    }
    int newDocuments = 0;
    bool failSave = false;
};

std::unique_ptr<CDFVDocTemplate> MakeTemplate()
{
    auto docTemplate = CDFVDocTemplate::Make<TestDocument, TestFrame, TestView>(1006);
    docTemplate->SetStrings(L"Board\nDocView", L"Board Files (*.brd)", L".brd");
    return docTemplate;
}

TestView* ViewOf(CDFVCtrl& host) { return static_cast<TestView*>(host.GetTemplate()->GetFrame()->GetActiveView()); }
TestDocument* DocumentOf(CDFVCtrl& host) { return static_cast<TestDocument*>(host.GetTemplate()->GetDocument()); }

}  // namespace

TEST(CDFVCtrl, TheFrameLiesOverTheHostAndFollowsIt)
{
    QWidget parent;
    parent.resize(600, 400);
    QWidget offset(&parent);  // the host sits in an offset part of the parent
    offset.setGeometry(30, 40, 400, 300);
    auto* host = new CDFVCtrl(MakeTemplate, &offset);
    host->setGeometry(10, 20, 200, 100);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

    ASSERT_TRUE(host->CreateInWindow(&parent));
    CDFVFrameWnd* frame = host->GetTemplate()->GetFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->parentWidget(), &parent);
    EXPECT_EQ(frame->geometry(), QRect(40, 60, 200, 100));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Board"));
    EXPECT_EQ(frame->objectName(), QStringLiteral("DocView"));
    EXPECT_TRUE(frame->isVisible());
    TestView* view = ViewOf(*host);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parentWidget(), frame);
    EXPECT_EQ(view->geometry(), QRect(0, 0, 200, 100));
    EXPECT_EQ(view->GetDocument(), host->GetTemplate()->GetDocument());
    EXPECT_EQ(view->initialUpdates, 1);
    EXPECT_EQ(DocumentOf(*host)->newDocuments, 1);
    EXPECT_EQ(DocumentOf(*host)->GetTitle(), L"Untitled");
    EXPECT_EQ(frame->GetHelpId(), 1006u);

    host->move(50, 60);
    EXPECT_EQ(frame->geometry(), QRect(80, 100, 200, 100));
    host->resize(300, 150);
    EXPECT_EQ(frame->geometry(), QRect(80, 100, 300, 150));
    EXPECT_EQ(view->size(), QSize(300, 150));
    EXPECT_EQ(parent.children().last(), frame) << "raised over its siblings";
    offset.move(0, 0);
    QTest::qWait(1);
    host->move(51, 60);
    EXPECT_EQ(frame->pos(), QPoint(51, 60)) << "placed by the host's position in the parent";

    host->hide();
    EXPECT_FALSE(frame->isVisible());
    host->show();
    EXPECT_TRUE(frame->isVisible());

    QPointer<CDFVFrameWnd> alive(frame);
    delete host;
    EXPECT_TRUE(alive.isNull()) << "the frame goes with its host's template";
}

TEST(CDFVCtrl, CreateFromDlgItemTakesItem1041)
{
    QWidget dialog;
    dialog.resize(400, 300);
    auto* item = new QWidget(&dialog);
    item->setGeometry(20, 30, 300, 200);
    platform::SetDlgCtrlID(item, 1041);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    CDFVCtrl host(MakeTemplate);
    ASSERT_TRUE(host.CreateFromDlgItem(&dialog));
    CDFVFrameWnd* frame = host.GetTemplate()->GetFrame();
    EXPECT_EQ(frame->parentWidget(), &dialog);
    EXPECT_EQ(frame->geometry(), QRect(20, 30, 300, 200));
    item->resize(100, 50);
    EXPECT_EQ(frame->size(), QSize(100, 50));
    item->hide();
    EXPECT_FALSE(frame->isVisible());
    item->setGeometry(5, 6, 70, 80);  // while hidden
    item->show();
    EXPECT_EQ(frame->geometry(), QRect(5, 6, 70, 80));

    QWidget empty;
    CDFVCtrl none(MakeTemplate);
    EXPECT_FALSE(none.CreateFromDlgItem(&empty));
    EXPECT_EQ(none.GetTemplate(), nullptr);
}

TEST(CDFVFrameWnd, MouseMovesOverTheFrameReachTheViewInItsCoordinates)
{
    QWidget parent;
    parent.resize(300, 200);
    auto* host = new CDFVCtrl(MakeTemplate, &parent);
    host->setGeometry(0, 0, 300, 200);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    ASSERT_TRUE(host->CreateInWindow(&parent));
    CDFVFrameWnd* frame = host->GetTemplate()->GetFrame();
    TestView* view = ViewOf(*host);
    view->setGeometry(10, 20, 40, 40);  // leaves part of the frame uncovered
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 120), frame->mapToGlobal(QPointF(150, 120)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame, &move);
    EXPECT_TRUE(view->moves.empty()) << "posted, not sent";
    QCoreApplication::processEvents();
    ASSERT_EQ(view->moves.size(), 1u);
    EXPECT_EQ(view->moves[0], QPoint(140, 100));

    QMouseEvent overView(QEvent::MouseMove, QPointF(20, 30), frame->mapToGlobal(QPointF(20, 30)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame, &overView);  // as if the view had passed it up
    QCoreApplication::processEvents();
    EXPECT_EQ(view->moves.size(), 1u) << "not sent back to the view";
}

TEST(CDFVFrameWnd, FileCommandsGoThroughTheTemplate)
{
    TestFolder folder;
    QWidget parent;
    auto* host = new CDFVCtrl(MakeTemplate, &parent);
    host->setGeometry(0, 0, 100, 100);
    ASSERT_TRUE(host->CreateInWindow(&parent));
    CDFVFrameWnd* frame = host->GetTemplate()->GetFrame();
    TestDocument* document = DocumentOf(*host);

    std::vector<platform::ModalRequest> asked;
    int answer = IDCANCEL;
    std::wstring chosen;
    platform::ScopedModalAnswerer answerer([&](platform::ModalRequest& request) {
        asked.push_back(request);
        if (!chosen.empty())
            request.fileName = chosen;
        return answer;
    });

    platform::SendMessage(frame->GetSafeHwnd(), WM_COMMAND, ID_FILE_NEW, 0);
    EXPECT_EQ(document->newDocuments, 2) << "an unchanged document renews without asking";
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(host->GetTemplate()->GetFrame(), frame) << "the frame is reused";

    document->SetModifiedFlag();
    answer = IDCANCEL;
    platform::SendMessage(frame->GetSafeHwnd(), WM_COMMAND, ID_FILE_NEW, 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, platform::ModalRequest::Kind::MessageBox);
    EXPECT_EQ(asked[0].style & MB_TYPEMASK, MB_YESNOCANCEL);
    EXPECT_EQ(document->newDocuments, 2) << "Cancel keeps the changed document";
    answer = IDNO;
    platform::SendMessage(frame->GetSafeHwnd(), WM_COMMAND, ID_FILE_NEW, 0);
    EXPECT_EQ(document->newDocuments, 3);

    TestFolder::Write(folder / "lesson.brd", "board");
    chosen = platform::FromUtf8((folder / "lesson.brd").string());
    answer = IDOK;
    asked.clear();
    platform::SendMessage(frame->GetSafeHwnd(), WM_COMMAND, ID_FILE_OPEN, 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, platform::ModalRequest::Kind::OpenFile);
    EXPECT_EQ(asked[0].filter, L"Board Files (*.brd)|*.brd|All Files (*.*)|*.*||");
    EXPECT_EQ(document->GetPathName(), chosen);
    EXPECT_EQ(document->GetTitle(), L"lesson.brd");
    chosen = platform::FromUtf8((folder / "missing.brd").string());
    platform::SendMessage(frame->GetSafeHwnd(), WM_COMMAND, ID_FILE_OPEN, 0);
    EXPECT_EQ(document->GetPathName(), platform::FromUtf8((folder / "lesson.brd").string()))
        << "a file that cannot be read is not taken";
}

TEST(CDFVDocument, DoSavePromptsFromTheTitleAndCleansUpAFailedNewFile)
{
    TestFolder folder;
    QWidget parent;
    CDFVCtrl host(MakeTemplate, &parent);
    ASSERT_TRUE(host.CreateInWindow(&parent));
    TestDocument* document = DocumentOf(host);
    document->SetTitle(L"Lesson 3#draft");

    std::wstring suggested;
    std::wstring chosen = platform::FromUtf8((folder / "saved").string());
    platform::ScopedModalAnswerer answerer([&](platform::ModalRequest& request) {
        suggested = request.fileName;
        request.fileName = chosen;
        return IDOK;
    });
    ASSERT_TRUE(document->DoSave(nullptr));
    EXPECT_EQ(suggested, L"Lesson.brd") << "the title cut before ' ' with the extension";
    EXPECT_EQ(document->GetPathName(), chosen + L".brd");
    EXPECT_TRUE(fs::exists(folder / "saved.brd"));

    document->failSave = true;
    chosen = platform::FromUtf8((folder / "new").string());
    EXPECT_FALSE(document->DoSave(nullptr, FALSE));
    EXPECT_FALSE(fs::exists(folder / "new.brd")) << "the partly written new file is removed";
    EXPECT_EQ(document->GetPathName(), platform::FromUtf8((folder / "saved.brd").string()));

    TestFolder::Write(folder / "old.brd", "the user's earlier file");
    chosen = platform::FromUtf8((folder / "old.brd").string());
    EXPECT_FALSE(document->DoSave(nullptr));
    EXPECT_TRUE(fs::exists(folder / "old.brd")) << "a file that was there before is not deleted";
}

TEST(CDFVDocTemplate, AFrameThatCannotBeMadeIsReported)
{
    QWidget parent;
    std::vector<std::wstring> messages;
    platform::ScopedModalAnswerer answerer([&](platform::ModalRequest& request) {
        messages.push_back(request.text);
        return IDOK;
    });
    TestFrame::refuse = true;
    CDFVCtrl host(MakeTemplate, &parent);
    EXPECT_FALSE(host.CreateInWindow(&parent));
    TestFrame::refuse = false;
    ASSERT_GE(messages.size(), 1u);
    EXPECT_EQ(messages[0], L"cannot load create the frame");
    EXPECT_EQ(host.GetTemplate()->GetFrame(), nullptr);
    EXPECT_EQ(host.GetTemplate()->GetDocument(), nullptr);

    CDFVCtrl noTemplate([] { return std::unique_ptr<CDFVDocTemplate>(); }, &parent);
    EXPECT_FALSE(noTemplate.CreateInWindow(&parent));
}
