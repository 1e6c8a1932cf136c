// The library's exports against the classroom test server and a real FTP server.
// The library keeps one state per process, so the tests run in this order.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "markscan/Markscan.h"
#include "markscan/tests/DemoEstimates.h"
#include "markscan/tests/DemoServersTest.h"
#include "markscan/tests/LocalFolders.h"
#include "platform/TextCodec.h"

namespace fs = std::filesystem;

namespace {

class MarkscanTest : public DemoServersTest {
protected:
    void SetUp() override
    {
        DemoServersTest::SetUp();
        if (HasFatalFailure())
            return;
        Markscan_SetServerInfo(L"127.0.0.1", static_cast<int>(server.Port()));
    }

    void UseSite()
    {
        Markscan_SetSite(demo::kSiteKey, s_ftp->HostW().c_str(), s_ftp->Port(), demo::kSiteWebRoot);
    }

};

TEST_F(MarkscanTest, BrandTablesUntilTheSiteIsSet)
{
    EXPECT_FALSE(Markscan_GetEstimate(L"kim", L"김", 0, 7, 1, 0));  // the site key is still empty
    EXPECT_EQ(server.Last("622"), "\x01select sequence, title, subjectid, academyid, paper, tutoremail, tutoremail, "
                                  "createdat, time from qv_estimate where sequence=7\x01" "9\x02");
    Markscan_SetSite(L"velquor", s_ftp->HostW().c_str(), s_ftp->Port(), demo::kBrandWebRoot);
    EXPECT_FALSE(Markscan_GetEstimate(L"kim", L"김", 0, 7, 1, 0));
    EXPECT_EQ(server.Last("622").rfind("velquor\x01select sequence, title,", 0), 0u);
    Markscan_SetSite(L"", s_ftp->HostW().c_str(), s_ftp->Port(), demo::kSiteWebRoot);
    EXPECT_FALSE(Markscan_GetEstimate(L"kim", L"김", 0, 7, 1, 0));
    EXPECT_EQ(server.Last("622").rfind("\x01select id,name,", 0), 0u);
}

TEST_F(MarkscanTest, StudentLoadsATestAndItsPaper)
{
    UseSite();
    ASSERT_TRUE(Markscan_GetEstimate(L"hanbit_s01", L"이민준", 5, demo::kSiteEstimate, 3, 0));
    EXPECT_STREQ(Markscan_GetEstimateTitle(), L"1학기 중간 평가 (수학)");
    EXPECT_EQ(Markscan_GetEstimateName(), Markscan_GetEstimateTitle());
    EXPECT_TRUE(Markscan_IsSubmitted(1));
    EXPECT_TRUE(Markscan_IsSubmitted(2));
    EXPECT_FALSE(Markscan_IsSubmitted(3));
    EXPECT_EQ(Markscan_GetEstimateMemberResultTask(2), 1);

    wchar_t buffer[MAX_PATH] = L"";
    ASSERT_TRUE(Markscan_GetContentFilePath(buffer));
    EXPECT_EQ(fs::path(platform::ToUtf8(buffer)), folders.BoardFiles() / "paper.pdf");
    EXPECT_EQ(TestFolder::Read(folders.BoardFiles() / "paper.pdf"), "%PDF-1.4 site paper 31");
}

TEST_F(MarkscanTest, SubmittedPagesOfATask)
{
    UseSite();
    ASSERT_TRUE(Markscan_GetEstimate(L"hanbit_s01", L"이민준", 5, demo::kSiteEstimate, 1, 1));
    ASSERT_EQ(Markscan_GetSubmittedContentFileList(1), 2);
    ASSERT_NE(Markscan_GetSubmittedContentFilePath(1), nullptr);
    EXPECT_EQ(fs::path(platform::ToUtf8(Markscan_GetSubmittedContentFilePath(0))), folders.BoardFiles() / "페이지-001.jpg");
    EXPECT_EQ(fs::path(platform::ToUtf8(Markscan_GetSubmittedContentFilePath(1))), folders.BoardFiles() / "페이지-002.png");
    EXPECT_EQ(TestFolder::Read(folders.BoardFiles() / "페이지-002.png"), "task 1 page 2");
    EXPECT_EQ(Markscan_GetSubmittedContentFilePath(-1), nullptr);
    EXPECT_EQ(Markscan_GetSubmittedContentFilePath(2), nullptr);
    EXPECT_EQ(Markscan_GetSubmittedContentFileList(3), 0);
    EXPECT_EQ(Markscan_GetSubmittedContentFilePath(0), nullptr);
}

TEST_F(MarkscanTest, BadInput)
{
    UseSite();
    // Unknown estimate: the load fails and nothing counts as submitted.
    EXPECT_FALSE(Markscan_GetEstimate(L"hanbit_s01", L"이민준", 5, 999, 1, 0));
    EXPECT_FALSE(Markscan_IsSubmitted(1));
    EXPECT_STREQ(Markscan_GetEstimateTitle(), L"");
    // No member: the test loads without answers.
    EXPECT_TRUE(Markscan_GetEstimate(nullptr, nullptr, 5, demo::kSiteEstimate, 1, 0));
    EXPECT_FALSE(Markscan_IsSubmitted(1));

    // FTP refused: no paper, the buffer stays as it was; no pages.
    ASSERT_TRUE(Markscan_GetEstimate(L"hanbit_s01", L"이민준", 5, demo::kSiteEstimate, 1, 0));
    s_ftp->Stop();
    wchar_t buffer[MAX_PATH] = L"unchanged";
    EXPECT_FALSE(Markscan_GetContentFilePath(buffer));
    EXPECT_STREQ(buffer, L"unchanged");
    EXPECT_FALSE(Markscan_GetContentFilePath(nullptr));
    EXPECT_EQ(Markscan_GetSubmittedContentFileList(1), 0);
    s_ftp = std::make_unique<FtpServer>(demo::FtpOptions());

    // Server down: the load fails, and so does the page query.
    Markscan_SetServerInfo(L"127.0.0.1", 1);
    EXPECT_FALSE(Markscan_GetEstimate(L"hanbit_s01", L"이민준", 5, demo::kSiteEstimate, 1, 0));
    EXPECT_EQ(Markscan_GetSubmittedContentFileList(1), -1);
    Markscan_SetServerInfo(nullptr, 0);
    EXPECT_FALSE(Markscan_GetEstimate(L"hanbit_s01", L"이민준", 5, demo::kSiteEstimate, 1, 0));
}

}  // namespace
