// The launch entry: payload decoding, the freshness checks of a request, the host
// allow-list, and whole launch requests run by the Freshet program against the update
// test server with a product stand-in that records its arguments.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <map>
#include <future>
#include <optional>

#include "freshet/Base64.h"
#include "freshet/Freshet.h"
#include "freshet/MoveJournal.h"
#include "freshet/StringTable.h"
#include "freshet/tests/FreshetFixture.h"
#include "freshet/tests/ZipFixture.h"
#include "freshet/tests/UpdatePeers.h"
#include "inkvale/shell/SwitchLine.h"
#include "platform/TextCodec.h"
#include "testing/PollUntil.h"

namespace {

std::wstring Uri(const std::string& payload)
{
    return L"\"lumoraplus://run?" + platform::FromUtf8(Base64Coder::EncodeText(payload)) + L"\"";
}

void Decode(const std::string& payload, CParam& param) { DecodeLaunchUri(CUriParser(Uri(payload)), param); }

std::int64_t NowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void SetWriteTime(const fs::path& file, std::int64_t seconds)
{
    const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

std::string Ms(std::int64_t seconds) { return std::to_string(seconds * 1000 + 123); }

}  // namespace

TEST(LaunchPayload, PairsSetTheirFields)
{
    struct Case {
        std::string payload;
        std::function<std::wstring(const CParam&)> field;
        std::wstring expected;
    } cases[] = {
        {"URL=a=b", [](const CParam& p) { return p.GetRegistURL(); }, L"a"},
        {"FOO=1&BAR=2", [](const CParam& p) { return p.GetOption(); }, L"/FOO:1 /BAR:2"},
        {"ENC=1&PID=%EC%95%88", [](const CParam& p) { return std::wstring(p.GetProductID()); }, L"\uC548"},
        {"PID=%EC%95%88", [](const CParam& p) { return std::wstring(p.GetProductID()); }, L"%EC%95%88"},
        {"ENC=1&ENC=0&PID=%41", [](const CParam& p) { return std::wstring(p.GetProductID()); }, L"%41"},
        {"ENC=1&ALS=a+b%2", [](const CParam& p) { return std::wstring(p.GetAlias()); }, L"a+b%2"},
        {"pid=lower", [](const CParam& p) { return std::wstring(p.GetProductID()); }, L"lower"},
        {"NOVALUE&PID=P", [](const CParam& p) { return std::wstring(p.GetProductID()) + L"|" + p.GetOption(); }, L"P|"},
        {"PID=", [](const CParam& p) { return std::wstring(p.GetProductID()); }, L""},
        {"Foo=x&PID=P", [](const CParam& p) { return p.GetOption(); }, L"/Foo:x"},
        {"LID=18", [](const CParam& p) { return std::to_wstring(p.GetLangID()); }, L"1042"},
        {"QTO=0", [](const CParam& p) { return std::to_wstring(p.GetTimeOut()); }, L"30000"},
        {"QTO=4500", [](const CParam& p) { return std::to_wstring(p.GetTimeOut()); }, L"4500"},
        {"RTP=4", [](const CParam& p) { return std::to_wstring(p.GetRunType()); }, L"4"},
        {"LAT=1700000000999&SAT=5000&EAT=-1",
         [](const CParam& p) {
             return std::to_wstring(p.GetLocalAuthTime()) + L"," + std::to_wstring(p.GetServerAuthTime()) + L"," +
                    std::to_wstring(p.GetExpireAuthTime());
         },
         L"1700000000,5,-1"},
        {"UIP=a \"b c\"&DIP=d", [](const CParam& p) {
             return p.GetUpgradeHosts().at(0) + L"|" + p.GetUpgradeHosts().at(1) + L"|" + p.GetDNSHosts().at(0);
         }, L"a|b c|d"},
        {"VER=1.0.2.9&UDU=http://x/", [](const CParam& p) { return std::wstring(p.GetVersion()) + p.GetUpdateURL(); },
         L"1.0.2.9http://x/"},
    };
    for (const Case& c : cases) {
        CParam param;
        Decode(c.payload, param);
        EXPECT_EQ(c.field(param), c.expected) << c.payload;
    }
}

TEST(LaunchPayload, OnlyTheLowerCaseSchemeWithAQuestionMarkAndAClosingQuoteCarriesOne)
{
    const std::string payload = Base64Coder::EncodeText("PID=P");
    struct Case {
        std::wstring text;
        bool scheme;
        bool decoded;
    } cases[] = {
        {L"\"lumoraplus://x?" + platform::FromUtf8(payload) + L"\"", true, true},
        {L"\"LUMORAPLUS://x?" + platform::FromUtf8(payload) + L"\"", false, false},
        {L"\"lumoraplus://x/" + platform::FromUtf8(payload) + L"\"", true, false},
        {L"lumoraplus://x?" + platform::FromUtf8(payload), true, false},
        {L"lumoraplus:", true, false},
        // The carriage return of a launch file's line ends up inside the payload.
        {L"\"lumoraplus://x?" + platform::FromUtf8(payload) + L"\r\"", true, true},
    };
    for (const Case& c : cases) {
        const CUriParser parser(c.text);
        EXPECT_EQ(parser.HasScheme(), c.scheme) << platform::ToUtf8(c.text);
        CParam param;
        DecodeLaunchUri(parser, param);
        EXPECT_EQ(std::wstring(param.GetProductID()) == L"P", c.decoded) << platform::ToUtf8(c.text);
    }
}

TEST(LaunchPayload, LaunchFileGivesItsFirstLineQuoted)
{
    TestFolder folder;
    TestFolder::Write(folder / "a.varsk", "lumoraplus://run?QUJD\r\nsecond line\n");
    EXPECT_EQ(ReadLaunchFile((folder / "a.varsk").wstring()), L"\"lumoraplus://run?QUJD\r\"");
    TestFolder::Write(folder / "b.varsk", std::string(5000, 'x'));
    EXPECT_EQ(ReadLaunchFile((folder / "b.varsk").wstring()).size(), 4095u + 2);
    EXPECT_EQ(ReadLaunchFile((folder / "missing.varsk").wstring()), L"");
}

TEST(LaunchChecks, TimesOfTheRequestAndTheLaunchFile)
{
    TestFolder folder;
    const fs::path file = folder / "run.varsk";
    TestFolder::Write(file, "x");
    const std::int64_t now = NowSeconds();
    struct Case {
        const char* what;
        std::string payload;
        bool withFile;
        std::int64_t writtenOffset;  // file time - LAT
        bool refused;
    } cases[] = {
        {"no LAT", "SAT=" + Ms(now), false, 0, true},
        {"no SAT", "LAT=" + Ms(now), false, 0, true},
        {"URI start ignores EAT", "LAT=" + Ms(now - 3600) + "&SAT=1000&EAT=1", false, 0, false},
        {"file 61 s before LAT", "LAT=" + Ms(now - 10) + "&SAT=1000&EAT=10", true, -61, true},
        {"file 61 s after LAT", "LAT=" + Ms(now - 100) + "&SAT=1000&EAT=10", true, 61, true},
        {"file 60 s before LAT", "LAT=" + Ms(now - 10) + "&SAT=1000&EAT=10", true, -60, false},
        {"file 60 s after LAT", "LAT=" + Ms(now - 100) + "&SAT=1000&EAT=10", true, 60, false},
        {"used 11 min after LAT with EAT 10", "LAT=" + Ms(now - 660) + "&SAT=1000&EAT=10", true, 0, true},
        {"used 9 min after LAT with EAT 10", "LAT=" + Ms(now - 540) + "&SAT=1000&EAT=10", true, 0, false},
        {"EAT -1 switches the file checks off", "LAT=" + Ms(now - 9000) + "&SAT=1000&EAT=-1", true, 5000, false},
    };
    for (const Case& c : cases) {
        CParam param;
        Decode(c.payload, param);
        if (c.withFile)
            SetWriteTime(file, param.GetLocalAuthTime() + c.writtenOffset);
        EXPECT_EQ(CheckAuthTime(c.withFile ? file.wstring() : L"", param), c.refused) << c.what;
    }
}

TEST(LaunchChecks, HostsMustBeOnTheAllowList)
{
    FreshetInstall install;
    fs::create_directories(install.ProgramDir() / "config");
    TestFolder::Write(install.ProgramDir() / "config" / "yolclient.yol",
                      "[PRODUCT]\nUIP=up.example.com\nDIP=\"dns1.example.com\" dns2.example.com\n");
    TestFolder::Write(install.ProgramDir() / "freshet_hosts.txt", "# first installs\nfirst.example.net  # ours\n");
    const auto allowed = AllowedLaunchHosts();
    EXPECT_EQ(allowed, (std::vector<std::wstring>{L"up.example.com", L"dns1.example.com", L"dns2.example.com",
                                                  L"first.example.net"}));
    struct Case {
        std::string payload;
        bool ok;
    } cases[] = {
        {"UIP=UP.example.com&DIP=dns2.example.com", true},
        {"UIP=first.example.net&DIP=first.example.net", true},
        {"UIP=up.example.com evil.example.org&DIP=dns1.example.com", false},
        {"DIP=10.0.0.1", false},
        {"PID=none", true},
    };
    for (const Case& c : cases) {
        CParam param;
        Decode(c.payload, param);
        EXPECT_EQ(CheckLaunchHosts(param), c.ok) << c.payload;
    }
}

// ---- whole launch requests, run by the program ------------------------------------------

class LaunchRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.Control("company ACME 10.1.2.3 1.0");
        install.InstallProduct();
        TestFolder::Write(install.ProgramDir() / "freshet_hosts.txt", "127.0.0.1\n");
    }

    std::string Payload(const std::string& extra, std::int64_t lat = NowSeconds()) const
    {
        return "LID=18&PID=Prod&PTP=7&CAP=Demo&GRP=Varsk&FNM=product&DIP=127.0.0.1&MSP=" +
               std::to_string(server.LookupPort()) + "&DID=ACME&UID=Kim&ALS=Kim Min&FOO=1&VER=1.0.2.9&LAT=" +
               Ms(lat) + "&SAT=" + Ms(lat) + extra;
    }
    std::string UriArg(const std::string& payload) const
    {
        return "lumoraplus://run?" + Base64Coder::EncodeText(payload);
    }
    std::string Log() const { return TestFolder::Read(install.folder / "freshet.log"); }
    int Connections() { return std::stoi(server.Control("connections")); }
    // The product's switch line as the main program's own parser reads it.
    bool ReadBack(const std::vector<std::string>& args, CClientConfig& s) const
    {
        std::vector<std::wstring> argv = {(install.InstallDir() / "product").wstring()};
        for (const std::string& a : args)
            argv.push_back(platform::FromUtf8(a));
        return ParseCommandLine(s, argv);
    }
    std::vector<std::string> Golden() const
    {
        return {"/LID:1042", "/PID:Prod", "/PTP:7", "/CAP:Demo", "/GRP:Varsk",
                "/MSP:" + std::to_string(server.LookupPort()), "/FSP:7085", "/UID:Kim", "/ALS:Kim Min", "/MAX:2",
                "/SIP:10.1.2.3", "/FOO:1"};
    }

    FreshetInstall install;
    peers::UpdateServer server{install.folder.Path()};
};

TEST_F(LaunchRun, AllowedHostStartsTheProductWithItsSwitchLine)
{
    ASSERT_EQ(RunFreshet({UriArg(Payload("&RTP=2"))}, install.folder / "freshet.log"), 0) << Log();
    const std::vector<std::string> args = install.ProductArgs();
    EXPECT_EQ(args, Golden()) << Log();

    // The main program reads the line back.
    CClientConfig s;
    ASSERT_TRUE(ReadBack(args, s));
    EXPECT_EQ(s.m_wLangId, 1042);
    EXPECT_EQ(s.m_szProductId, L"Prod");
    EXPECT_EQ(s.m_szCaption, L"Demo");
    EXPECT_EQ(s.m_szServerAddr, L"10.1.2.3");
    EXPECT_EQ(s.m_szStorageAddr, L"10.1.2.3");
    EXPECT_EQ(s.m_nStoragePort, 10445);
    EXPECT_EQ(s.m_nServerPort, server.LookupPort());
    EXPECT_EQ(s.m_nFileServerPort, 7085);
    EXPECT_EQ(s.m_szUserId, L"Kim");
    EXPECT_EQ(s.m_szUserName, L"Kim Min");
    EXPECT_TRUE(s.m_bUserIdGiven);
}

TEST_F(LaunchRun, HostOutsideTheAllowListIsRefused)
{
    fs::remove(install.ProgramDir() / "freshet_hosts.txt");
    ASSERT_EQ(RunFreshet({UriArg(Payload("&RTP=2"))}, install.folder / "freshet.log"), 0);
    EXPECT_NE(Log().find("host 127.0.0.1 is not allowed, request refused"), std::string::npos) << Log();
    EXPECT_EQ(Connections(), 0);
    EXPECT_TRUE(install.ProductArgs(300).empty());
}

// The page's own keys go into the product's switch line: no value may end its switch
// and start another, and a switch naming a server the product connects to must name
// an allowed host (the product takes the last one it is given).
TEST_F(LaunchRun, ValuesThatWouldChangeTheProductsServerAreRefused)
{
    struct Case {
        const char* what;
        std::string extra;
    } refused[] = {
        {"a stranger as the product's server", "&SIP=6.6.6.6"},
        {"the same switch in lower case", "&sip=6.6.6.6"},
        {"a stranger as the site's file server", "&XSI=6.6.6.6"},
        {"a server switch after a blank in another option", "&FOO=1 /SSI:6.6.6.6"},
        {"a quote that ends the user id", "&UID=Kim\" /SIP:6.6.6.6 /X:\""},
        {"a quote in another option", "&BAR=x\" /SIP:6.6.6.6"},
        {"a control character", "&ALS=Kim\tMin"},
    };
    for (const Case& c : refused) {
        // Each case starts without the product's arguments: a product one case started
        // fails that case alone.
        fs::remove(install.ArgsFile());
        const int before = Connections();
        ASSERT_EQ(RunFreshet({UriArg(Payload("&RTP=2" + c.extra))}, install.folder / "freshet.log"), 0) << c.what;
        EXPECT_NE(Log().find("request refused"), std::string::npos) << c.what << "\n" << Log();
        EXPECT_EQ(Connections(), before) << c.what;
        EXPECT_TRUE(install.ProductArgs(300).empty()) << c.what;
    }

    // An allowed host passes, like every other option.
    ASSERT_EQ(RunFreshet({UriArg(Payload("&RTP=2&SIP=127.0.0.1&BAZ=two words"))}, install.folder / "freshet.log"), 0);
    std::vector<std::string> golden = Golden();
    for (const char* added : {"/SIP:127.0.0.1", "/BAZ:two", "words"})
        golden.emplace_back(added);
    const std::vector<std::string> args = install.ProductArgs();
    EXPECT_EQ(args, golden) << Log();
    CClientConfig s;
    ASSERT_TRUE(ReadBack(args, s));
    EXPECT_EQ(s.m_szServerAddr, L"127.0.0.1");
}

TEST_F(LaunchRun, RequestsThatRunNothing)
{
    struct Case {
        const char* what;
        std::string payload;
        const char* logged;
    } cases[] = {
        {"run type 4", Payload("&RTP=4"), ""},
        {"no launcher version", "LID=18&PID=Prod&RTP=2&DIP=127.0.0.1&LAT=" + Ms(NowSeconds()) + "&SAT=1000",
         "answered 7 without an answerer: Launcher has been upgraded. Do you want to continue the upgrade?"},
        {"another launcher version", Payload("&RTP=2&VER=1.0.3.0"), "Launcher has been upgraded."},
        {"no server time", "PID=Prod&RTP=2&VER=1.0.2.9&LAT=" + Ms(NowSeconds()), ""},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(RunFreshet({UriArg(c.payload)}, install.folder / "freshet.log"), 0) << c.what;
        EXPECT_NE(Log().find(c.logged), std::string::npos) << c.what << "\n" << Log();
        EXPECT_EQ(Connections(), 0) << c.what;
        EXPECT_FALSE(fs::exists(install.ArgsFile())) << c.what;
    }
}

TEST_F(LaunchRun, LaunchFileIsReadAndChecked)
{
    const fs::path file = install.folder / "launch files" / "start.varsk";
    fs::create_directories(file.parent_path());
    const std::int64_t lat = NowSeconds();
    TestFolder::Write(file, UriArg(Payload("&RTP=2&EAT=10", lat)) + "\r\n");
    ASSERT_EQ(RunFreshet({file.string()}, install.folder / "freshet.log"), 0);
    EXPECT_EQ(install.ProductArgs(), Golden()) << Log();

    // Written long before its request's time: refused.
    fs::remove(install.ArgsFile());
    SetWriteTime(file, lat - 61);
    ASSERT_EQ(RunFreshet({file.string()}, install.folder / "freshet.log"), 0);
    EXPECT_TRUE(install.ProductArgs(300).empty());
}

TEST_F(LaunchRun, LoaderSwitchInLowerCaseReadsTheConfigurationFile)
{
    // A "/Loader" start runs from the installation: the product lies beside the program.
    fs::create_directories(install.ProgramDir() / "config");
    fs::create_directories(install.ProgramDir() / "Varsk");
    fs::copy_file(install.InstallDir() / "product", install.ProgramDir() / "Varsk" / "product");
    TestFolder::Write(install.ProgramDir() / "config" / "yolclient.yol",
                      "[PRODUCT]\nLID=18\nPID=Prod\nPTP=7\nCAP=Demo\nGRP=Varsk\nFNM=product\nDIP=127.0.0.1\nMSP=" +
                          std::to_string(server.LookupPort()) + "\nDID=ACME\nUID=Kim\nALS=Kim Min\nOPT=/FOO:1\nRTP=2\n");
    ASSERT_EQ(RunFreshet({"/loader"}, install.folder / "freshet.log"), 0) << Log();
    EXPECT_EQ(install.ProductArgs(), Golden()) << Log();
}

// The product starts from the locked install folder: only its own regular executable file
// there, never a link (not even to a file of the same folder); a file that does not run
// is a failure, not a start.
TEST_F(LaunchRun, ProductMustBeARegularExecutableInsideTheInstallFolder)
{
    CParam param;
    Decode(Payload("&RTP=2"), param);
    const fs::path product = install.InstallDir() / "product";
    {
        CMoveJournal lock(install.InstallDir().string());
        ASSERT_EQ(lock.TakeLock(0), CMoveJournal::Lock::Held);
        std::string why;
        EXPECT_TRUE(StartLockedProduct(&lock, param, L"test", why)) << why;
        EXPECT_FALSE(install.ProductArgs().empty());
        EXPECT_EQ(install.ProductWhere(), FreshetInstall::Where(install.InstallDir()));
        EXPECT_FALSE(StartLockedProduct(nullptr, param, L"test", why)) << "no start without the lock";
        EXPECT_EQ(why, "the install folder " + install.InstallDir().string() + " is not open");
    }
    {
        // A script runs too: its interpreter reads it through the descriptor it started from.
        fs::remove(install.ArgsFile());
        fs::remove(product);
        TestFolder::Write(product, "#!/bin/sh\nexec " + (FreshetInstall::BinDir() / "freshet_product_standin").string() +
                                       " \"$@\"\n");
        fs::permissions(product, fs::perms(0755));
        CMoveJournal lock(install.InstallDir().string());
        ASSERT_EQ(lock.TakeLock(0), CMoveJournal::Lock::Held);
        std::string why;
        EXPECT_TRUE(StartLockedProduct(&lock, param, L"test", why)) << why;
        EXPECT_FALSE(install.ProductArgs().empty());
    }
    // Each refusal says which file and what is wrong with it.
    const std::string file = product.string() + ": the program product ";
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::string why;
    } refused[] = {
        {"not executable", [&] { fs::permissions(product, fs::perms(0644)); }, file + "is not executable (mode 0644)"},
        {"missing", [] {}, file + "does not open: No such file or directory"},
        {"a link out of the folder", [&] { fs::create_symlink("/bin/true", product); },
         file + "is a link, not the program file itself"},
        {"a link to a program of the folder", [&] {
             fs::copy_file(FreshetInstall::BinDir() / "freshet_product_standin", install.InstallDir() / "real");
             fs::create_symlink("real", product);
         }, file + "is a link, not the program file itself"},
        {"a folder", [&] { fs::create_directory(product); }, file + "is a folder, not a file"},
        {"a file that is no program", [&] {
             TestFolder::Write(product, "no program\n");
             fs::permissions(product, fs::perms(0755));
         }, file + "cannot be started: Exec format error"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        fs::remove_all(install.InstallDir());
        install.InstallProduct();
        fs::remove(install.ArgsFile());
        fs::remove(install.WhereFile());
        if (std::string(c.what) != "not executable")
            fs::remove(product);
        c.plant();
        CMoveJournal lock(install.InstallDir().string());
        ASSERT_EQ(lock.TakeLock(0), CMoveJournal::Lock::Held);
        std::string why;
        EXPECT_FALSE(StartLockedProduct(&lock, param, L"test", why));
        EXPECT_EQ(why, c.why);
        EXPECT_TRUE(install.ProductArgs(300).empty());
    }
}

// ---- a launch while an update is under way, or over an install an update left unfinished ----

// A launch that finds an update of its install under way waits for it and starts the
// product once it has ended; past its bound it tells the person and starts nothing. A
// launch over an install that an update left unfinished and recovery cannot finish tells
// the person why, from the log, and starts nothing.
TEST_F(LaunchRun, AnUpdateUnderWayIsWaitedForAndAnUnfinishedInstallIsToldNotStarted)
{
    const fs::path archive = install.folder / "upgrade" / "update.zip";
    const fs::path unpacked = install.folder / "upgrade" / "update";
    const auto unpack = [&] { WriteLibUpdate(archive); };
    const fs::path stageLog = install.folder / "second-stage.log";
    const auto launch = [&](const std::vector<std::string>& env = {}) {
        return std::async(std::launch::async, [&, env] {
            return RunFreshet({UriArg(Payload("&RTP=2"))}, install.folder / "freshet.log", 120000, env);
        });
    };

    {
        SCOPED_TRACE("an update under way");
        unpack();
        CopyFileRun update(archive, install.InstallDir(), stageLog, {"VARSK_FRESHET_PAUSE_AFTER_STEP=3"});
        ASSERT_TRUE(update.Stopped()) << TestFolder::Read(stageLog);
        auto launched = launch();
        EXPECT_TRUE(PollUntil([&] { return Log().find("is under way; waiting") != std::string::npos; },
                              std::chrono::seconds(60)))
            << Log();
        EXPECT_FALSE(fs::exists(install.ArgsFile())) << "the product started during the update";
        update.Continue();
        EXPECT_EQ(update.Exit(), 0) << TestFolder::Read(stageLog);
        EXPECT_EQ(launched.get(), 0) << Log();
        EXPECT_EQ(install.ProductArgs(), Golden()) << Log();
        EXPECT_EQ(TestFolder::Read(install.InstallDir() / "config" / "Prod.xml"), LibUpdateProductList());
        EXPECT_EQ(TestFolder::Read(install.InstallDir() / "bin" / "lib.so"), "new lib");
    }

    const std::string settings = TestFolder::Read(install.ProgramDir() / "freshet.ini");
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::string told;  // the box and its answer, without a person to answer it
        std::vector<std::string> env = {};
    } cases[] = {
        // A folder this user may not look into (mode 0644 of another user: the journal's
        // open is refused) says so, and nothing of an unfinished update.
        {"an install folder this user cannot search", [] {},
         "answered 1 without an answerer: " + platform::ToUtf8(FreshetString(210)) + "\nthe install folder " +
             install.InstallDir().string() + " cannot be read by this user (Permission denied): whether an update of "
             "it was cut short cannot be told\n" + platform::ToUtf8(FreshetString(228)),
         {"LD_PRELOAD=" + (FreshetInstall::BinDir() / "libfreshet_call_order.so").string(),
          "FRESHET_FAIL_OPEN=/Prod/" + std::string(CMoveJournal::kFileName), "FRESHET_FAIL_OPEN_ERRNO=13"}},
        {"an update under way past the bound", [&] {
             TestFolder::Write(install.ProgramDir() / "freshet.ini", settings + "UpdateWaitMs=200\n");
         }, "answered 1 without an answerer: " + platform::ToUtf8(FreshetString(223)) + "\nan update of " +
                install.InstallDir().string() + " is under way (프로세스 "},
        {"a journal this program would not write", [&] {
             ASSERT_EQ(mkfifo((install.InstallDir() / CMoveJournal::kFileName).c_str(), 0600), 0);
         }, "is not a journal of this program, left alone"},
        // The person is asked whether to update now; without an answer (No) nothing runs.
        {"an update whose old file is gone", [&] {
             // The record of a replaced file whose backup is not there and whose place holds
             // another file: it can neither be kept nor taken back.
             const std::string id = "1.1.1";
             TestFolder::Write(install.InstallDir() / CMoveJournal::kFileName,
                               std::string(CMoveJournal::kHeader) + "\nR 7:product 16:product.old-gone 14:product.temp-0 " +
                                   std::to_string(id.size()) + ":" + id + "\n");
         }, "answered 7 without an answerer: " + platform::ToUtf8(FreshetString(221)) + "\nthe install " +
                install.InstallDir().string() + " is damaged: an update was cut short and its old files cannot all "
                                                "come back (product)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        install.InstallProduct();
        fs::remove(install.ArgsFile());
        fs::remove(install.InstallDir() / CMoveJournal::kFileName);
        std::optional<CopyFileRun> update;
        if (std::string(c.what).find("under way") != std::string::npos) {
            unpack();
            update.emplace(archive, install.InstallDir(), stageLog,
                           std::vector<std::string>{"VARSK_FRESHET_PAUSE_AFTER_STEP=3"});
            ASSERT_TRUE(update->Stopped()) << TestFolder::Read(stageLog);
        }
        c.plant();
        const int connections = Connections();
        EXPECT_EQ(launch(c.env).get(), 0);
        const std::string log = Log();
        EXPECT_NE(log.find("without an answerer: "), std::string::npos) << log;
        EXPECT_NE(log.find(c.told), std::string::npos) << log;
        EXPECT_EQ(Connections(), connections) << "nothing runs, not even the lookup";
        EXPECT_FALSE(fs::exists(install.ArgsFile())) << "the product started over an unfinished install";
        if (update) {
            update->Continue();
            EXPECT_EQ(update->Exit(), 0) << TestFolder::Read(stageLog);
        }
        TestFolder::Write(install.ProgramDir() / "freshet.ini", settings);
    }
}

// A launch waits for an update (A) of its install that stopped itself mid-way. Meanwhile
// the install is given another folder: renamed away and a new install made at its path,
// or, where the install path is a link, the link re-pointed to a new install. An update
// (C) runs there and stops itself mid-way; then A is killed. The launch then holds the
// lock of a folder that is no longer the install: it never takes C's update back and
// never starts the product while C runs; it waits for C and starts the product over the
// updated install.
TEST_F(LaunchRun, ALaunchThatWaitedNeverActsOnTheUpdateOfAFolderPutInItsPlace)
{
    // An update unpacked for one run, in a folder of its own.
    const auto unpack = [&](const std::string& name) {
        const fs::path archive = install.folder / name / "update.zip";
        WriteLibUpdate(archive);
        return archive;
    };
    const fs::path varsk = install.InstallDir().parent_path();
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "the install path is a link, re-pointed" : "the install folder renamed away");
        fs::remove_all(varsk);
        fs::remove(install.ArgsFile());
        fs::remove(install.folder / "freshet.log");
        install.InstallProduct();
        // The folder A updates, and the one put in its place.
        const fs::path first = link ? varsk / "first" : varsk / "away";
        const fs::path second = link ? varsk / "second" : install.InstallDir();
        if (link) {
            fs::rename(install.InstallDir(), first);
            fs::create_directory_symlink(first, install.InstallDir());
        }
        const fs::path a = unpack("a"), c = unpack("c");
        CopyFileRun updateA(a, install.InstallDir(), install.folder / "a.log", {"VARSK_FRESHET_PAUSE_AFTER_STEP=3"});
        ASSERT_TRUE(updateA.Stopped()) << TestFolder::Read(install.folder / "a.log");
        auto launched = std::async(std::launch::async, [&] {
            return RunFreshet({UriArg(Payload("&RTP=2"))}, install.folder / "freshet.log", 120000);
        });
        ASSERT_TRUE(PollUntil([&] { return Log().find("is under way; waiting") != std::string::npos; },
                              std::chrono::seconds(60)))
            << Log();
        if (link) {
            fs::copy(first, second, fs::copy_options::recursive);
            fs::remove(second / CMoveJournal::kFileName);
            fs::remove_all(second / "bin");
            fs::create_directory_symlink(second, varsk / "relink");
            fs::rename(varsk / "relink", install.InstallDir());
        } else {
            fs::rename(install.InstallDir(), first);
            install.InstallProduct();
        }
        // C stops once lib.so is in place, before the lists move.
        CopyFileRun updateC(c, install.InstallDir(), install.folder / "c.log", {"VARSK_FRESHET_PAUSE_AFTER_STEP=6"});
        ASSERT_TRUE(updateC.Stopped()) << TestFolder::Read(install.folder / "c.log");
        const auto duringC = Snapshot(second);
        ASSERT_EQ(duringC.at("bin/lib.so"), "file:new lib");
        updateA.Kill();
        const auto leftByA = Snapshot(first);
        ASSERT_EQ(leftByA.count(CMoveJournal::kFileName), 1u);

        EXPECT_TRUE(PollUntil([&] { return Log().find("was replaced while this start waited") != std::string::npos; },
                              std::chrono::seconds(60)))
            << Log();
        EXPECT_EQ(Snapshot(second), duringC) << "the launch acted while C's update was under way";
        EXPECT_FALSE(fs::exists(install.ArgsFile())) << "the product started during C's update";
        updateC.Continue();
        EXPECT_EQ(updateC.Exit(), 0) << TestFolder::Read(install.folder / "c.log");
        EXPECT_EQ(launched.get(), 0) << Log();
        EXPECT_EQ(install.ProductArgs(), Golden()) << Log();
        EXPECT_EQ(TestFolder::Read(second / "config" / "Prod.xml"), LibUpdateProductList());
        EXPECT_EQ(TestFolder::Read(second / "bin" / "lib.so"), "new lib");
        EXPECT_FALSE(fs::exists(second / CMoveJournal::kFileName));
        EXPECT_EQ(Snapshot(first), leftByA);
        EXPECT_EQ(Log().find("cut short"), std::string::npos) << Log();
    }
}

// A launch that only starts the product holds the install's update lock from its check
// of the install until the product has started: an update that begins meanwhile (here
// during the launch's slow lookup) waits for it, and never moves a file under a starting
// product.
TEST_F(LaunchRun, AnUpdateThatBeginsWhileTheProductStartsWaitsForTheStart)
{
    const fs::path archive = install.folder / "upgrade" / "update.zip";
    WriteLibUpdate(archive);
    server.Rule(620, "delay 1500");
    auto launched = std::async(std::launch::async, [&] {
        return RunFreshet({UriArg(Payload("&RTP=2"))}, install.folder / "freshet.log", 120000);
    });
    ASSERT_TRUE(PollUntil([&] { return Log().find("CMngrSocket::Connect") != std::string::npos; },
                          std::chrono::seconds(60)))
        << Log();
    const fs::path stageLog = install.folder / "second-stage.log";
    CopyFileRun update(archive, install.InstallDir(), stageLog, {});
    EXPECT_TRUE(PollUntil([&] { return TestFolder::Read(stageLog).find("is under way; waiting") != std::string::npos; },
                          std::chrono::seconds(60)))
        << TestFolder::Read(stageLog);
    EXPECT_EQ(launched.get(), 0) << Log();
    EXPECT_EQ(install.ProductArgs(), Golden()) << Log();
    EXPECT_EQ(update.Exit(), 0) << TestFolder::Read(stageLog);
    EXPECT_EQ(TestFolder::Read(install.InstallDir() / "bin" / "lib.so"), "new lib");
}

// A start-only launch holds the lock of the install folder it checked while it looks the
// company server up (held here until the test lets it go). Meanwhile the install is given
// another folder (renamed away and a copy made at its path, or the link re-pointed to a
// copy) and an update (C) of that folder runs and stops itself mid-way. The product that
// starts is the one of the locked folder, with that folder as its working directory:
// never the one of the folder under C's update. Both roads that start only: a launch of
// run type 2 and "/Loader".
TEST_F(LaunchRun, TheProductThatStartsIsTheOneOfTheFolderTheStartLocked)
{
    // The lookup's answer is held for as long as the test needs; the launch waits that long.
    install.LetTheLookupWaitAMinute();
    const fs::path c = install.folder / "c" / "update.zip";
    struct Road {
        const char* what;
        fs::path install;
        std::vector<std::string> args;
    } roads[] = {
        {"a launch of run type 2", install.InstallDir(), {UriArg(Payload("&RTP=2"))}},
        {"/Loader", install.ProgramDir() / "Varsk", {"/Loader"}},
    };
    fs::create_directories(install.ProgramDir() / "config");
    TestFolder::Write(install.ProgramDir() / "config" / "yolclient.yol",
                      "[PRODUCT]\nLID=18\nPID=Prod\nPTP=7\nCAP=Demo\nGRP=Varsk\nFNM=product\nDIP=127.0.0.1\nMSP=" +
                          std::to_string(server.LookupPort()) + "\nDID=ACME\nUID=Kim\nALS=Kim Min\nOPT=/FOO:1\nRTP=2\n");
    for (const Road& road : roads) {
        for (const bool link : {false, true}) {
            SCOPED_TRACE(std::string(road.what) + (link ? ", the link re-pointed" : ", the folder renamed away"));
            server.Clear();
            server.Control("company ACME 10.1.2.3 1.0");
            server.Rule(620, "hold");
            fs::remove(install.ArgsFile());
            fs::remove(install.WhereFile());
            fs::remove(install.folder / "freshet.log");
            fs::remove_all(install.ProgramDir() / "Varsk");
            fs::remove_all(install.InstallDir().parent_path());
            fs::create_directories(road.install.parent_path());
            install.InstallProduct();
            if (road.install != install.InstallDir())
                fs::copy(install.InstallDir(), road.install, fs::copy_options::recursive);
            const MovedInstall placed(road.install, link);
            WriteLibUpdate(c);

            auto launched = std::async(std::launch::async,
                                       [&] { return RunFreshet(road.args, install.folder / "freshet.log", 120000); });
            ASSERT_TRUE(PollUntil([&] { return server.Count(620) == 1; }, std::chrono::seconds(60))) << Log();
            placed.Move();
            CopyFileRun updateC(c, road.install, install.folder / "c.log", {"VARSK_FRESHET_PAUSE_AFTER_STEP=6"});
            ASSERT_TRUE(updateC.Stopped()) << TestFolder::Read(install.folder / "c.log");
            const auto duringC = Snapshot(placed.second);
            ASSERT_EQ(duringC.at("bin/lib.so"), "file:new lib");
            server.Control("release 620");

            EXPECT_EQ(launched.get(), 0) << Log();
            EXPECT_EQ(install.ProductArgs(), Golden()) << Log();
            EXPECT_EQ(install.ProductWhere(), FreshetInstall::Where(placed.first)) << Log();
            EXPECT_EQ(Snapshot(placed.second), duringC) << "the launch acted while C's update was under way";
            updateC.Continue();
            EXPECT_EQ(updateC.Exit(), 0) << TestFolder::Read(install.folder / "c.log");
            EXPECT_EQ(TestFolder::Read(placed.second / "bin" / "lib.so"), "new lib");
            fs::remove_all(placed.first);
            fs::remove_all(placed.second);
            fs::remove(road.install);
        }
    }
}

// A launch whose run has a dialog (run type 0) while an update of the install is under
// way: the dialog opens and waits for it, asking no server anything meanwhile, and the
// run goes on once the update has ended.
TEST_F(LaunchRun, ARunWithADialogWaitsForAnUpdateUnderWay)
{
    const fs::path archive = install.folder / "upgrade" / "update.zip";
    WriteLibUpdate(archive);
    CopyFileRun update(archive, install.InstallDir(), install.folder / "stage.log", {"VARSK_FRESHET_PAUSE_AFTER_STEP=3"});
    ASSERT_TRUE(update.Stopped()) << TestFolder::Read(install.folder / "stage.log");
    auto launched = std::async(std::launch::async, [&] {
        return RunFreshet({UriArg(Payload("&RTP=0"))}, install.folder / "freshet.log", 120000);
    });
    ASSERT_TRUE(PollUntil([&] { return Log().find("is under way; waiting") != std::string::npos; },
                          std::chrono::seconds(60)))
        << Log();
    EXPECT_TRUE(PollUntil([&] { return Log().find("CVarskUpdaterDlg : waits for the update under way") != std::string::npos; },
                          std::chrono::seconds(60)))
        << "no dialog waits\n" << Log();
    EXPECT_EQ(Connections(), 0) << "the run went on during the update";
    update.Continue();
    EXPECT_EQ(update.Exit(), 0) << TestFolder::Read(install.folder / "stage.log");
    EXPECT_EQ(launched.get(), 0) << Log();
    EXPECT_GT(Connections(), 0) << Log();
}

// A start that found the install free takes the gate's lock a moment later; an update
// that takes the lock in between (the start held there by the preloaded library, the
// update stopped mid-way) is waited for beside the window as any update under way: the
// dialog opens and says so, nothing waits on its thread, and the start goes on once the
// update has ended. Both roads: the start-only run and a run with its own dialog.
TEST_F(LaunchRun, AnUpdateThatTakesTheLockRightAfterTheStartsCheckIsWaitedForBesideTheWindow)
{
    const fs::path archive = install.folder / "upgrade" / "update.zip";
    const fs::path calls = install.folder / "calls.log";
    for (const char* runType : {"2", "0"}) {
        SCOPED_TRACE(std::string("run type ") + runType);
        install.InstallProduct();
        fs::remove(install.ArgsFile());
        fs::remove(calls);
        WriteLibUpdate(archive);
        const int connections = Connections();
        const std::vector<std::string> env = {
            "LD_PRELOAD=" + (FreshetInstall::BinDir() / "libfreshet_call_order.so").string(),
            "FRESHET_CALL_LOG=" + calls.string(), "FRESHET_STOP_AT_UNLOCK=" + fs::canonical(install.InstallDir()).string()};
        auto launched = std::async(std::launch::async, [&] {
            return RunFreshet({UriArg(Payload(std::string("&RTP=") + runType))}, install.folder / "freshet.log", 180000,
                              env);
        });
        // The start found no update and stands stopped right after that check.
        pid_t start = 0;
        ASSERT_TRUE(PollUntil(
            [&] { return (start = StoppedAtUnlock(calls)) != 0; },
            std::chrono::seconds(60)))
            << Log();
        CopyFileRun update(archive, install.InstallDir(), install.folder / "stage.log", {"VARSK_FRESHET_PAUSE_AFTER_STEP=3"});
        ASSERT_TRUE(update.Stopped()) << TestFolder::Read(install.folder / "stage.log");
        kill(start, SIGCONT);
        EXPECT_TRUE(PollUntil([&] { return Log().find("CVarskUpdaterDlg : waits for the update under way") != std::string::npos; },
                              std::chrono::seconds(60)))
            << "no dialog waits\n" << Log();
        EXPECT_EQ(Log().find("CMoveJournal : an update of"), std::string::npos) << "the gate waited on its caller's thread\n"
                                                                               << Log();
        EXPECT_FALSE(fs::exists(install.ArgsFile())) << "the product started during the update";
        EXPECT_EQ(Connections(), connections) << "the run went on during the update";
        update.Continue();
        EXPECT_EQ(update.Exit(), 0) << TestFolder::Read(install.folder / "stage.log");
        EXPECT_EQ(launched.get(), 0) << Log();
        EXPECT_EQ(TestFolder::Read(install.InstallDir() / "bin" / "lib.so"), "new lib");
        if (std::string(runType) == "2")
            EXPECT_EQ(install.ProductArgs(), Golden()) << Log();
        else
            EXPECT_GT(Connections(), connections) << Log();
    }
}

// A launch waits for the update it found under way, as a waiting lock does, also when
// another folder is put at the install path meanwhile (the install renamed away and a new
// one made in its place, bit by bit): nothing starts until that update has ended; then the
// launch checks the folder the path names and starts the product there.
TEST_F(LaunchRun, ALaunchWaitsForTheUpdateItFoundWhenAnotherFolderTakesItsPlace)
{
    const fs::path archive = install.folder / "a" / "update.zip";
    WriteLibUpdate(archive);
    CopyFileRun update(archive, install.InstallDir(), install.folder / "a.log", {"VARSK_FRESHET_PAUSE_AFTER_STEP=3"});
    ASSERT_TRUE(update.Stopped()) << TestFolder::Read(install.folder / "a.log");
    auto launched = std::async(std::launch::async, [&] {
        return RunFreshet({UriArg(Payload("&RTP=2"))}, install.folder / "freshet.log", 120000);
    });
    ASSERT_TRUE(PollUntil([&] { return Log().find("is under way; waiting") != std::string::npos; },
                          std::chrono::seconds(60)))
        << Log();
    const fs::path away = install.InstallDir().parent_path() / "away";
    fs::rename(install.InstallDir(), away);
    install.InstallProduct();
    EXPECT_TRUE(install.ProductArgs(1000).empty()) << "a product started while the update the launch found ran";
    update.Kill();
    EXPECT_EQ(launched.get(), 0) << Log();
    EXPECT_NE(Log().find("was replaced while this start waited"), std::string::npos) << Log();
    EXPECT_EQ(install.ProductWhere(), FreshetInstall::Where(install.InstallDir())) << Log();
}
