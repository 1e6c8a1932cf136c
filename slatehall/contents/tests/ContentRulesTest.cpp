#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/Format.h"
#include "slatehall/engine/model/ContentItem.h"
#include "slatehall/engine/model/ContentRules.h"

namespace {

TEST(ContentKinds, KindByNameTable)
{
    struct Case {
        const wchar_t* name;
        int kind;
    } const cases[] = {
        {L"lesson.hwp", KIND_HWP},       {L"LESSON.GUL", KIND_HWP},     {L"sheet.xls", KIND_XLS},
        {L"sheet.XLSX", KIND_XLS},       {L"a.doc", KIND_DOC},          {L"a.docx", KIND_DOC},
        {L"a.rtf", KIND_DOC},            {L"db.mdb", KIND_MDB},         {L"talk.pptx", KIND_PPT},
        {L"talk.ppt", KIND_PPT},         {L"paper.pdf", KIND_PDF},      {L"notes.txt", KIND_TXT},
        {L"plan.dwg", KIND_IMAGE},       {L"x.image", KIND_IMAGE},      {L"x.document", KIND_DOCUMENT},
        {L"movie.avi", KIND_UNKNOWN},    {L"Whiteboard", KIND_WHITEBOARD}, {L"whiteboard", KIND_WHITEBOARD},
        {L"webpage", KIND_WEBPAGE},      {L"Image", KIND_IMAGE},        {L"scrcap", KIND_SCRCAP},
        {L"noext", KIND_UNKNOWN},        {L"C:\\my.docs\\paper", KIND_UNKNOWN}, {L"/tmp/a.b/report.PDF", KIND_PDF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContentKindOf(c.name), c.kind) << platform::FormatA("%S", c.name);
}

TEST(ContentKinds, NewRowKindsAndNoteTemplates)
{
    EXPECT_EQ(KindForNewRow(L"Whiteboard"), KIND_WHITEBOARD);
    EXPECT_EQ(KindForNewRow(L"greennote"), KIND_WHITEBOARD);
    EXPECT_EQ(KindForNewRow(L"BRLHNote"), KIND_WHITEBOARD);
    EXPECT_EQ(KindForNewRow(L"Webpage"), KIND_WEBPAGE);
    EXPECT_EQ(KindForNewRow(L"Image"), KIND_IMAGE);
    EXPECT_EQ(KindForNewRow(L"Screen Capture"), KIND_SCRCAP);
    EXPECT_EQ(KindForNewRow(L"exam.pdf"), KIND_PDF);
    EXPECT_TRUE(IsNoteTemplate(L"STANDARDNOTE4"));
    EXPECT_FALSE(IsNoteTemplate(L"StandardNote5"));
    EXPECT_FALSE(IsNoteTemplate(L"Whiteboard"));
    EXPECT_STREQ(ContentKindText(KIND_SCRCAP), L"scrcap");
    EXPECT_STREQ(ContentKindText(99), L"unknown");
}

TEST(ContentRules, PageTextTable)
{
    struct Case {
        const wchar_t* page;
        bool force;
        const wchar_t* title;
        const wchar_t* expected;
    } const cases[] = {
        {L"Page 001", false, L"", L"Page 1"},
        {L"Page 001", false, L"Exam", L"Exam 01"},
        {L"Page 100", false, L"Exam", L"Exam 100"},
        {L"Page 012", false, L"Exam", L"Exam 12"},
        {L"Page 001", true, L"Exam", L"Page 1"},  // whiteboard pages always use the page format
        {L"Cover", false, L"Exam", L"Cover"},
        {L"page 001", false, L"", L"page 001"},  // the prefix is compared exactly
        {L"Page abc", false, L"", L"Page 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageDisplayText(c.page, c.force, c.title, L"Page %d"), c.expected)
            << platform::FormatA("%S", c.page);
}

std::vector<std::unique_ptr<stCONTENT_ITEM>> Items(const wchar_t* content, int pages)
{
    std::vector<std::unique_ptr<stCONTENT_ITEM>> items;
    for (int i = 1; i <= pages; ++i) {
        auto item = std::make_unique<stCONTENT_ITEM>();
        item->contentName = content;
        item->pageName = PageName(i);
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<const stCONTENT_ITEM*> View(const std::vector<std::unique_ptr<stCONTENT_ITEM>>& items)
{
    std::vector<const stCONTENT_ITEM*> out;
    for (const auto& item : items)
        out.push_back(item.get());
    return out;
}

TEST(ContentRules, WhiteboardNumberingUpTo500Pages)
{
    struct Case {
        const wchar_t* content;
        int pages;
        int next;
        int last;
    } const cases[] = {
        {L"Whiteboard", 0, 1, 0},   {L"Whiteboard", 1, 2, 1},     {L"whiteboard", 3, 4, 3},
        {L"Whiteboard", 499, 500, 499}, {L"Whiteboard", 500, -1, 500}, {L"paper.pdf", 7, 1, 0},
    };
    for (const Case& c : cases) {
        const auto items = Items(c.content, c.pages);
        const auto view = View(items);
        EXPECT_EQ(NextWhiteboardPageNo(view), c.next) << c.pages;
        EXPECT_EQ(LastWhiteboardPageNo(view), c.last) << c.pages;
    }
}

TEST(ContentRules, SameRowIgnoresCaseOfContentOnly)
{
    stCONTENT_ITEM item;
    item.contentName = L"Paper.PDF";
    item.pageName = L"Page 001";
    EXPECT_TRUE(IsSameRow(item, L"paper.pdf", L"Page 001"));
    EXPECT_TRUE(IsSameRow(item, L"/data/Paper.pdf", L"Page 001"));
    EXPECT_FALSE(IsSameRow(item, L"paper.pdf", L"page 001"));
    EXPECT_FALSE(IsSameRow(item, L"paper.pdf", L"Page 002"));
}

}  // namespace
