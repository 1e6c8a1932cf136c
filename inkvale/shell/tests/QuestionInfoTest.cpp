// The question readers: the main service's question, the site question and the
// categories, from reply tables and from the classroom test server's demo rows; the
// Reelpost answer line and the video address of a question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/QVQuestionInfo.h"
#include "inkvale/shell/QVSiteQuestionInfo.h"
#include "inkvale/shell/QuestionCategoryMngr.h"
#include "net/portreeve/Portreeve.h"
#include "platform/CommandLine.h"
#include "testing/ClassroomServer.h"

namespace {

std::wstring Joined(const std::vector<std::wstring>& fields)
{
    std::wstring record;
    for (std::size_t i = 0; i < fields.size(); ++i)
        record += fields[i] + (i + 1 < fields.size() ? L"\x01" : L"\x02");
    return record;
}

std::wstring QuestionRecord(const std::wstring& type, const std::wstring& title = L"Title")
{
    return Joined({L"12", L"room-1", title, L"text", L"/q/a.png", L"/DocRoot/v.mp4", L"author", L"Author Name",
                   L"20240311", L"math", type});
}

std::wstring SiteRecord(const std::wstring& image)
{
    return Joined({L"301", L"site title", L"site text", image, L"2", L"12", L"21", L"minjun", L"이민준",
                   L"2024-03-11 09:30:00"});
}

}  // namespace

TEST(QuestionReplies, TypesWidthsAndIncompleteRecords)
{
    const struct {
        std::wstring type;
        int contentType;
    } types[] = {{L"t", kQuestionText}, {L"T", kQuestionText}, {L"I", kQuestionImage}, {L"v", kQuestionVideo},
                 {L"text", kQuestionVideo}, {L"", kQuestionVideo}};
    for (const auto& c : types) {
        CQVQuestionInfo question;
        EXPECT_EQ(question.SetInfo(QuestionRecord(c.type)), 1);
        EXPECT_EQ(question.contentType, c.contentType);
    }

    CQVQuestionInfo question;
    ASSERT_EQ(question.SetInfo(QuestionRecord(L"i", std::wstring(5000, L'x'))), 1);
    EXPECT_EQ(question.sequence, 12);
    EXPECT_EQ(question.title.size(), 4095u);  // cut to its field
    EXPECT_EQ(question.createdName, L"Author Name");
    EXPECT_EQ(question.imagePath, L"/q/a.png");

    // A record without the type column is not a question; what it carries is stored.
    CQVQuestionInfo partial;
    const std::wstring tenColumns = Joined({L"7", L"r", L"t", L"x", L"", L"", L"id", L"n", L"d", L"s"});
    EXPECT_EQ(partial.SetInfo(tenColumns), 0);
    EXPECT_EQ(partial.sequence, 7);
    EXPECT_EQ(partial.SetInfo(L""), 0);
}

TEST(QuestionReplies, SiteQuestionImageColumn)
{
    CQVSiteQuestionInfo site;
    ASSERT_EQ(site.SetInfo(SiteRecord(L"\\up\\a.png"), L"/home/ubuntu/tomcat/webapps/velquor"), 1);
    EXPECT_EQ(site.hasImage, 1);
    EXPECT_EQ(site.imagePath, L"/home/ubuntu/tomcat/webapps/velquor/up/a.png");
    EXPECT_EQ(site.academyId, 12);
    EXPECT_EQ(site.categoryId, 21);
    EXPECT_EQ(site.userName, L"이민준");
    EXPECT_EQ(site.createAt, L"2024-03-11 09:30:00");

    ASSERT_EQ(site.SetInfo(SiteRecord(L"/a.png"), L"/root"), 1);  // 6 characters: no image
    EXPECT_EQ(site.hasImage, 0);
    EXPECT_EQ(site.SetInfo(Joined({L"1", L"t", L"x", L"", L"1", L"2", L"3", L"u", L"n"}), L""), 0);
}

TEST(QuestionReplies, CategoriesAndLeaves)
{
    CQuestionCategoryMngr categories;
    const std::wstring reply = Joined({L"20", L"수학", L"1", L"0", L"Q", L"1"}) +
                               Joined({L"21", std::wstring(200, L'n'), L"2", L"20", L"QQQQQQQQQQ", L"1"}) +
                               Joined({L"30", L"과학", L"1", L"0", L"Q"}) + Joined({L"22", L"방정식", L"2", L"20", L"Q", L"2"});
    EXPECT_EQ(categories.SetInfo(reply), 3);
    ASSERT_EQ(categories.Categories().size(), 3u);
    EXPECT_EQ(categories.Categories()[1].name.size(), 127u);
    EXPECT_EQ(categories.Categories()[1].gubun.size(), 7u);
    std::vector<int> leaves;
    for (const auto& leaf : categories.Leaves())
        leaves.push_back(leaf.id);
    EXPECT_EQ(leaves, (std::vector<int>{21, 22}));
}

TEST(QuestionReplies, ReelpostAnswerLine)
{
    CClientConfig config;
    config.m_szUserId = L"u1";
    config.m_szUserName = L"Kim";
    config.m_szStorageAddr = L"10.0.0.5";
    config.m_nQuestionNo = 12;
    config.m_szQuestionRoom = L"R-MATH-2";
    CQVQuestionInfo question;
    question.SetInfo(QuestionRecord(L"t"));
    const auto line = question.GetUploadRecordFileParam(config, L"c:\\r.mp4");
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, L" /UID:\"u1\" /ALS:\"Kim\" /SSI:\"10.0.0.5\" /SSP:10445 /CSI:\"10.0.0.5\" /CSP:10445"
                     L" /RBN:\"ZEPHA\" /MQN:12 /MOI:\"author\" /QTA:\"Author Name\" /MRN:\"R-MATH-2\""
                     L" /MFP:\"c:\\r.mp4\" /MQT:\"Title\" /WSF:5");

    question.title = L"say \"hi\" /CFP:x";
    EXPECT_FALSE(question.GetUploadRecordFileParam(config, L"c:\\r.mp4"));
}

TEST(QuestionReplies, VideoAddress)
{
    const struct {
        std::wstring path, url;
    } cases[] = {
        {L"/DocRoot/a.mp4", L"http://fs:1935/vod/_definst_/a.mp4/playlist.m3u8"},
        {L"/docroot/a.mp4", L"http://fs:1935/vod/_definst_/docroot/a.mp4/playlist.m3u8"},
        {L"/DOCROOT/x/DocRoot/a.mp4", L"http://fs:1935/vod/_definst_/DOCROOT/x/a.mp4/playlist.m3u8"},
        {L"/v/a.mp4", L"http://fs:1935/vod/_definst_/v/a.mp4/playlist.m3u8"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuestionVideoUrl(L"fs", c.path), c.url);
}

class QuestionServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.Clear();
        Portreeve_SetServerInfo(L"127.0.0.1", static_cast<int>(server.Port()), L"PRODUCT");
        Portreeve_SetSiteServerInfo(L"127.0.0.1", static_cast<int>(server.Port()), L"VELQUOR");
    }
    ClassroomServer& server = ClassroomServer::Shared();
};

TEST_F(QuestionServer, LoadsTheDemoRows)
{
    CQVQuestionInfo question;
    ASSERT_TRUE(question.LoadQuestion(5001));
    EXPECT_EQ(question.title, L"이차방정식 풀이");
    EXPECT_EQ(question.createdId, L"minjun@hanbit.example");
    EXPECT_FALSE(question.LoadQuestion(999999));  // no row

    CQVSiteQuestionInfo site;
    ASSERT_TRUE(site.LoadSiteQuestion(L"demo-academy", 301));
    EXPECT_EQ(site.title, L"삼각형의 넓이");
    EXPECT_EQ(site.hasImage, 1);
    EXPECT_EQ(site.imagePath, L"/site/q301.png");  // an unknown site key has no web root

    server.FailNth("622", 1);
    EXPECT_FALSE(site.LoadSiteQuestion(L"demo-academy", 302));
    EXPECT_EQ(site.id, 301);  // a gate failure keeps the fields
}

TEST_F(QuestionServer, CategoriesAreLoadedOnce)
{
    CQuestionCategoryMngr categories;
    ASSERT_TRUE(categories.LoadCategories(L"demo-academy"));
    ASSERT_TRUE(categories.LoadCategories(L"demo-academy"));
    EXPECT_EQ(server.Control("count 622"), "1");
    EXPECT_EQ(categories.Categories().size(), 5u);
    EXPECT_EQ(categories.Leaves().size(), 3u);
}
