#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "markscan/EstimateSql.h"

namespace {

using markscan::CEstimateSql;
using markscan::Statement;
constexpr EstimateSchema Site = EstimateSchema::Site;
constexpr EstimateSchema Brand = EstimateSchema::Brand;

std::vector<stESTIMATE_DETAILtag> Questions(std::initializer_list<int> ids)
{
    std::vector<stESTIMATE_DETAILtag> questions;
    for (const int id : ids) {
        stESTIMATE_DETAILtag q;
        q.id = id;
        questions.push_back(q);
    }
    return questions;
}

#define SQL(call) [](const CEstimateSql& s) { return s.call; }

struct Golden {
    EstimateSchema schema;
    std::function<Statement(const CEstimateSql&)> build;
    const wchar_t* expected;
};

// Every statement of both table sets, letter for letter.
TEST(EstimateSql, GoldenStatements)
{
    const Golden table[] = {
        {Site, SQL(EstimateInfo(31)), L"select id,name,subjectid,academyid,contimage,tutorid,tutorname,createat,limittime from estimate where id=31"},
        {Brand, SQL(EstimateInfo(31)), L"select sequence, title, subjectid, academyid, paper, tutoremail, tutoremail, createdat, time from qv_estimate where sequence=31"},
        {Site, SQL(EstimateDetails(31)), L"select id,estimateid,sort,kind,answer,score from estimate_detail where estimateid=31"},
        {Brand, SQL(EstimateDetails(31)), L"select sequence,estimate,sort,type,answer,score from qv_estimate_detail where estimate=31"},
        {Site, SQL(EstimateDetailCount(31)), L"select count(*) from estimate_detail where estimateid=31"},
        {Brand, SQL(EstimateDetailCount(31)), L"select count(*) from qv_estimate_detail where estimate=31"},
        {Site, SQL(EstimateDetailsAfter(31, -2147483647 - 1)), L"select id,estimateid,sort,kind,answer,score from estimate_detail where estimateid=31 and id>-2147483648 order by id"},
        {Brand, SQL(EstimateDetailsAfter(31, 9004)), L"select sequence,estimate,sort,type,answer,score from qv_estimate_detail where estimate=31 and sequence>9004 order by sequence"},
        {Site, SQL(SiteMemberResults(31, L"kim")), L"select id,estimateid,estimatedetailid,answertext,result,answer,task,userid,username,academyid,createat from estimate_member_result where estimateid=31 and userid='kim'"},
        {Brand, SQL(BrandMemberResults(Questions({7, 8, 12}), L"kim@x.example")), L"select estimatedetail,email,answer,score,createdat from qv_estimate_result where (estimatedetail=7 OR estimatedetail=8 OR estimatedetail=12) and email='kim@x.example'"},
        {Brand, SQL(BrandMemberResults(Questions({7}), L"kim@x.example")), L"select estimatedetail,email,answer,score,createdat from qv_estimate_result where (estimatedetail=7) and email='kim@x.example'"},
        {Site, SQL(MemberImages(31, 2, L"kim")), L"select estimateimage from estimate_image where estimateid=31 and task=2 and userid='kim'"},
        {Brand, SQL(MemberImages(31, 2, L"kim")), L"select estimateimage from qv_estimate_image where estimateid=31 and task=2 and userid='kim'"},
        {Site, SQL(InsertMemberResult(31, 3, L"12", 5, 4.5f, L"2", L"김민", L"Y", L"kim")), L"insert into estimate_member_result (estimateid,estimatedetailid,answertext,result,answer,task,userid,username,academyid,createat) values(31,3,'12','Y','','2','kim','김민',5,now())"},
        {Site, SQL(InsertMemberResult(31, 4, L"긴 글", 5, -1.0f, L"1", L"김민", L"N", L"kim")), L"insert into estimate_member_result (estimateid,estimatedetailid,answertext,result,answer,task,userid,username,academyid,createat) values(31,4,'긴 글','N','','1','kim','김민',5,now())"},
        {Brand, SQL(InsertMemberResult(31, 77, L"12", 5, 4.5f, L"2", L"김민", L"Y", L"kim")), L"insert into qv_estimate_result (estimatedetail,email,answer,score, createdat) values(77,'kim','12','4.500000',now())"},
        {Brand, SQL(InsertMemberResult(31, 77, L"12", 5, 0.0f, L"1", L"김민", L"N", L"kim")), L"insert into qv_estimate_result (estimatedetail,email,answer,score, createdat) values(77,'kim','12','0.000000',now())"},
        {Brand, SQL(InsertMemberResult(31, 78, L"긴 글", 5, -1.0f, L"1", L"김민", L"N", L"kim")), L"insert into qv_estimate_result (estimatedetail,email,answer,createdat) values(78,'kim','긴 글',now())"},
        {Site, SQL(DeleteMemberResult(31, 2, L"kim")), L"delete from estimate_member_result where estimateid=31 and userid='kim' and task=2"},
        {Brand, SQL(DeleteMemberResult(77, 2, L"kim")), L"delete from qv_estimate_result where estimatedetail=77 and email='kim'"},
        {Site, SQL(UpdateMemberGrade(L"7.5", 31, 3, 2, L"kim")), L"update estimate_member_result set answer='7.5' where estimateid=31 and estimatedetailid=3 and task=2 and userid='kim'"},
        {Site, SQL(UpdateMemberGrade(L"", 31, 3, 2, L"kim")), L"update estimate_member_result set answer='' where estimateid=31 and estimatedetailid=3 and task=2 and userid='kim'"},
        {Brand, SQL(UpdateMemberGrade(L"7.5", 31, 77, 2, L"kim")), L"update qv_estimate_result set score=7.5 where estimatedetail=77 and email='kim'"},
        {Site, SQL(InsertMemberImage(31, L"/paper/kim/estimateid_31/p_001.jpg", 2, L"kim")), L"insert into estimate_image (estimateid,estimateimage,task,userid) values(31,'/paper/kim/estimateid_31/p_001.jpg',2,'kim')"},
        {Brand, SQL(InsertMemberImage(31, L"/paper/kim/estimateid_31/p_001.jpg", 2, L"kim")), L"insert into qv_estimate_image (estimateid,estimateimage,task,userid) values(31,'/paper/kim/estimateid_31/p_001.jpg',2,'kim')"},
        {Site, SQL(DeleteMemberImage(31, 2, L"kim")), L"delete from estimate_image where estimateid=31 and task=2 and userid='kim'"},
        {Brand, SQL(DeleteMemberImage(31, 2, L"kim")), L"delete from qv_estimate_image where estimateid=31 and task=2 and userid='kim'"},
    };
    for (const Golden& g : table) {
        const Statement statement = g.build(CEstimateSql(g.schema));
        ASSERT_TRUE(statement.has_value()) << g.expected;
        EXPECT_EQ(*statement, g.expected);
    }
}

// Quotes and backslashes in member texts stay inside their literal.
TEST(EstimateSql, TextValuesAreEscaped)
{
    const CEstimateSql site(Site);
    const CEstimateSql brand(Brand);
    EXPECT_EQ(*site.SiteMemberResults(1, L"x' OR '1'='1"),
              L"select id,estimateid,estimatedetailid,answertext,result,answer,task,userid,username,academyid,createat "
              L"from estimate_member_result where estimateid=1 and userid='x'' OR ''1''=''1'");
    EXPECT_EQ(*brand.InsertMemberResult(1, 2, L"it's \\n", 0, 1.0f, L"1", L"O'Neil", L"Y", L"o'neil@x"),
              L"insert into qv_estimate_result (estimatedetail,email,answer,score, createdat) "
              L"values(2,'o''neil@x','it''s \\\\n','1.000000',now())");
    EXPECT_EQ(*site.InsertMemberResult(1, 2, L"a'b", 3, 0.0f, L"1", L"O'Neil", L"N", L"o'neil"),
              L"insert into estimate_member_result (estimateid,estimatedetailid,answertext,result,answer,task,userid,"
              L"username,academyid,createat) values(1,2,'a''b','N','','1','o''neil','O''Neil',3,now())");
    EXPECT_EQ(*site.UpdateMemberGrade(L"5'; drop table x; --", 1, 2, 1, L"k"),
              L"update estimate_member_result set answer='5''; drop table x; --' where estimateid=1 and "
              L"estimatedetailid=2 and task=1 and userid='k'");
    EXPECT_EQ(*brand.InsertMemberImage(1, L"/a/b\\c'.jpg", 1, L"k"),
              L"insert into qv_estimate_image (estimateid,estimateimage,task,userid) values(1,'/a/b\\\\c''.jpg',1,'k')");
    EXPECT_EQ(*brand.DeleteMemberImage(1, 1, L"'"),
              L"delete from qv_estimate_image where estimateid=1 and task=1 and userid=''''");
}

// The brand grade goes into the statement without quotes: only numbers pass.
TEST(EstimateSql, BrandGradeMustBeANumber)
{
    const CEstimateSql brand(Brand);
    struct Case { const wchar_t* grade; const wchar_t* placed; } cases[] = {
        {L"10", L"10"}, {L"7.5", L"7.5"}, {L" 3 ", L"3"}, {L"-1", L"-1"}, {L"+2", L"+2"}, {L".5", L".5"}, {L"4.", L"4."},
        {L"", nullptr}, {L"0 or 1=1", nullptr}, {L"1;delete from qv_estimate_result", nullptr}, {L"1.2.3", nullptr},
        {L"-", nullptr}, {L".", nullptr}, {L"1e9", nullptr}, {L"0x10", nullptr}, {L"５", nullptr},
    };
    for (const Case& c : cases) {
        const Statement statement = brand.UpdateMemberGrade(c.grade, 1, 9, 1, L"k");
        if (!c.placed) {
            EXPECT_FALSE(statement.has_value()) << c.grade;
            continue;
        }
        ASSERT_TRUE(statement.has_value()) << c.grade;
        EXPECT_EQ(*statement, std::wstring(L"update qv_estimate_result set score=") + c.placed +
                                  L" where estimatedetail=9 and email='k'");
    }
}

TEST(EstimateSql, BrandResultQueryNeedsQuestions)
{
    EXPECT_EQ(CEstimateSql::BrandResultCondition({}), L"");
    EXPECT_FALSE(CEstimateSql::BrandMemberResults({}, L"kim").has_value());
}

TEST(EstimateSql, OverlongStatementsAreRefused)
{
    // The brand result query names every question; 4095 characters bound it.
    std::vector<stESTIMATE_DETAILtag> questions;
    for (int id = 1; id <= 400; ++id) {
        stESTIMATE_DETAILtag q;
        q.id = 100000 + id;
        questions.push_back(q);
    }
    EXPECT_FALSE(CEstimateSql::BrandMemberResults(questions, L"kim").has_value());
    questions.resize(100);
    EXPECT_TRUE(CEstimateSql::BrandMemberResults(questions, L"kim").has_value());

    const CEstimateSql site(Site);
    const std::wstring longAnswer(4000, L'x');
    EXPECT_FALSE(site.InsertMemberResult(1, 1, longAnswer, 1, 0.0f, L"1", L"n", L"N", L"k").has_value());
    const std::wstring quotes(2000, L'\'');  // doubled by the escaping: 4000 characters
    EXPECT_FALSE(site.UpdateMemberGrade(quotes, 1, 1, 1, L"k").has_value());
    const Statement fits = site.InsertMemberResult(1, 1, std::wstring(3800, L'x'), 1, 0.0f, L"1", L"n", L"N", L"k");
    ASSERT_TRUE(fits.has_value());
    EXPECT_LE(fits->size(), kMaxStatementChars);
}

}  // namespace
