// The loader service on a private session bus (dbus-daemon with its own configuration,
// started by the test): started by bus activation from the shipped .service file and
// called with QtDBus and gdbus. Its boxes are answered without a person and written to
// standard error, which the bus passes on to its log.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QObject>

#include <cstdio>
#include <functional>

#include "freshet/Freshet.h"
#include "freshet/MoveJournal.h"
#include "freshet/StringTable.h"
#include "freshet/VarskLoader.h"
#include "freshet/tests/FreshetFixture.h"
#include "freshet/tests/UpdatePeers.h"
#include "freshet/tests/ZipFixture.h"
#include "platform/Format.h"
#include "platform/NamedMutex.h"

class SignalCounter : public QObject {
    Q_OBJECT
public:
    int count = 0;
public Q_SLOTS:
    void onSignal() { ++count; }
};

namespace {

// A private dbus-daemon whose service folder holds the loader's .service file.
class PrivateBus {
public:
    explicit PrivateBus(const fs::path& folder) : m_folder(folder)
    {
        fs::create_directories(folder / "services");
        // The shipped service file, pointed at the program as an installation does.
        std::string service = TestFolder::Read(FreshetInstall::BinDir() / "share" / "freshet" / "Freshet.VarskLoader.service");
        const std::size_t exec = service.find("Exec=") + 5;
        service = service.substr(0, exec) + (FreshetInstall::BinDir() / "Freshet").string() +
                  service.substr(service.find(' ', exec));
        TestFolder::Write(folder / "services" / "Freshet.VarskLoader.service", service);
        TestFolder::Write(folder / "bus.conf",
                          "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                          " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig>\n"
                          "  <type>session</type>\n  <listen>unix:path=" + (folder / "bus").string() + "</listen>\n"
                          "  <servicedir>" + (folder / "services").string() + "</servicedir>\n"
                          "  <auth>EXTERNAL</auth>\n  <policy context=\"default\">\n"
                          "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n    <allow eavesdrop=\"true\"/>\n"
                          "    <allow own=\"*\"/>\n    <allow user=\"*\"/>\n  </policy>\n</busconfig>\n");
        m_address = "unix:path=" + (folder / "bus").string();
        setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
        const std::string config = "--config-file=" + (folder / "bus.conf").string();
        const std::string log = (folder / "bus.log").string();
        m_pid = fork();
        if (m_pid == 0) {
            setpgid(0, 0);
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 1);
            dup2(fd, 2);
            execl("/usr/bin/dbus-daemon", "dbus-daemon", config.c_str(), "--nofork", static_cast<char*>(nullptr));
            _exit(127);
        }
        setpgid(m_pid, m_pid);
        for (int i = 0; i < 250 && !fs::exists(folder / "bus"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("loader-test"));
        // The bus gets a second to end by itself, then is killed.
        kill(-m_pid, SIGTERM);
        for (int i = 0; i < 100 && waitpid(m_pid, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kill(-m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    const std::string& Address() const { return m_address; }
    std::string Log() const { return TestFolder::Read(m_folder / "bus.log"); }
    QDBusConnection Connection() const
    {
        return QDBusConnection::connectToBus(QString::fromStdString(m_address), QStringLiteral("loader-test"));
    }

private:
    fs::path m_folder;
    std::string m_address;
    pid_t m_pid = -1;
};

bool WaitFor(const std::function<bool()>& condition, int ms = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        if (condition())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

}  // namespace

class LoaderService : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.Connection().isConnected()) << bus.Log();
        server.Control("company ACME 10.1.2.3 1.0");
    }

    QDBusInterface Loader() const
    {
        return QDBusInterface(QString::fromLatin1(kLoaderService), QString::fromLatin1(kLoaderPath),
                              QString::fromLatin1(kLoaderInterface), bus.Connection());
    }

    // The launch values of the tests' product, set one by one as a page does.
    void SetValues(QDBusInterface& loader, uint runType)
    {
        loader.call(QStringLiteral("SetPrimaryLangID"), QVariant::fromValue<short>(0x12));
        loader.call(QStringLiteral("SetTitle"), QStringLiteral("Demo"));
        loader.call(QStringLiteral("SetGroup"), QStringLiteral("Varsk"));
        loader.call(QStringLiteral("SetProductID"), QStringLiteral("Prod"));
        loader.call(QStringLiteral("SetFileName"), QStringLiteral("product"));
        loader.call(QStringLiteral("SetProductType"), QVariant::fromValue<ushort>(7));
        loader.call(QStringLiteral("SetDNSHost"), QStringLiteral("127.0.0.1"));
        loader.call(QStringLiteral("SetDNSCode"), QStringLiteral("ACME"));
        loader.call(QStringLiteral("SetMSPort"), QVariant::fromValue<ushort>(static_cast<ushort>(server.LookupPort())));
        loader.call(QStringLiteral("SetUpgradeHost"), QStringLiteral("127.0.0.1"));
        loader.call(QStringLiteral("SetUpPort"), QVariant::fromValue<ushort>(static_cast<ushort>(server.UpgradePort())));
        loader.call(QStringLiteral("SetUserID"), QStringLiteral("Kim"));
        loader.call(QStringLiteral("SetAlias"), QStringLiteral("Kim Min"));
        loader.call(QStringLiteral("SetTimeOut"), QVariant::fromValue<uint>(0));
        loader.call(QStringLiteral("SetRunType"), QVariant::fromValue<uint>(runType));
    }

    static int RunEx(QDBusInterface& loader, const QString& option = QStringLiteral("/FOO:1"))
    {
        const QDBusReply<int> reply = loader.call(QStringLiteral("RunEx"), option);
        EXPECT_TRUE(reply.isValid()) << reply.error().message().toStdString();
        return reply.isValid() ? reply.value() : -1;
    }

    // The page asked for Korean (SetPrimaryLangID 0x12): the boxes speak it.
    static std::wstring Korean(UINT id) { return FreshetString(id, 0x0412); }
    static std::string Boxed(UINT id) { return "without an answerer: " + platform::ToUtf8(Korean(id)); }

    FreshetInstall install;
    PrivateBus bus{install.folder / "dbus"};
    peers::UpdateServer server{install.folder.Path()};
};

TEST_F(LoaderService, GetCurVerFiresOnFinalUpdaterAndAnswersGdbus)
{
    QDBusInterface loader = Loader();
    ASSERT_TRUE(loader.isValid()) << loader.lastError().message().toStdString() << bus.Log();
    SignalCounter counter;
    ASSERT_TRUE(bus.Connection().connect(QString::fromLatin1(kLoaderService), QString::fromLatin1(kLoaderPath),
                                         QString::fromLatin1(kLoaderInterface), QStringLiteral("OnFinalUpdater"),
                                         &counter, SLOT(onSignal())));
    const QDBusReply<uint> version = loader.call(QStringLiteral("GetCurVer"));
    ASSERT_TRUE(version.isValid());
    EXPECT_EQ(version.value(), 0x01000209u);
    EXPECT_TRUE(WaitFor([&] { return counter.count == 1; }, 5000));

    // The same call from gdbus, the command-line client of the session bus.
    const std::string command = "gdbus call --session -d Freshet.VarskLoader -o /Freshet/VarskLoader -m "
                                "Freshet.IVarskLoader.GetCurVer 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    ASSERT_TRUE(read);
    EXPECT_STREQ(line, "(uint32 16777737,)\n");
    EXPECT_TRUE(WaitFor([&] { return counter.count == 2; }, 5000));
}

TEST_F(LoaderService, SecondRunWhileADialogIsOpenGives211)
{
    QDBusInterface loader = Loader();
    ASSERT_TRUE(loader.isValid()) << bus.Log();
    SetValues(loader, 0);
    // The lookup answer comes late, so the first run's dialog is surely still open.
    server.Rule(620, "delay 1500");
    server.Control("setup -");
    EXPECT_EQ(RunEx(loader), 0);
    EXPECT_EQ(RunEx(loader), 1);
    // The box comes once the call is answered.
    EXPECT_TRUE(WaitFor([&] { return bus.Log().find(Boxed(211)) != std::string::npos; })) << bus.Log();
    // The first run ends with its failure box; then the object runs again.
    ASSERT_TRUE(WaitFor([&] { return bus.Log().find("OnDestroy") != std::string::npos; })) << bus.Log();
    EXPECT_NE(bus.Log().find(platform::ToUtf8(Korean(210)) + "\n (4)"), std::string::npos) << bus.Log();
    server.Clear();
    server.Control("company ACME 10.1.2.3 1.0");
    EXPECT_EQ(RunEx(loader), 0) << bus.Log();
}

TEST_F(LoaderService, RunningProductGives213AndStartsNothing)
{
    install.InstallProduct();
    QDBusInterface loader = Loader();
    ASSERT_TRUE(loader.isValid()) << bus.Log();
    for (const char* lock : {kMainProgramMutexName, kProductMutexName}) {
        for (const uint runType : {0u, 2u}) {
            SetValues(loader, runType);
            platform::NamedMutex held;
            bool existed = true;
            ASSERT_TRUE(held.Create(lock, existed));
            ASSERT_FALSE(existed);
            const auto before = bus.Log().size();
            EXPECT_EQ(RunEx(loader), 1) << lock;
            const std::string text = platform::ToUtf8(platform::FormatW(Korean(213).c_str(), L"Demo"));
            EXPECT_TRUE(WaitFor([&] { return bus.Log().find(text, before) != std::string::npos; })) << lock << bus.Log();
        }
    }
    EXPECT_EQ(std::stoi(server.Control("connections")), 0);
    EXPECT_FALSE(fs::exists(install.ArgsFile()));
}

// Without a folder for the locks (here a file has its name) the loader cannot see
// whether the product runs: it says so and starts nothing.
TEST_F(LoaderService, NoFolderForTheLocksIsSaidAndStartsNothing)
{
    install.InstallProduct();
    const fs::path blocked = install.folder / "run-taken";
    TestFolder::Write(blocked, "not a folder");
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusInterface dbus(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                        QStringLiteral("org.freedesktop.DBus"), bus.Connection());
    const QDBusReply<void> set = dbus.call(QStringLiteral("UpdateActivationEnvironment"),
                                           QVariant::fromValue(QMap<QString, QString>{
                                               {QStringLiteral("VARSK_RUNTIME_DIR"), QString::fromStdString(blocked)}}));
    ASSERT_TRUE(set.isValid()) << set.error().message().toStdString();
    QDBusInterface loader = Loader();
    ASSERT_TRUE(loader.isValid()) << bus.Log();
    SetValues(loader, 0);
    const auto before = bus.Log().size();
    EXPECT_EQ(RunEx(loader), 1);
    EXPECT_TRUE(WaitFor([&] {
        return bus.Log().find("Whether the program is running cannot be seen, so nothing is started. The folder " +
                                  blocked.string(),
                              before) != std::string::npos;
    })) << bus.Log();
    EXPECT_EQ(std::stoi(server.Control("connections")), 0);
    EXPECT_FALSE(fs::exists(install.ArgsFile()));
}

TEST_F(LoaderService, RunTypesWithoutADialog)
{
    install.InstallProduct();
    QDBusInterface loader = Loader();
    ASSERT_TRUE(loader.isValid()) << bus.Log();

    // Run type 7 runs nothing and answers the proxy query's result.
    SetValues(loader, 7);
    EXPECT_EQ(RunEx(loader), 0);
    EXPECT_EQ(std::stoi(server.Control("connections")), 0);

    // Start only: the product with its switch line.
    SetValues(loader, 2);
    EXPECT_EQ(RunEx(loader), 0);
    EXPECT_EQ(install.ProductArgs(),
              (std::vector<std::string>{"/LID:1042", "/PID:Prod", "/PTP:7", "/CAP:Demo", "/GRP:Varsk",
                                        "/MSP:" + std::to_string(server.LookupPort()), "/FSP:7085", "/UID:Kim",
                                        "/ALS:Kim Min", "/MAX:2", "/SIP:10.1.2.3", "/FOO:1"}));

    // Without the product: string 215 with the file and what is wrong with it, once the
    // call is answered.
    fs::remove(install.InstallDir() / "product");
    EXPECT_EQ(RunEx(loader), 0);
    const std::string missing = Boxed(215) + "\n" + (install.InstallDir() / "product").string() +
                                ": the program product does not open: No such file or directory";
    EXPECT_TRUE(WaitFor([&] { return bus.Log().find(missing) != std::string::npos; })) << bus.Log();

    // With a lookup server that does not answer (a port bound and never listening): the
    // box names it.
    install.InstallProduct();
    fs::remove(install.ArgsFile());
    {
        const peers::SilentPort closed;
        ASSERT_NE(closed.Port(), 0);
        loader.call(QStringLiteral("SetMSPort"), QVariant::fromValue<ushort>(static_cast<ushort>(closed.Port())));
        EXPECT_EQ(RunEx(loader), 0);
        const std::string silent = Boxed(215) + "\nthe classroom lookup server 127.0.0.1:" +
                                   std::to_string(closed.Port()) + " did not answer";
        EXPECT_TRUE(WaitFor([&] { return bus.Log().find(silent) != std::string::npos; })) << bus.Log();
    }
    EXPECT_FALSE(fs::exists(install.ArgsFile()));
}

// The dialog's run (run type 0) that meets no server says which after the code of its
// box (210), as the start-only run says it: the lookup server that did not answer, the
// one that gave no classroom server for the code, the update server that offers no
// installation of a product that is not there.
TEST_F(LoaderService, TheDialogsBoxNamesTheServerItMissed)
{
    const peers::SilentPort closed;
    ASSERT_NE(closed.Port(), 0);
    QDBusInterface loader = Loader();
    ASSERT_TRUE(loader.isValid()) << bus.Log();
    const std::string lookup = "the classroom lookup server 127.0.0.1:";
    const fs::path product = install.InstallDir() / "product";
    struct Case {
        const char* how;
        std::function<void()> set;
        std::string told;
    } cases[] = {
        {"lookup server down",
         [&] { loader.call(QStringLiteral("SetMSPort"), QVariant::fromValue<ushort>(static_cast<ushort>(closed.Port()))); },
         " (2)\n" + lookup + std::to_string(closed.Port()) + " did not answer"},
        {"unknown code", [&] { loader.call(QStringLiteral("SetDNSCode"), QStringLiteral("NOSUCH")); },
         " (1)\n" + lookup + std::to_string(server.LookupPort()) + " gave no classroom server for NOSUCH"},
        {"missing product", [&] { fs::remove(product); },
         " (4)\nthe product is not installed (" + product.string() + " is not there), and the update server 127.0.0.1:" +
             std::to_string(server.UpgradePort()) + " offers no installation of Prod"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        install.InstallProduct();
        SetValues(loader, 0);
        c.set();
        const std::size_t before = bus.Log().size();
        EXPECT_EQ(RunEx(loader), 0);
        const std::string box = Boxed(210) + "\n" + c.told;
        EXPECT_TRUE(WaitFor([&] { return bus.Log().find(box, before) != std::string::npos; })) << bus.Log();
        // The run ends before the next one.
        ASSERT_TRUE(WaitFor([&] { return bus.Log().find("OnDestroy", before) != std::string::npos; })) << bus.Log();
    }
    EXPECT_FALSE(fs::exists(install.ArgsFile()));
}

// The start-only run goes through the same gate as every start, after the call is
// answered: with an update of the install under way it waits for it beside the bus and
// starts the product once it has ended; over a damaged install it starts nothing and
// asks whether to update (no answer here: No).
TEST_F(LoaderService, StartOnlyWaitsForAnUpdateAndStartsNothingOverADamagedInstall)
{
    install.InstallProduct();
    QDBusInterface loader = Loader();
    ASSERT_TRUE(loader.isValid()) << bus.Log();
    const fs::path archive = install.folder / "upgrade" / "update.zip";
    WriteLibUpdate(archive);
    {
        SCOPED_TRACE("an update under way");
        CopyFileRun update(archive, install.InstallDir(), install.folder / "stage.log",
                           {"VARSK_FRESHET_PAUSE_AFTER_STEP=3"});
        ASSERT_TRUE(update.Stopped()) << TestFolder::Read(install.folder / "stage.log");
        SetValues(loader, 2);
        QDBusPendingCall run = loader.asyncCall(QStringLiteral("RunEx"), QStringLiteral("/FOO:1"));
        EXPECT_TRUE(WaitFor([&] { return bus.Log().find("is under way; waiting") != std::string::npos; })) << bus.Log();
        // Answered while the update still stands stopped, well within the caller's time-out.
        EXPECT_TRUE(WaitFor([&] { return run.isFinished(); }, 10000));
        const QDBusPendingReply<int> reply = run;
        EXPECT_TRUE(reply.isValid()) << reply.error().message().toStdString();
        EXPECT_EQ(reply.value(), 0);
        // The service answers other calls meanwhile, and a second start is refused.
        const QDBusReply<uint> version = loader.call(QStringLiteral("GetCurVer"));
        EXPECT_TRUE(version.isValid());
        EXPECT_EQ(RunEx(loader), 1);
        // The box comes once the call is answered.
        EXPECT_TRUE(WaitFor([&] { return bus.Log().find(Boxed(211)) != std::string::npos; })) << bus.Log();
        EXPECT_FALSE(fs::exists(install.ArgsFile())) << "the product started during the update";
        update.Continue();
        EXPECT_EQ(update.Exit(), 0) << TestFolder::Read(install.folder / "stage.log");
        EXPECT_FALSE(install.ProductArgs().empty()) << bus.Log();
        EXPECT_EQ(TestFolder::Read(install.InstallDir() / "bin" / "lib.so"), "new lib");
    }
    {
        SCOPED_TRACE("a damaged install");
        fs::remove(install.ArgsFile());
        const int connections = std::stoi(server.Control("connections"));
        TestFolder::Write(install.InstallDir() / CMoveJournal::kFileName,
                          std::string(CMoveJournal::kHeader) + "\nR 7:product 12:product.gone 12:product.temp 5:1.1.1\n");
        EXPECT_EQ(RunEx(loader), 0) << "the call is answered before the person is asked";
        EXPECT_TRUE(WaitFor([&] { return bus.Log().find("answered 7 " + Boxed(221)) != std::string::npos; })) << bus.Log();
        EXPECT_NE(bus.Log().find("its old files cannot all come back (product)"), std::string::npos) << bus.Log();
        EXPECT_EQ(std::stoi(server.Control("connections")), connections);
        EXPECT_FALSE(fs::exists(install.ArgsFile()));
    }
}

// An update that takes the install's lock right after the start-only call found the
// install free (the service held there by the preloaded library, the update stopped
// mid-way) is waited for beside the bus as any update under way: the service answers
// its callers meanwhile, and the product starts once the update has ended.
TEST_F(LoaderService, AnUpdateThatTakesTheLockRightAfterTheStartsCheckIsWaitedForBesideTheBus)
{
    install.InstallProduct();
    const fs::path calls = install.folder / "calls.log";
    // The service, started by the bus, is started with the preloaded library.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusMessage environment =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
    const QMap<QString, QString> preload = {
        {QStringLiteral("LD_PRELOAD"), QString::fromStdString((FreshetInstall::BinDir() / "libfreshet_call_order.so").string())},
        {QStringLiteral("FRESHET_CALL_LOG"), QString::fromStdString(calls.string())},
        {QStringLiteral("FRESHET_STOP_AT_UNLOCK"), QString::fromStdString(fs::canonical(install.InstallDir()).string())}};
    environment << QVariant::fromValue(preload);
    const QDBusMessage set = bus.Connection().call(environment);
    ASSERT_NE(set.type(), QDBusMessage::ErrorMessage) << set.errorMessage().toStdString();
    QDBusInterface loader = Loader();
    ASSERT_TRUE(loader.isValid()) << bus.Log();
    const fs::path archive = install.folder / "upgrade" / "update.zip";
    WriteLibUpdate(archive);
    SetValues(loader, 2);
    // The call is answered before the gate is tried; the answer may leave the service
    // only once it goes on.
    QDBusPendingCall run = loader.asyncCall(QStringLiteral("RunEx"), QStringLiteral("/FOO:1"));
    // The start found no update and stands stopped right after that check.
    pid_t start = 0;
    ASSERT_TRUE(WaitFor(
        [&] { return (start = StoppedAtUnlock(calls)) != 0; },
        60000))
        << bus.Log();
    CopyFileRun update(archive, install.InstallDir(), install.folder / "stage.log", {"VARSK_FRESHET_PAUSE_AFTER_STEP=3"});
    ASSERT_TRUE(update.Stopped()) << TestFolder::Read(install.folder / "stage.log");
    kill(start, SIGCONT);
    EXPECT_TRUE(WaitFor([&] { return run.isFinished(); }, 10000)) << "the call is not answered";
    const QDBusPendingReply<int> reply = run;
    EXPECT_TRUE(reply.isValid()) << reply.error().message().toStdString();
    EXPECT_EQ(reply.value(), 0);
    EXPECT_TRUE(WaitFor([&] { return bus.Log().find("CVarskUpdaterDlg : waits for the update under way") != std::string::npos; },
                        60000))
        << bus.Log();
    loader.setTimeout(10000);
    const QDBusReply<uint> version = loader.call(QStringLiteral("GetCurVer"));
    EXPECT_TRUE(version.isValid()) << "the service does not answer while the start waits";
    loader.setTimeout(-1);
    EXPECT_EQ(bus.Log().find("CMoveJournal : an update of"), std::string::npos) << "the gate waited on the bus's thread\n"
                                                                                << bus.Log();
    EXPECT_FALSE(fs::exists(install.ArgsFile())) << "the product started during the update";
    update.Continue();
    EXPECT_EQ(update.Exit(), 0) << TestFolder::Read(install.folder / "stage.log");
    EXPECT_FALSE(install.ProductArgs().empty()) << bus.Log();
    EXPECT_EQ(TestFolder::Read(install.InstallDir() / "bin" / "lib.so"), "new lib");
}

// While the start-only call looks the company server up (its answer held here until the
// test lets it go), the install folder it locked is given another folder in its place
// and an update (C) of that one runs and stops itself mid-way. The product that starts
// is the locked folder's, from that folder; C's folder is not touched.
TEST_F(LoaderService, StartOnlyStartsTheProductOfTheFolderItLocked)
{
    // The lookup's answer is held for as long as the test needs; the call waits that long.
    install.LetTheLookupWaitAMinute();
    QDBusInterface loader = Loader();
    ASSERT_TRUE(loader.isValid()) << bus.Log();
    const fs::path c = install.folder / "c" / "update.zip";
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "the link re-pointed" : "the folder renamed away");
        fs::remove_all(install.InstallDir().parent_path());
        fs::remove(install.ArgsFile());
        fs::remove(install.WhereFile());
        install.InstallProduct();
        const MovedInstall placed(install.InstallDir(), link);
        WriteLibUpdate(c);
        server.Clear();
        server.Control("company ACME 10.1.2.3 1.0");
        server.Rule(620, "hold");
        SetValues(loader, 2);
        EXPECT_EQ(RunEx(loader), 0);
        ASSERT_TRUE(WaitFor([&] { return server.Count(620) == 1; }, 60000)) << bus.Log();
        placed.Move();
        CopyFileRun updateC(c, install.InstallDir(), install.folder / "c.log", {"VARSK_FRESHET_PAUSE_AFTER_STEP=6"});
        ASSERT_TRUE(updateC.Stopped()) << TestFolder::Read(install.folder / "c.log");
        const auto duringC = Snapshot(placed.second);
        server.Control("release 620");

        EXPECT_FALSE(install.ProductArgs().empty()) << bus.Log();
        EXPECT_EQ(install.ProductWhere(), FreshetInstall::Where(placed.first)) << bus.Log();
        EXPECT_EQ(Snapshot(placed.second), duringC) << "the start acted while C's update was under way";
        updateC.Continue();
        EXPECT_EQ(updateC.Exit(), 0) << TestFolder::Read(install.folder / "c.log");
        EXPECT_EQ(TestFolder::Read(placed.second / "bin" / "lib.so"), "new lib");
    }
}

// The runs with a dialog (run types 0, 1, 3 and 4) go through the gate too, in their
// dialog, which opens at once: the call is answered within its time-out. Over a damaged
// install an update run tells the person it goes forward (220) and updates; a setup run
// asks (221; no answer here: No) and ends without asking a server anything. With an
// update of the install under way the dialog waits for it: no server is asked anything
// until that update has ended, then the run goes on.
TEST_F(LoaderService, RunsWithADialogGoThroughTheGate)
{
    install.InstallProduct();
    QDBusInterface loader = Loader();
    ASSERT_TRUE(loader.isValid()) << bus.Log();
    const auto count = [&](const std::string& text) {
        const std::string log = bus.Log();
        int n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    };
    const auto connections = [&] { return std::stoi(server.Control("connections")); };
    struct Kind {
        uint runType;
        UINT told;  // over a damaged install
        bool updates;
    } kinds[] = {{0, 220, true}, {1, 221, false}, {3, 221, false}, {4, 220, true}};
    for (const Kind& kind : kinds) {
        SCOPED_TRACE("run type " + std::to_string(kind.runType) + " over a damaged install");
        install.InstallProduct();
        TestFolder::Write(install.InstallDir() / CMoveJournal::kFileName,
                          std::string(CMoveJournal::kHeader) + "\nR 7:product 12:product.gone 12:product.temp 5:1.1.1\n");
        SetValues(loader, kind.runType);
        const int told = count(Boxed(kind.told));
        const int ended = count("OnDestroy");
        const int before = connections();
        EXPECT_EQ(RunEx(loader), 0);
        EXPECT_TRUE(WaitFor([&] { return count("OnDestroy") == ended + 1; })) << bus.Log();
        EXPECT_EQ(count(Boxed(kind.told)), told + 1) << bus.Log();
        if (kind.updates)
            EXPECT_GT(connections(), before) << "the update runs";
        else
            EXPECT_EQ(connections(), before) << "nothing runs";
        fs::remove(install.InstallDir() / CMoveJournal::kFileName);
    }
    const fs::path archive = install.folder / "upgrade" / "update.zip";
    for (const Kind& kind : kinds) {
        SCOPED_TRACE("run type " + std::to_string(kind.runType) + " during an update");
        install.InstallProduct();
        WriteLibUpdate(archive);
        CopyFileRun update(archive, install.InstallDir(), install.folder / "stage.log",
                           {"VARSK_FRESHET_PAUSE_AFTER_STEP=3"});
        ASSERT_TRUE(update.Stopped()) << TestFolder::Read(install.folder / "stage.log");
        SetValues(loader, kind.runType);
        const int waited = count(" : waits for the update under way");
        const int ended = count("OnDestroy");
        const int before = connections();
        QDBusPendingCall run = loader.asyncCall(QStringLiteral("RunEx"), QStringLiteral("/FOO:1"));
        ASSERT_TRUE(WaitFor([&] { return run.isFinished(); }, 10000)) << "the call waited for the update";
        const QDBusPendingReply<int> reply = run;
        EXPECT_TRUE(reply.isValid()) << reply.error().message().toStdString();
        EXPECT_EQ(reply.value(), 0);
        EXPECT_TRUE(WaitFor([&] { return count(" : waits for the update under way") == waited + 1; })) << bus.Log();
        // The service answers meanwhile: its dialog waits beside it.
        loader.setTimeout(10000);
        const QDBusReply<uint> version = loader.call(QStringLiteral("GetCurVer"));
        EXPECT_TRUE(version.isValid()) << "the service does not answer while its dialog waits";
        loader.setTimeout(-1);
        EXPECT_EQ(connections(), before) << "the run went on during the update";
        EXPECT_EQ(count("OnDestroy"), ended) << "the dialog ended during the update";
        update.Continue();
        EXPECT_EQ(update.Exit(), 0) << TestFolder::Read(install.folder / "stage.log");
        EXPECT_TRUE(WaitFor([&] { return count("OnDestroy") == ended + 1; })) << bus.Log();
        EXPECT_GT(connections(), before) << "the run goes on once the update has ended";
    }
}

TEST_F(LoaderService, CallsFromAnotherUserAreRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "another user's call needs root to change user";
    QDBusInterface loader = Loader();
    ASSERT_TRUE(loader.isValid()) << bus.Log();
    // The bus lets any user in (its policy above); the service answers only its own user.
    for (const fs::path& folder : {install.folder.Path(), install.folder / "dbus"})
        fs::permissions(folder, fs::perms(0755));
    const std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/tmp gdbus call "
                                "--session -d Freshet.VarskLoader -o /Freshet/VarskLoader -m "
                                "Freshet.IVarskLoader.GetCurVer 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char line[512];
    while (std::fgets(line, sizeof line, pipe))
        output += line;
    pclose(pipe);
    EXPECT_NE(output.find("AccessDenied"), std::string::npos) << output;
    EXPECT_EQ(output.find("uint32"), std::string::npos) << output;
    EXPECT_NE(bus.Log().find("call from another user refused"), std::string::npos) << bus.Log();
    // The owner's own calls still work.
    const QDBusReply<uint> version = loader.call(QStringLiteral("GetCurVer"));
    EXPECT_TRUE(version.isValid());
}

// The start-only call over an install an update left damaged, whose archive its journal
// records: the install is finished forward beside the bus. While its second stage works
// (here stopped once it has taken the install), the service answers GetCurVer within two
// seconds; once the finish has ended the product starts.
TEST_F(LoaderService, FinishingForwardLeavesTheBusFree)
{
    // The service, started by the bus, passes the pause to the second stage it starts.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusInterface daemon(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                          QStringLiteral("org.freedesktop.DBus"), bus.Connection());
    QMap<QString, QString> environment;
    environment.insert(QStringLiteral("VARSK_FRESHET_PAUSE_AFTER_STEP"), QStringLiteral("1"));
    const QDBusMessage updated =
        daemon.call(QStringLiteral("UpdateActivationEnvironment"), QVariant::fromValue(environment));
    ASSERT_NE(updated.type(), QDBusMessage::ErrorMessage) << updated.errorMessage().toStdString();
    install.InstallProduct();
    const std::vector<ziptest::ZipEntry> entries = {
        {"master_7.xml", FreshetInstall::ListXml("2.0", {{"master_7.xml", "config"}})},
        {"Prod.xml", FreshetInstall::ListXml("5.0", {{"Prod.xml", "config"}, {"app.so", "bin"}})},
        {"app.so", "new app"}};
    const fs::path made = install.folder / "made.zip";
    ziptest::MakeZip(made, entries);
    DamageUnderARecordedArchive(install, made, install.DownloadFolder() / "updatefile.zip",
                                entries);
    ASSERT_FALSE(HasFatalFailure());
    QDBusInterface loader = Loader();
    ASSERT_TRUE(loader.isValid()) << bus.Log();
    SetValues(loader, 2);
    EXPECT_EQ(RunEx(loader), 0);
    pid_t stage = 0;
    ASSERT_TRUE(WaitFor([&] { return (stage = StoppedSecondStage(install.InstallDir())) != 0; }, 60000)) << bus.Log();
    loader.setTimeout(2000);
    const QDBusReply<uint> version = loader.call(QStringLiteral("GetCurVer"));
    EXPECT_TRUE(version.isValid()) << version.error().message().toStdString();
    EXPECT_FALSE(fs::exists(install.ArgsFile())) << "the product started before the install was whole";
    ::kill(stage, SIGCONT);
    EXPECT_FALSE(install.ProductArgs(60000).empty()) << bus.Log();
    EXPECT_EQ(TestFolder::Read(install.InstallDir() / "bin" / "app.so"), "new app");
}

#include "LoaderServiceTest.moc"
