#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "markscan/EstimateReply.h"

namespace {

using namespace markscan;
using Records = std::vector<ReplyRecord>;

TEST(EstimateReply, SplitsRecordsKeepingEmptyFields)
{
    struct Case { std::wstring reply; Records expected; } cases[] = {
        {L"a\x01" L"b\x02" L"c\x01\x02", Records{{L"a", L"b"}, {L"c", L""}}},
        {L"\x01\x01\x02", Records{{L"", L"", L""}}},
        {L"\x02\x02" L"a\x02\x02", Records{{L"a"}}},
        {L"a\x01" L"b", Records{{L"a", L"b"}}},
        {L"", Records{}},
        {L"\x02", Records{}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitReply(c.reply), c.expected);
}

TEST(EstimateReply, ReadsNumbers)
{
    struct IntCase { const wchar_t* text; int value; } ints[] = {
        {L"12", 12}, {L" 7x", 7}, {L"-3", -3}, {L"+4", 4}, {L"", 0}, {L"abc", 0}, {L"1.9", 1},
        {L"99999999999", INT_MAX}, {L"-99999999999", INT_MIN},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(ReadInt(c.text), c.value) << c.text;
    struct RealCase { const wchar_t* text; float value; } reals[] = {
        {L"4.5", 4.5f}, {L"3", 3.0f}, {L"10.000000", 10.0f}, {L" 2.25pts", 2.25f}, {L"-1", -1.0f}, {L"+.5", 0.5f},
        {L"", 0.0f}, {L"x", 0.0f}, {L"(null)", 0.0f}, {L"５", 0.0f},
    };
    for (const RealCase& c : reals)
        EXPECT_FLOAT_EQ(ReadReal(c.text), c.value) << c.text;
}

TEST(EstimateReply, KindTextsOfEachSchema)
{
    struct Case { EstimateSchema schema; const wchar_t* text; std::optional<int> kind; } cases[] = {
        {EstimateSchema::Site, L"N", ESTIMATE_KIND_CHOICE},
        {EstimateSchema::Site, L"S", ESTIMATE_KIND_SHORT},
        {EstimateSchema::Site, L"D", ESTIMATE_KIND_ESSAY},
        {EstimateSchema::Brand, L"객관식", ESTIMATE_KIND_CHOICE},
        {EstimateSchema::Brand, L"주관식 단답형", ESTIMATE_KIND_SHORT},
        {EstimateSchema::Brand, L"주관식 서술형", ESTIMATE_KIND_ESSAY},
        {EstimateSchema::Site, L"n", std::nullopt},
        {EstimateSchema::Site, L"객관식", std::nullopt},
        {EstimateSchema::Brand, L"N", std::nullopt},
        {EstimateSchema::Brand, L"주관식", std::nullopt},
        {EstimateSchema::Site, L"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EstimateKindFromText(c.schema, c.text), c.kind) << c.text;
}

TEST(EstimateReply, EstimateInfoTakesTheWebRootAndForwardSlashes)
{
    stESTIMATE_INFOtag info;
    ReadEstimateInfo({L"31", L"중간고사", L"4", L"5", L"\\exam\\31\\paper.pdf", L"t01", L"김선영", L"2026-03-02 09:00:00",
                      L"40"},
                     L"/lumora", info);
    EXPECT_EQ(info.id, 31);
    EXPECT_EQ(info.title, L"중간고사");
    EXPECT_EQ(info.subjectId, 4);
    EXPECT_EQ(info.academyId, 5);
    EXPECT_EQ(info.paperPath, L"/lumora/exam/31/paper.pdf");
    EXPECT_EQ(info.tutorId, L"t01");
    EXPECT_EQ(info.tutorName, L"김선영");
    EXPECT_EQ(info.createdAt, L"2026-03-02 09:00:00");
    EXPECT_EQ(info.limitTime, 40);

    // A later record overwrites the fields it carries.
    ReadEstimateInfo({L"32", L"기말고사"}, L"/lumora", info);
    EXPECT_EQ(info.id, 32);
    EXPECT_EQ(info.title, L"기말고사");
    EXPECT_EQ(info.paperPath, L"/lumora/exam/31/paper.pdf");
}

TEST(EstimateReply, QuestionRows)
{
    const auto detail = ReadEstimateDetail(EstimateSchema::Brand, {L"77", L"31", L"2", L"주관식 단답형", L"Paris", L"2.5"});
    ASSERT_TRUE(detail.has_value());
    EXPECT_EQ(detail->id, 77);
    EXPECT_EQ(detail->estimateId, 31);
    EXPECT_EQ(detail->sort, 2);
    EXPECT_EQ(detail->kind, ESTIMATE_KIND_SHORT);
    EXPECT_EQ(detail->answer, L"Paris");
    EXPECT_FLOAT_EQ(detail->score, 2.5f);
    EXPECT_FALSE(ReadEstimateDetail(EstimateSchema::Site, {L"1", L"31", L"1", L"X", L"1", L"5"}).has_value());
    EXPECT_FALSE(ReadEstimateDetail(EstimateSchema::Site, {L"1", L"31", L"1"}).has_value());
}

TEST(EstimateReply, SiteResultRows)
{
    const ReplyRecord row = {L"501", L"31", L"3", L"photosynthesis", L"Y", L"(null)", L"2", L"kim", L"김민", L"5",
                             L"2026-03-02 10:00:00"};
    const stESTIMATE_RESULTtag r = ReadSiteResult(row);
    EXPECT_EQ(r.id, 501);
    EXPECT_EQ(r.estimateId, 31);
    EXPECT_EQ(r.sort, 3);
    EXPECT_EQ(r.answerText, L"photosynthesis");
    EXPECT_EQ(r.wrong, 0);
    EXPECT_EQ(r.grade, L"");
    EXPECT_EQ(r.task, 2);
    EXPECT_EQ(r.userId, L"kim");
    EXPECT_EQ(r.userName, L"김민");
    EXPECT_EQ(r.academyId, 5);
    EXPECT_EQ(r.createdAt, L"2026-03-02 10:00:00");

    struct Case { const wchar_t* result; const wchar_t* grade; int wrong; const wchar_t* loaded; } cases[] = {
        {L"N", L"7", 1, L"7"}, {L"Y", L"", 0, L""}, {L"y", L"(null)", 1, L""}, {L"", L" ", 1, L" "},
    };
    for (const Case& c : cases) {
        ReplyRecord record = row;
        record[4] = c.result;
        record[5] = c.grade;
        const stESTIMATE_RESULTtag parsed = ReadSiteResult(record);
        EXPECT_EQ(parsed.wrong, c.wrong) << c.result;
        EXPECT_EQ(parsed.grade, c.loaded) << c.grade;
    }
}

TEST(EstimateReply, BrandResultRowsAreResolvedAgainstTheQuestions)
{
    std::vector<stESTIMATE_RESULTtag> rows = {
        ReadBrandResult({L"77", L"kim@x.example", L"paris", L"(null)", L"2026-03-02"}),
        ReadBrandResult({L"78", L"kim@x.example", L"3", L"", L"2026-03-02"}),
        ReadBrandResult({L"79", L"kim@x.example", L"긴 글", L"8.5", L"2026-03-02"}),
        ReadBrandResult({L"99", L"kim@x.example", L"?", L"1", L"2026-03-02"}),
    };
    EXPECT_EQ(rows[0].grade, L"0");
    EXPECT_EQ(rows[1].grade, L"0");
    EXPECT_EQ(rows[2].grade, L"8.5");
    EXPECT_EQ(rows[0].userId, L"kim@x.example");
    EXPECT_EQ(rows[0].userName, L"kim@x.example");
    EXPECT_EQ(rows[0].task, 1);
    EXPECT_EQ(rows[0].academyId, 0);

    std::vector<stESTIMATE_DETAILtag> questions(3);
    questions[0] = {77, 31, 1, ESTIMATE_KIND_SHORT, L"Paris", 2, L""};
    questions[1] = {78, 31, 2, ESTIMATE_KIND_CHOICE, L"4", 1, L""};
    questions[2] = {79, 31, 3, ESTIMATE_KIND_ESSAY, L"", 10, L""};
    ResolveResultQuestions(rows, questions);
    EXPECT_EQ(rows[0].sort, 1);
    EXPECT_EQ(rows[0].wrong, 0);  // "paris" against "Paris": case is ignored on load
    EXPECT_EQ(rows[1].sort, 2);
    EXPECT_EQ(rows[1].wrong, 1);
    EXPECT_EQ(rows[2].sort, 3);
    EXPECT_EQ(rows[3].sort, 0);  // its question is not in the list
}

TEST(EstimateReply, CaseIsIgnoredForLatinLettersOnly)
{
    EXPECT_TRUE(EqualsIgnoringCase(L"ABC def", L"abc DEF"));
    EXPECT_FALSE(EqualsIgnoringCase(L"abc", L"abcd"));
    EXPECT_FALSE(EqualsIgnoringCase(L"a[", L"a{"));
    EXPECT_TRUE(EqualsIgnoringCase(L"가", L"가"));
}

}  // namespace
