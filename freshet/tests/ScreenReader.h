#pragma once
// What a screen reader reads of the windows on a test's X server: a private session bus
// with the accessibility bus beside it (at-spi-bus-launcher), and the texts and buttons
// of the programs started with Env(), read over that bus as assistive technology reads
// them. A box's text is the name of its label; a button is pressed by a click at its
// place on the screen (XTestInput), as a person presses it.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/TestFolder.h"

class ScreenReader {
public:
    // One thing on the screen: its role ("label", "push button", ...), its name (a
    // label's text, a button's caption) and its place.
    struct Item {
        std::string role;
        std::string name;
        int x = 0, y = 0, width = 0, height = 0;
    };

    explicit ScreenReader(const std::filesystem::path& folder) : m_folder(folder)
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "freshet_tests";
            static char* argv[] = {name, nullptr};
            static QCoreApplication application(argc, argv);
        }
        std::filesystem::create_directories(folder / "run");
        ::chmod((folder / "run").c_str(), 0700);
        TestFolder::Write(folder / "bus.conf",
                          "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                          " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig>\n"
                          "  <type>session</type>\n  <listen>unix:path=" + (folder / "bus").string() + "</listen>\n"
                          "  <auth>EXTERNAL</auth>\n  <policy context=\"default\">\n"
                          "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n    <allow eavesdrop=\"true\"/>\n"
                          "    <allow own=\"*\"/>\n    <allow user=\"*\"/>\n  </policy>\n</busconfig>\n");
        m_address = "unix:path=" + (folder / "bus").string();
        m_bus = Start({"/usr/bin/dbus-daemon", "--config-file=" + (folder / "bus.conf").string(), "--nofork"},
                      folder / "bus.log", {});
        for (int i = 0; i < 250 && !std::filesystem::exists(folder / "bus"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The launcher starts the accessibility bus and its registry in its own group.
        m_launcher = Start({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, folder / "launcher.log",
                           Env());
    }
    ~ScreenReader()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("screen-reader-a11y"));
        QDBusConnection::disconnectFromBus(QStringLiteral("screen-reader-session"));
        for (const pid_t group : {m_launcher, m_bus}) {
            if (group <= 0)
                continue;
            ::kill(-group, SIGTERM);
            for (int i = 0; i < 100 && ::waitpid(group, nullptr, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ::kill(-group, SIGKILL);
            ::waitpid(group, nullptr, 0);
        }
    }
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    // The environment a program needs to be read: this session bus, the runtime folder
    // the launcher keeps the accessibility bus in, and Qt's bridge switched on.
    std::vector<std::pair<std::string, std::string>> Env() const
    {
        return {{"DBUS_SESSION_BUS_ADDRESS", m_address},
                {"XDG_RUNTIME_DIR", (m_folder / "run").string()},
                {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}};
    }

    // Everything every program on the bus shows now, depth first.
    std::vector<Item> Items()
    {
        std::vector<Item> items;
        QDBusConnection a11y = Accessibility();
        if (!a11y.isConnected())
            return items;
        for (const auto& [name, path] : Children(a11y, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"))
            Walk(a11y, name, path, 0, items);
        return items;
    }

    // The first item of `role` whose name holds `text`, once one shows within `timeout`.
    std::optional<Item> WaitFor(const std::string& role, const std::string& text, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            for (const Item& item : Items()) {
                if (item.role == role && item.name.find(text) != std::string::npos)
                    return item;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < deadline);
        return std::nullopt;
    }

private:
    using Ref = std::pair<QString, QString>;  // bus name, object path

    // Starts `args` in a process group of its own with `env` added (and no X display: it
    // serves the bus alone).
    static pid_t Start(const std::vector<std::string>& args, const std::filesystem::path& log,
                       const std::vector<std::pair<std::string, std::string>>& env)
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);
            ::unsetenv("DISPLAY");
            for (const auto& [name, value] : env)
                ::setenv(name.c_str(), value.c_str(), 1);
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            std::vector<char*> argv;
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::setpgid(pid, pid);
        return pid;
    }

    // The accessibility bus, whose address the session bus's org.a11y.Bus gives.
    // The launcher may not have started it yet: a connection that failed is dropped, so
    // that the next look connects anew.
    QDBusConnection Accessibility()
    {
        const QString a11yName = QStringLiteral("screen-reader-a11y");
        const QString sessionName = QStringLiteral("screen-reader-session");
        QDBusConnection a11y(a11yName);
        if (a11y.isConnected())
            return a11y;
        QDBusConnection::disconnectFromBus(a11yName);
        QDBusConnection session(sessionName);
        if (!session.isConnected()) {
            QDBusConnection::disconnectFromBus(sessionName);
            session = QDBusConnection::connectToBus(QString::fromStdString(m_address), sessionName);
        }
        const QDBusMessage reply = session.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
            QStringLiteral("GetAddress")));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return a11y;
        return QDBusConnection::connectToBus(reply.arguments().front().toString(), a11yName);
    }

    static QDBusMessage Call(QDBusConnection& bus, const QString& name, const QString& path, const char* interface,
                             const char* method, const QVariantList& args = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(name, path, QString::fromLatin1(interface),
                                                           QString::fromLatin1(method));
        call.setArguments(args);
        return bus.call(call, QDBus::Block, 2000);
    }

    static std::vector<Ref> Children(QDBusConnection& bus, const QString& name, const QString& path)
    {
        std::vector<Ref> children;
        const QDBusMessage reply = Call(bus, name, path, "org.a11y.atspi.Accessible", "GetChildren");
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return children;
        const QDBusArgument array = reply.arguments().front().value<QDBusArgument>();
        array.beginArray();
        while (!array.atEnd()) {
            QString bus;
            QDBusObjectPath object;
            array.beginStructure();
            array >> bus >> object;
            array.endStructure();
            children.emplace_back(bus, object.path());
        }
        array.endArray();
        return children;
    }

    static void Walk(QDBusConnection& bus, const QString& name, const QString& path, int depth, std::vector<Item>& items)
    {
        if (depth > 12 || path.endsWith(QStringLiteral("/null")))
            return;
        Item item;
        const QDBusMessage role = Call(bus, name, path, "org.a11y.atspi.Accessible", "GetRoleName");
        if (role.type() == QDBusMessage::ReplyMessage && !role.arguments().isEmpty())
            item.role = role.arguments().front().toString().toStdString();
        const QDBusMessage text = Call(bus, name, path, "org.freedesktop.DBus.Properties", "Get",
                                       {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
        if (text.type() == QDBusMessage::ReplyMessage && !text.arguments().isEmpty())
            item.name = text.arguments().front().value<QDBusVariant>().variant().toString().toStdString();
        // The place on the screen (coordinates of the screen: 0).
        const QDBusMessage extents = Call(bus, name, path, "org.a11y.atspi.Component", "GetExtents", {0u});
        if (extents.type() == QDBusMessage::ReplyMessage && !extents.arguments().isEmpty()) {
            const QDBusArgument box = extents.arguments().front().value<QDBusArgument>();
            box.beginStructure();
            box >> item.x >> item.y >> item.width >> item.height;
            box.endStructure();
        }
        items.push_back(item);
        for (const auto& [childBus, childPath] : Children(bus, name, path))
            Walk(bus, childBus, childPath, depth + 1, items);
    }

    std::filesystem::path m_folder;
    std::string m_address;
    pid_t m_bus = -1;
    pid_t m_launcher = -1;
};
