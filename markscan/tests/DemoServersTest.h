#pragma once
// A test against both demo servers: the shared classroom test server, cleared for
// each test, and one FTP server per suite holding the demo papers and pages, with
// the suite's local folders in a private place.
#include <gtest/gtest.h>

#include <memory>

#include "markscan/tests/DemoEstimates.h"
#include "markscan/tests/LocalFolders.h"
#include "testing/ClassroomServer.h"
#include "testing/ShortSessionPauses.h"
#include "testing/FtpServer.h"

class DemoServersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_ftp = std::make_unique<FtpServer>(demo::FtpOptions()); }
    static void TearDownTestSuite() { s_ftp.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_ftp->Running()) << s_ftp->Error();
        server.Clear();
        demo::PutFiles(s_ftp->Root());
    }

    static inline std::unique_ptr<FtpServer> s_ftp;
    ClassroomServer& server = ClassroomServer::Shared();
    LocalFolders folders;
};
