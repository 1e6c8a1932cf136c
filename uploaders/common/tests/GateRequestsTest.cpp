#include <gtest/gtest.h>

#include "kits/reelgate/PortreeveEx.h"
#include "platform/TextCodec.h"
#include "testing/HttpServer.h"
#include "uploaders/common/UploadLog.h"
#include "uploaders/common/UploadRequests.h"
#include "uploaders/common/tests/UploadLogText.h"
#include "uploaders/common/tests/UploaderTestFolders.h"

namespace {

class GateRequestsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Running()) << server.Error();
        SetUploadLogWriter(&WriteUploadLog);
        config.userId = L"kim";
        config.userName = L"김선생";
        Portreeve_SetServerInfo(platform::FromUtf8(server.Host()).c_str(), server.Port());
    }
    void TearDown() override { SetUploadLogWriter(nullptr); }

    std::wstring Log() const { return ReadUploadLog(folders.Documents(), "Sendwell", "AA"); }

    UploaderTestFolders folders;
    HttpServer server;
    SendwellConfig config;
};

}  // namespace

TEST_F(GateRequestsTest, ATableUpdateIsPostedAsUtf8AndItsResultLogged)
{
    EXPECT_EQ(RequestVccRenameFolder(config, 0, L"\\kim\\옛 폴더", L"\\kim\\새 폴더"), 1);
    ASSERT_EQ(server.RequestPaths(), std::vector<std::string>{"/UpdateVCTableV3"});
    ASSERT_EQ(server.PostBodies().size(), 1u);
    EXPECT_EQ(server.PostBodies()[0], platform::ToUtf8(BuildVccRenameFolder(config, 0, L"\\kim\\옛 폴더",
                                                                            L"\\kim\\새 폴더")));
    EXPECT_NE(server.RequestLog()[0].find("application/json; charset=utf-8"), std::string::npos);
    const std::wstring log = Log();
    EXPECT_NE(log.find(L"폴더이름변경 요청(VCC) 결과(1) => 원본폴더명 : /kim/옛 폴더\r\n"), std::wstring::npos) << platform::ToUtf8(log);
    EXPECT_NE(log.find(L"폴더이름변경 요청(VCC) 결과(1) => 변경폴더명 : /kim/새 폴더\r\n"), std::wstring::npos);

    EXPECT_EQ(RequestConvert(config, 1, L"\\VIDEO_SHARE_CONTENTS\\kim\\", L"/v/a.avi"), 1);
    EXPECT_EQ(server.RequestPaths().back(), "/ToMP4V3");
}

TEST_F(GateRequestsTest, RefusalsAndRequestsWithoutAFileCountAsZero)
{
    folders.SetGateUrl("PortreeveEx", server.BaseUrl() + "refuse/");
    EXPECT_EQ(RequestVccDeleteFile(config, 2, L"\\VIDEO_ESTMATE_CONTENTS\\kim", L"a.avi"), 0);
    EXPECT_EQ(RequestConvert(config, 0, L"\\kim\\", L"/v/a.avi"), 0);
    EXPECT_EQ(server.RequestPaths(), (std::vector<std::string>{"/refuse/UpdateVCTableV3", "/refuse/ToMP4V3"}));

    EXPECT_EQ(RequestConvert(config, 0, L"\\kim\\", L""), 0);
    EXPECT_EQ(server.RequestPaths().size(), 2u) << "nothing to convert, nothing sent";
    const std::wstring log = Log();
    EXPECT_NE(log.find(L"파일삭제 요청(VCC) 결과(0) => 파일명 : a.avi\r\n"), std::wstring::npos) << platform::ToUtf8(log);
    EXPECT_NE(log.find(L"RequestConvert 오류 => 파일명 : \r\n"), std::wstring::npos);
}

// A request that went out whole without a complete answer is logged as possibly taken,
// and a later call that sends nothing or is refused reports its own outcome.
TEST_F(GateRequestsTest, ARequestWithoutACompleteAnswerIsToldApartAndLogged)
{
    const std::wstring noAnswer = L"UpdateVCTableV3 응답 없음 => 요청은 전달되었으나 서버의 응답을 받지 못함(처리되었을 수 있음)";
    folders.SetGateUrl("PortreeveEx", server.BaseUrl() + "truncated/");
    EXPECT_EQ(RequestVccDeleteFile(config, 0, L"\\kim", L"a.avi"), 0);
    EXPECT_EQ(LastRequestOutcome(), kGateNoAnswer);
    EXPECT_EQ(server.RequestPaths(), std::vector<std::string>{"/truncated/UpdateVCTableV3"});
    std::wstring log = Log();
    EXPECT_NE(log.find(noAnswer + L"\r\n"), std::wstring::npos) << platform::ToUtf8(log);
    EXPECT_NE(log.find(L"파일삭제 요청(VCC) 결과(0) => 파일명 : a.avi\r\n"), std::wstring::npos);

    EXPECT_EQ(RequestConvert(config, 0, L"\\kim\\", L""), 0);
    EXPECT_EQ(LastRequestOutcome(), kGateRefused) << "nothing was sent";
    folders.SetGateUrl("PortreeveEx", server.BaseUrl() + "refuse/");
    EXPECT_EQ(RequestConvert(config, 0, L"\\kim\\", L"/v/a.avi"), 0);
    EXPECT_EQ(LastRequestOutcome(), kGateRefused);
    folders.SetGateUrl("PortreeveEx", server.BaseUrl());
    EXPECT_EQ(RequestConvert(config, 0, L"\\kim\\", L"/v/a.avi"), 1);
    EXPECT_EQ(LastRequestOutcome(), kGateAccepted);
    log = Log();
    EXPECT_EQ(log.find(L"응답 없음"), log.rfind(L"응답 없음")) << "only the cut answer: " << platform::ToUtf8(log);
}
