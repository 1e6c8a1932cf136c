// The library-wide page store.
#include <gtest/gtest.h>

#include "slatehall/engine/model/DrawRect.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/model/PageStore.h"
#include "ModelTestSupport.h"

namespace {

class PageStoreTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        ClearPageDrawings();
        SetObjectDeletedHook(nullptr);
    }
};

TEST_F(PageStoreTest, PagesAreFoundByBoardIdAndPageKeyExactly)
{
    CObjectDrawing* page = FindPageDrawing(L"LUMORAPLUS4_COMMON_WB", L"/tmp/page1.jpg");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetBoardId(), L"LUMORAPLUS4_COMMON_WB");
    EXPECT_EQ(page->GetPageKey(), L"/tmp/page1.jpg");
    EXPECT_EQ(FindPageDrawing(L"LUMORAPLUS4_COMMON_WB", L"/tmp/page1.jpg"), page);
    EXPECT_EQ(GetPageDrawingCount(), 1u);

    // The same page on another board, or with another case, is another page.
    CObjectDrawing* other = FindPageDrawing(L"student01", L"/tmp/page1.jpg");
    EXPECT_NE(other, page);
    EXPECT_NE(FindPageDrawing(L"LUMORAPLUS4_COMMON_WB", L"/tmp/PAGE1.jpg"), page);
    EXPECT_EQ(GetPageDrawingCount(), 3u);

    CObjectDrawing* unnamed = FindPageDrawing(nullptr, nullptr);
    EXPECT_EQ(unnamed->GetBoardId(), L"");
    EXPECT_EQ(FindPageDrawing(L"", L""), unnamed);
}

TEST_F(PageStoreTest, RemovingAPageDeletesItsObjects)
{
    CObjectDrawing* page = FindPageDrawing(L"b", L"k1");
    FindPageDrawing(L"b", L"k2");
    auto* shape = new CDrawRect(Record(DRAW_RECTANGLE, {0, 0, 5, 5}));
    page->AddObject(shape);
    int deleted = 0;
    SetObjectDeletedHook([&](const CDrawObj* obj) { deleted += obj == shape; });

    RemovePageDrawing(L"b", L"missing");
    EXPECT_EQ(GetPageDrawingCount(), 2u);
    RemovePageDrawing(L"b", L"k1");
    EXPECT_EQ(GetPageDrawingCount(), 1u);
    EXPECT_EQ(deleted, 1);
    // Found again, it starts empty.
    EXPECT_EQ(FindPageDrawing(L"b", L"k1")->GetCount(), 0u);

    ClearPageDrawings();
    EXPECT_EQ(GetPageDrawingCount(), 0u);
}

}  // namespace
