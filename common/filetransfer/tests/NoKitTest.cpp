// An agent whose kit object cannot be created (no Qt application delivers events here).
#include <gtest/gtest.h>

#include "common/filetransfer/FileTransferAgent.h"

TEST(FileTransferAgentNoKitTest, EveryOperationIsRefused)
{
    CFileTransferAgent agent;
    EXPECT_FALSE(agent.CreateClient());
    EXPECT_EQ(agent.Dispatch(), nullptr);
    EXPECT_EQ(agent.OpenSession(L"127.0.0.1", 21), 1);
    EXPECT_FALSE(agent.IsConnected());
    EXPECT_FALSE(agent.Download(L"\\a.txt", L"/tmp"));
    EXPECT_FALSE(agent.Upload(L"/tmp/a.txt", L"\\"));
    EXPECT_FALSE(agent.CreateFolder(L"\\a"));
    EXPECT_FALSE(agent.DeleteFile(L"\\a.txt"));
    EXPECT_FALSE(agent.DeleteFolder(L"\\a"));
    EXPECT_FALSE(agent.RenameFile(L"\\a", L"\\b"));
    EXPECT_FALSE(agent.RenameFolder(L"\\a", L"\\b"));
    agent.ReleaseClient();
    EXPECT_FALSE(agent.IsBusy());
}
