#pragma once
// A desktop secret service for a test: a private D-Bus session bus (no services are
// started on demand; one for the whole test program) and, on request, gnome-keyring-daemon on it with its keyrings in a
// private folder, unlocked with a test password. The process's session bus address
// points at the private bus while the object lives.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "inkvale/shell/LoginSecrets.h"
#include "testing/ChildProcess.h"
#include "testing/TestFolder.h"

class SecretServiceSession {
public:
    SecretServiceSession()
    {
        Remember("DBUS_SESSION_BUS_ADDRESS", m_savedBus);
        Remember("XDG_DATA_HOME", m_savedData);
        std::filesystem::create_directories(m_folder / "data");
        ::setenv("XDG_DATA_HOME", (m_folder / "data").c_str(), 1);
    }
    ~SecretServiceSession()
    {
        m_keyring.reset();
        Restore("DBUS_SESSION_BUS_ADDRESS", m_savedBus);
        Restore("XDG_DATA_HOME", m_savedData);
    }
    SecretServiceSession(const SecretServiceSession&) = delete;
    SecretServiceSession& operator=(const SecretServiceSession&) = delete;

    // The bus alone: a secret service asked for finds nobody. One bus serves the whole
    // test program, started by the first test that asks, as one bus serves a desktop
    // session: GLib may keep its connection to the session bus for the program's life,
    // and a connection to a bus that ended would be handed to the next test.
    bool StartBus()
    {
        static TestFolder folder;
        static std::unique_ptr<ChildProcess> bus;
        static std::string address;
        if (!bus || bus->Ended()) {
            const std::filesystem::path config = folder / "bus.conf";
            std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << folder.Path().string()
                                  << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                     "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                     "<allow own=\"*\"/></policy></busconfig>\n";
            bus = std::make_unique<ChildProcess>(
                std::vector<std::string>{"/usr/bin/dbus-daemon", "--config-file=" + config.string(), "--nofork",
                                         "--print-address=1"},
                folder / "bus.log");
            address = bus->ReadLine(std::chrono::seconds(10));
        }
        if (address.rfind("unix:", 0) != 0) {
            m_error = "dbus-daemon did not start";
            return false;
        }
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        return true;
    }

    // The keyring daemon on the bus; ready once it has kept a probe password.
    bool StartKeyring()
    {
        std::ofstream(m_folder / "unlock") << "keyring test password";
        m_keyring = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/bin/sh", "-c",
                                     "exec /usr/bin/gnome-keyring-daemon --unlock --components=secrets --foreground "
                                     "<\"$0\"",
                                     (m_folder / "unlock").string()},
            m_folder / "keyring.log");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!KeepPassword(L"probe", L"probe", L"ready")) {
            if (std::chrono::steady_clock::now() > deadline) {
                m_error = "gnome-keyring-daemon did not answer: " + TestFolder::Read(m_folder / "keyring.log");
                return false;
            }
            ::usleep(50'000);
        }
        return true;
    }

    bool RestartKeyring()
    {
        m_keyring.reset();
        return StartKeyring();
    }

    const std::string& Error() const { return m_error; }

private:
    static void Remember(const char* name, std::unique_ptr<std::string>& saved)
    {
        if (const char* value = std::getenv(name))
            saved = std::make_unique<std::string>(value);
    }
    static void Restore(const char* name, const std::unique_ptr<std::string>& saved)
    {
        if (saved)
            ::setenv(name, saved->c_str(), 1);
        else
            ::unsetenv(name);
    }

    TestFolder m_folder;
    std::unique_ptr<ChildProcess> m_keyring;
    std::unique_ptr<std::string> m_savedBus;
    std::unique_ptr<std::string> m_savedData;
    std::string m_error;
};
