// The desktop board's page data: the data-view registry, page names, finding and adding
// pages, the page buffers and a new page background.
#include <gtest/gtest.h>

#include <QPainter>

#include "DeskTestSupport.h"
#include "glasspane/model/DataContents.h"
#include "glasspane/model/DataContentsItem.h"
#include "glasspane/model/DataView.h"
#include "slatehall/engine/model/ColorKey.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/DrawObjectFactory.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/model/PageStore.h"

namespace {

using namespace glasspane;

// True when every pixel of the buffer is the masking colour.
bool OnlyMasking(const QImage& buffer)
{
    const QRgb key = ToQColor(kMaskingColor).rgb();
    for (int y = 0; y < buffer.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(buffer.constScanLine(y));
        for (int x = 0; x < buffer.width(); ++x) {
            if (line[x] != key)
                return false;
        }
    }
    return true;
}

TEST(DataViewRegistry, FindsByNameAndIdAndRemovesByName)
{
    CDataView* view = FindOrCreateDataView(L"board", L"board", L"title");
    EXPECT_EQ(FindOrCreateDataView(L"board", L"board", L"other title"), view);
    EXPECT_EQ(view->Title(), L"title");
    ASSERT_NE(view->Contents(), nullptr);
    EXPECT_EQ(view->Contents()->Name(), L"board");
    EXPECT_EQ(view->Contents()->Id(), L"board");
    EXPECT_NE(FindOrCreateDataView(L"board", L"BOARD", L"title"), view) << "ids are compared exactly";
    EXPECT_EQ(DataViewCount(), 2u);
    RemoveDataView(L"board");
    EXPECT_EQ(DataViewCount(), 0u) << "every view of that name";
    FindOrCreateDataView(L"board", L"board", L"title");
    EXPECT_EQ(DataViewCount(), 1u);
    DeleteAllDataViews();
    EXPECT_EQ(DataViewCount(), 0u);
}

TEST(DataContents, NamesTheNextWhiteboardPage)
{
    CDataContents pages(L"board", L"board", L"board");
    EXPECT_EQ(pages.NextWhiteboardPageName(), L"Page 001");
    pages.AddItem(L"WHITEBOARD", L"Page 007", L"Whiteboard_Page 007");
    pages.AddItem(L"Whiteboard", L"Page 012", L"Whiteboard_Page 012");
    pages.AddItem(L"Document", L"Page 099", L"Document_Page 099");
    EXPECT_EQ(pages.NextWhiteboardPageName(), L"Page 013") << "kinds compared without case; other kinds do not count";
    pages.AddItem(L"whiteboard", L"Page 500", L"Whiteboard_Page 500");
    EXPECT_EQ(pages.NextWhiteboardPageName(), L"") << "no page after 500";
}

TEST(DataContents, AddItemReturnsThePageWithTheSameValuesInAnyCase)
{
    CDataContents pages(L"board", L"board", L"board");
    CDataContentsItem* page = pages.AddItem(kKindWhiteboard, L"Page 001", L"Whiteboard_Page 001");
    EXPECT_EQ(pages.AddItem(L"WHITEBOARD", L"page 001", L"WHITEBOARD_PAGE 001"), page);
    EXPECT_EQ(pages.Count(), 1u);
    EXPECT_EQ(pages.FindItem(L"whiteboard", L"PAGE 001", L"whiteboard_page 001"), page);
    EXPECT_EQ(pages.FindItem(kKindWhiteboard, L"Page 002", L"Whiteboard_Page 001"), nullptr);
    EXPECT_EQ(page->Owner(), &pages);
    EXPECT_EQ(page->BackgroundColor(), pages.BackgroundColor());
    EXPECT_EQ(page->BaseBuffer(), nullptr) << "buffers come with EnsurePageBuffers";
    EXPECT_FALSE(page->IsRefreshMarked());
}

TEST(DataContentsItem, WhiteboardPagesHaveThreeBuffersOfTheMaskingColour)
{
    CDataContents pages(L"board", L"board", L"board");
    CDataContentsItem* page = pages.AddItem(kKindWhiteboard, L"Page 001", L"Whiteboard_Page 001");
    ASSERT_TRUE(page->EnsurePageBuffers());
    for (const QImage* buffer : {page->BaseBuffer(), page->SavedBuffer(), page->WorkBuffer()}) {
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->size(), QSize(3000, 3000));
        EXPECT_TRUE(OnlyMasking(*buffer));
    }
    QImage* work = page->WorkBuffer();
    EXPECT_TRUE(page->EnsurePageBuffers());
    EXPECT_EQ(page->WorkBuffer(), work) << "existing buffers are kept";

    EXPECT_FALSE(pages.AddItem(L"Document", L"Page 001", L"Whiteboard_Page 001")->EnsurePageBuffers());
    EXPECT_FALSE(pages.AddItem(kKindWhiteboard, L"Page 002", L"Page 002")->EnsurePageBuffers())
        << "a whiteboard key begins with Whiteboard_";
}

TEST(SetPageBackground, WithNothingBakedTheBuffersHoldOnlyTheMaskingColour)
{
    DeskPage page;
    CObjectDrawing* store = page->GetPageDrawing();
    auto obj = CreateDrawObject(DeskRecord(DRAW_FILLED_RECTANGLE, {10, 10, 50, 50}));
    {
        QPainter dc(page->WorkBuffer());
        obj->Draw(dc, &*page);
    }
    page->AddObject(std::move(obj));

    SetPageBackground(*page->Owner(), RGB(10, 20, 30), &*page);
    EXPECT_EQ(page->BackgroundColor(), RGB(10, 20, 30));
    EXPECT_EQ(page->Owner()->BackgroundColor(), RGB(10, 20, 30));
    EXPECT_EQ(DefaultPageBackground(), RGB(10, 20, 30));
    for (const QImage* buffer : {page->BaseBuffer(), page->SavedBuffer(), page->WorkBuffer()}) {
        ASSERT_NE(buffer, nullptr);
        EXPECT_TRUE(OnlyMasking(*buffer)) << "the page stays see-through; its objects are drawn again by the canvas";
    }
    EXPECT_EQ(store->GetCount(), 1u);
    SetPageBackground(*page->Owner(), 0x00FFFFFF, &*page);
}

TEST(SetPageBackground, KeepsTheObjectsBakedIntoTheSavedBuffer)
{
    DeskPage page;
    for (int i = 0; i < 501; ++i) {
        auto stroke = CreateDrawObject(DeskRecord(DRAW_FILLED_RECTANGLE, {5 * i, 10, 5 * i + 4, 14}, kRed, 1, kRed));
        page->AddObject(std::move(stroke));
    }
    ASSERT_TRUE(PixelNear(*page->SavedBuffer(), 1, 11, kRed, 0)) << "the first object is baked";

    SetPageBackground(*page->Owner(), RGB(0, 0, 0), &*page);
    EXPECT_TRUE(PixelNear(*page->SavedBuffer(), 1, 11, kRed, 0)) << "the baked object stays";
    EXPECT_TRUE(PixelNear(*page->WorkBuffer(), 1, 11, kRed, 0)) << "the working buffer starts from the saved one";
    EXPECT_TRUE(IsMasking(*page->WorkBuffer(), 11, 11)) << "the kept objects are left to the canvas's repaint";
    EXPECT_TRUE(IsMasking(*page->BaseBuffer(), 1, 11));
    SetPageBackground(*page->Owner(), 0x00FFFFFF, &*page);
}

TEST(DataContentsItem, ADeletedPageTakesItsDrawingOutOfTheStore)
{
    {
        DeskPage page;
        ASSERT_NE(page->GetPageDrawing(), nullptr);
        EXPECT_EQ(GetPageDrawingCount(), 1u);
        DeleteAllDataViews();
        EXPECT_EQ(GetPageDrawingCount(), 0u);
    }
}

}  // namespace
