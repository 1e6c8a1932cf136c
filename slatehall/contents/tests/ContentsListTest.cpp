#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "platform/ui/ModalService.h"
#include "slatehall/engine/model/ContentRules.h"
#include "slatehall/contents/DlgContentsList.h"
#include "slatehall/contents/PageBuilder.h"
#include "slatehall/engine/model/PageStore.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "uikit/BoardSkinTables.h"
#include "uikit/Language.h"
#include "uikit/SkinTables.h"
#include "ContentsTestSupport.h"
#include "testing/PlantedFifo.h"

namespace {

class ContentsList : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitSkinTables(BoardSkinTables());
        ChangeSkinLanguage(1033);
        InitSkinResources();
        ResetBoardSettings();
        list = std::make_unique<CDlgContentsList>(0, &view, &view);
    }
    void TearDown() override
    {
        list.reset();
        ClearPageDrawings();
        ResetBoardSettings();
    }

    void AddWhiteboardPages(int from, int to, BOOL select = FALSE)
    {
        for (int i = from; i <= to; ++i) {
            const std::wstring page = PageName(i);
            list->AddContent(&view, L"Whiteboard", page.c_str(), (L"Whiteboard_" + page).c_str(), select);
        }
    }

    std::wstring SaveImage(const char* name, QSize size, QColor colour)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = dir.filePath(name);
        image.save(path);
        return path.toStdWString();
    }

    std::vector<WPARAM> SwitchMessages()
    {
        std::vector<WPARAM> out;
        for (const ViewMessage& m : view.messages) {
            if (m.message == WM_SWITCHCONTENT)
                out.push_back(m.wParam);
        }
        view.messages.clear();
        return out;
    }

    QTemporaryDir dir;
    RecordingView view;
    std::unique_ptr<CDlgContentsList> list;
};

TEST_F(ContentsList, SamePageTwiceKeepsOneRowAndCaseRulesHold)
{
    const std::wstring pdf = SaveImage("p1.png", {400, 300}, Qt::green);
    list->AddContent(&view, L"/docs/Paper.pdf", L"Page 001", pdf.c_str(), TRUE);
    EXPECT_EQ(list->GetItemCount(), 1);
    list->AddContent(&view, L"PAPER.PDF", L"Page 001", pdf.c_str(), FALSE);  // content name ignores case
    EXPECT_EQ(list->GetItemCount(), 1);
    list->AddContent(&view, L"paper.pdf", L"page 001", pdf.c_str(), FALSE);  // the page name does not
    EXPECT_EQ(list->GetItemCount(), 2);

    const stCONTENT_ITEM* item = list->GetItem(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->contentName, L"Paper.pdf");
    EXPECT_EQ(item->kind, KIND_PDF);
    EXPECT_GT(item->thumbnail, 0);

    // An image that cannot be read gives no row.
    list->AddContent(&view, L"Image", L"ghost", dir.filePath("none.jpg").toStdWString().c_str(), TRUE);
    EXPECT_EQ(list->GetItemCount(), 2);
    // A long name is kept to 259 characters.
    const std::wstring longPage(400, L'x');
    list->AddContent(&view, L"Whiteboard", longPage.c_str(), L"", FALSE);
    ASSERT_EQ(list->GetItemCount(), 3);
    bool found = false;
    for (int row = 0; row < list->GetItemCount(); ++row)
        found = found || list->GetItem(row)->pageName.size() == kContentTextMax;
    EXPECT_TRUE(found);
}

TEST_F(ContentsList, SelectingSwitchesTheViewAndSharesOnlyUserChoices)
{
    AddWhiteboardPages(1, 3);
    EXPECT_TRUE(SwitchMessages().empty());  // added without selecting

    ASSERT_EQ(list->SelectItem(1, TRUE), 1);
    EXPECT_EQ(SwitchMessages(), (std::vector<WPARAM>{0, 1}));
    stCONTENT_ITEM* second = list->GetCurrentItem();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(CDlgContentsList::BoardCurrentItem(), second);
    ASSERT_TRUE(second->pageLayer);
    EXPECT_EQ(second->pageLayer->size(), QSize(2000, 1143));

    ASSERT_EQ(list->SelectItem(0, FALSE), 1);  // a selection the board makes itself
    EXPECT_EQ(SwitchMessages(), (std::vector<WPARAM>{0}));
    EXPECT_FALSE(second->pageImage);  // the page left behind loses its pictures
    EXPECT_FALSE(second->pageLayer);

    // A modified page keeps its baked buffer and layer.
    list->GetCurrentItem()->modified = 1;
    stCONTENT_ITEM* first = list->GetCurrentItem();
    list->SelectItem(2, TRUE);
    EXPECT_EQ(SwitchMessages(), (std::vector<WPARAM>{0, 1}));
    EXPECT_FALSE(first->pageImage);
    EXPECT_TRUE(first->pageLayer);
    EXPECT_TRUE(first->BakedBuffer());

    // Adding with the select flag selects quietly; an existing row too.
    AddWhiteboardPages(4, 4, TRUE);
    EXPECT_EQ(SwitchMessages(), (std::vector<WPARAM>{0}));
    AddWhiteboardPages(2, 2, TRUE);
    EXPECT_EQ(SwitchMessages(), (std::vector<WPARAM>{0}));
    EXPECT_EQ(list->GetCurrentItem()->pageName, L"Page 002");
    EXPECT_EQ(list->SelectItem(99, TRUE), 0);
}

TEST_F(ContentsList, DeleteWhiteboardKeepsTheFirstPage)
{
    AddWhiteboardPages(1, 4);
    list->SelectItem(2, FALSE);
    FindPageDrawing(L"board-1", L"Whiteboard_Page 003");
    view.packets.clear();
    ASSERT_EQ(list->DeleteContent(L"Whiteboard", TRUE), 1);
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItem(0)->pageName, L"Page 001");
    EXPECT_EQ(list->GetCurrentItem(), list->GetItem(0));  // the view moved to a row that stays
    EXPECT_EQ(GetPageDrawingCount(), 0u);
    ASSERT_EQ(view.packets.size(), 1u);
    EXPECT_EQ(view.packets[0], L"2\x0001Whiteboard\x0001Whiteboard\x0001Whiteboard");

    // By the first page's key the first page goes too; the view is told it has no page.
    view.messages.clear();
    ASSERT_EQ(list->DeleteContent(L"Whiteboard_Page 001", FALSE), 1);
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(list->GetCurrentItem(), nullptr);
    ASSERT_FALSE(view.messages.empty());
    EXPECT_EQ(view.messages.back().message, WM_SWITCHCONTENT);
    EXPECT_EQ(view.messages.back().lParam, 0);

    view.packets.clear();
    EXPECT_EQ(list->DeleteContent(L"nothing.pdf", TRUE), 0);
    EXPECT_TRUE(view.packets.empty());
}

TEST_F(ContentsList, DeletingTheLastRowsNeverShowsAGoingRow)
{
    const std::wstring a = SaveImage("a.png", {100, 100}, Qt::red);
    const std::wstring b = SaveImage("b.png", {100, 100}, Qt::blue);
    list->AddContent(&view, L"doc.pdf", L"Page 001", a.c_str(), FALSE);
    AddWhiteboardPages(1, 1);
    list->AddContent(&view, L"doc.pdf", L"Page 002", b.c_str(), FALSE);
    // Select the last document row, then delete the document: the whiteboard page is shown.
    int last = -1;
    for (int row = 0; row < list->GetItemCount(); ++row) {
        if (list->GetItem(row)->key == b)
            last = row;
    }
    ASSERT_GE(last, 0);
    list->SelectItem(last, FALSE);
    ASSERT_EQ(list->DeleteContent(L"doc.pdf", FALSE), 1);
    ASSERT_EQ(list->GetItemCount(), 1);
    ASSERT_NE(list->GetCurrentItem(), nullptr);
    EXPECT_EQ(list->GetCurrentItem()->contentName, L"Whiteboard");
}

TEST_F(ContentsList, EntriesThumbnailsAndPageNumbers)
{
    AddWhiteboardPages(1, 2);
    const std::wstring shot = SaveImage("shot.png", {640, 480}, Qt::darkCyan);
    list->AddContent(&view, L"Screen Capture", L"Page 007", shot.c_str(), FALSE);
    EXPECT_EQ(list->GetScreenCaptureCount(), 7);
    EXPECT_EQ(list->NextWhiteboardPageNo(), 3);
    EXPECT_EQ(list->LastWhiteboardPageNo(), 2);

    list->SelectItem(1, FALSE);
    std::vector<std::wstring> entries;
    int count = 0;
    int current = -1;
    list->GetContentEntries(entries, count, current);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(current, 1);
    EXPECT_EQ(entries[0], L"Whiteboard - Page 001 [1/3]");  // rows sorted by group, then text
    EXPECT_EQ(entries[1], L"Whiteboard - Page 002 [2/3]");
    EXPECT_EQ(entries[2], L"Screen Capture - Page 007 [3/3]");

    EXPECT_EQ(list->GetViewMode(), 1);
    list->ShowThumbnails(1);
    EXPECT_EQ(list->GetViewMode(), 0);
    list->ShowThumbnails(2);
    EXPECT_EQ(list->GetViewMode(), 0);
    list->ShowThumbnails(-1);
    EXPECT_EQ(list->GetViewMode(), 1);
    list->ShowThumbnails(0);
    EXPECT_EQ(list->GetViewMode(), 1);
    EXPECT_FALSE(list->KindIcon(KIND_WHITEBOARD).isNull());
    EXPECT_EQ(list->Tile(0).size(), QSize(73, 73));

    EXPECT_EQ(list->FindContentByFile(L"/somewhere/shot.png"), 0);
    EXPECT_EQ(list->FindContentByFile(L"/x/Page 007"), 1);
    EXPECT_EQ(list->FindContentByFile(L"C:\\x\\Whiteboard"), 1);
}

// A FIFO planted at a picture's name (a capture, a downloaded page) is no picture, at
// once: it gives no row (AddContent says 0) and its page is the blank page of the page
// colour. A read that waited there for a writer would hold the board for ever
// (PlantedFifo lets it go on past a bound, and the test fails).
TEST_F(ContentsList, AFifoAtAPicturesNameGivesNoRowAndABlankPageAtOnce)
{
    AddWhiteboardPages(1, 1);
    PlantedFifo fifo(dir.filePath(QStringLiteral("planted.png")).toStdString());
    ASSERT_TRUE(fifo.Planted());
    const QString name = QString::fromStdString(fifo.Path().string());
    const int added = list->AddContent(&view, L"Screen Capture", L"Page 003", name.toStdWString().c_str(), FALSE);
    const QImage page = ImagePagePicture(name, QSize(40, 30), RGB(255, 255, 0));
    EXPECT_FALSE(fifo.Waited()) << "a picture was waited for at a FIFO";
    EXPECT_EQ(added, 0);
    EXPECT_EQ(list->GetItemCount(), 1);
    ASSERT_EQ(page.size(), QSize(40, 30));
    EXPECT_EQ(page.pixel(20, 15), QColor(Qt::yellow).rgb());
}

TEST_F(ContentsList, PageTitleShowsOnDocumentRowsOnly)
{
    GetBoardSettings().pageTitle = L"Exam";
    const std::wstring p = SaveImage("p.png", {50, 50}, Qt::gray);
    list->AddContent(&view, L"exam.pdf", L"Page 001", p.c_str(), FALSE);
    AddWhiteboardPages(1, 1);
    QStringList texts;
    for (int row = 0; row < list->GetItemCount(); ++row)
        texts << list->ListCtrl().GetItemText(row, 0);
    EXPECT_TRUE(texts.contains("Exam 01")) << texts.join(",").toStdString();
    EXPECT_TRUE(texts.contains("Page 001")) << texts.join(",").toStdString();
}

TEST_F(ContentsList, DeletePageCommandAsksFirst)
{
    AddWhiteboardPages(1, 3);
    int asked = 0;
    int answer = IDNO;
    platform::ScopedModalAnswerer answerer([&](platform::ModalRequest& request) {
        ++asked;
        EXPECT_EQ(request.kind, platform::ModalRequest::Kind::MessageBox);
        EXPECT_NE(request.text.find(L"Page 002"), std::wstring::npos);
        return answer;
    });
    list->ConfirmDeleteItem(1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(list->GetItemCount(), 3);
    answer = IDYES;
    list->ConfirmDeleteItem(1);
    EXPECT_EQ(list->GetItemCount(), 2);
    list->ConfirmDeleteItem(7);  // out of range: nothing asked
    EXPECT_EQ(asked, 2);
}

}  // namespace

namespace {

TEST_F(ContentsList, DeletionTellsTheRoomByContentOrByPage)
{
    RecordingFileServer server;
    view.server = &server;
    AddWhiteboardPages(1, 3);
    ASSERT_EQ(list->DeleteContent(L"Whiteboard_Page 003", TRUE), 1);  // by key: one page
    ASSERT_EQ(list->DeleteContent(L"Whiteboard", FALSE), 1);          // by content
    EXPECT_EQ(server.calls, (std::vector<std::wstring>{L"drop-up Whiteboard_Page 003", L"delete-page Whiteboard_Page 003",
                                                        L"delete Whiteboard"}));
    view.server = nullptr;
}

}  // namespace
