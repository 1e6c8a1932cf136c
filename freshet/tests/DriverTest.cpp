// The driver program end to end: configuration file, settings file and the update
// test server, as a "/Loader" start sees them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/TestFolder.h"
#include "UpdatePeers.h"

namespace {

struct DriverRun {
    int status;
    std::string out;
};

// With `withLog`, the log lines (Logger's console is standard error) come along.
DriverRun RunDriver(const std::filesystem::path& programDir, const std::string& args, bool withLog = false)
{
    const std::string command = "VARSK_PROGRAM_DIR='" + programDir.string() + "' '" +
                                (peers::MovableProgramFolder() / "freshet_driver").string() + "' " + args +
                                (withLog ? " 2>&1" : " 2>/dev/null");
    DriverRun run{-1, {}};
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            run.out.append(buffer, n);
        run.status = pclose(pipe);
    }
    return run;
}

class Driver : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_folder / "config");
        // Short waits from the settings file: a silent server fails the run quickly.
        peers::WriteFile(m_folder / "freshet.ini", "[Timing]\nReplyWaitMs=400\nRequestDelayMs=1\n");
    }
    void Config(const std::string& extra)
    {
        peers::WriteFile(m_folder / "config" / "yolclient.yol",
                         "[PRODUCT]\nLID=18\nPTP=3\nCAP=Lumora\nPID=LumoraPlus\nFNM=LumoraPlus.exe\n"
                         "DIP=127.0.0.2 127.0.0.1\nUIP=127.0.0.1\nDID=D77\nMSP=" +
                             std::to_string(m_server.LookupPort()) + "\nUPP=" + std::to_string(m_server.UpgradePort()) +
                             "\n" + extra);
    }

    TestFolder m_folder;
    TestFolder m_serverFolder;
    peers::UpdateServer m_server{m_serverFolder.Path()};
};

TEST_F(Driver, LookupGivesTheProductLineWithTheServerAddress)
{
    m_server.Control("company D77 10.20.30.40 1.0.2.9");
    Config("OPT=/ABC:1\n");
    const DriverRun run = RunDriver(m_folder.Path(), "lookup", true);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("SIP=10.20.30.40\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("LINE=/LID:1042 /PID:\"LumoraPlus\" /PTP:3 /CAP:\"Lumora\" /MSP:" +
                           std::to_string(m_server.LookupPort()) + " /FSP:7085 /MAX:2 /SIP:10.20.30.40 /ABC:1 \n"),
              std::string::npos)
        << run.out;
    const std::string port = std::to_string(m_server.LookupPort());
    for (const std::string& line : std::vector<std::string>{"]: SetLangID()=18\n", "]: SetDNSHost()=127.0.0.2 127.0.0.1\n",
                                   "]: CMngrSocket::Connect : ip=127.0.0.2 port=" + port + "\n",
                                   "]: Connect() : 127.0.0.2:" + port + "\n", "]: Connect() : 127.0.0.1:" + port + "\n",
                                   "]: GetCompanyServerInfo SendPacket : 0=10.20.30.40\n",
                                   "]: ThreadCServer kill thread\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line;
    // The request log holds the lookup, one JSON line per request.
    EXPECT_NE(peers::ReadFile(m_server.RequestLog()).find("\"command\": 620"), std::string::npos);
}

TEST_F(Driver, UpgradeSendsTheInstalledListsOfTheLoaderFolder)
{
    peers::WriteFile(m_folder / "config" / "master_3.xml", "<files_info ver=\"1\"/>");
    m_server.Control("patch /pkg/update.zip");
    Config("RTP=0\n");
    DriverRun run = RunDriver(m_folder.Path(), "upgrade");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("PATCH=/pkg/update.zip\n"), std::string::npos) << run.out;
    EXPECT_EQ(m_server.LastBody(2001), "master_3.xml\x01<files_info ver=\"1\"/>\x02");

    m_server.Rule(2003, "silent");
    run = RunDriver(m_folder.Path(), "upgrade");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.out.find("UPGRADE=failed"), std::string::npos) << run.out;
}

TEST_F(Driver, Coders)
{
    EXPECT_EQ(RunDriver(m_folder.Path(), "base64 'PID=Lumora&LID=18'").out, "UElEPUx1bW9yYSZMSUQ9MTg=\n");
    EXPECT_EQ(RunDriver(m_folder.Path(), "urldecode '%EC%95%88+%zz'").out, "\xec\x95\x88+%zz\n");
}

}  // namespace
