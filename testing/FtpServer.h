#pragma once
// A real FTP server for tests: tools/testpeers/ftp_server.py (pyftpdlib, run with
// Debian's /usr/bin/python3) listening on a free port of 127.0.0.1 (or on the host and
// port the options name, see testing/LoopbackHost.h), with one user,
// a password and a private root folder that is removed afterwards. The constructor
// starts it and waits until it listens; Stop() or the destructor ends it. The
// script is found through SUITE_SOURCE_DIR, which suite_test sets.
//
//     FtpServer server;
//     ASSERT_TRUE(server.Running()) << server.Error();
//     client.Connect(server.HostW(), server.Port(), server.UserW(), server.PasswordW());
//
// The server dies with the thread that started it (PR_SET_PDEATHSIG), so a test
// that crashes leaves none behind; start it from the test's own thread.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <memory>
#include <vector>

#include "platform/TextCodec.h"
#include "testing/ChildProcess.h"
#include "testing/TestFolder.h"

class FtpServer {
public:
    struct Options {
        std::string user = "teacher";
        std::string password = "p@ss word%?";
        std::string perm = "elradfmwMT";  // pyftpdlib's permission letters: everything
        int idleTimeoutSeconds = 300;     // an idle control connection is closed after this
        std::string dataMode = "any";     // "passive" or "active": the other kind is refused
        std::string host = "127.0.0.1";   // the address it listens on
        int port = 0;                     // 0: a free port
        int rateBytesPerSecond = 0;       // what each data connection moves per second (0: no limit)
        // A server that misbehaves: the commands it answers with 502 ("SIZE,LIST,MLSD"; "RETR=550":
        // answered 550 as for a right the account lacks; "SIZE=550 Forbidden.": in those words),
        // how long it sits on each command before answering it, how much of an upload it
        // keeps while confirming it whole (0: no file; -1: all), and how much of a file a
        // download sends before it reports success (-1: all).
        std::string refuse;
        int replyDelayMs = 0;
        std::string slowCommands;  // with replyDelayMs, only these are answered late ("LIST"); empty: all
        int quotaBytes = -1;       // writes past this many bytes of one file fail as on a full disk (-1: none)
        std::string fullReply;     // with quotaBytes, the reply to such a store ("452 ..."); empty: 426
        std::string listForm = "unix";   // LIST's lines: "unix", "dos" (Windows IIS), "undated" (no date)
        std::string mlsdForm = "facts";  // MLSD's lines: "facts", or "unreadable" (no form a client reads)
        // The folder served as "/" (another server's Root(), for two servers on one
        // store); empty: a private folder of its own.
        std::filesystem::path root;
        int keepBytes = -1;
        int sendBytes = -1;
        // A file that gets each command the server receives, one a line, as it
        // arrives (CommandsSeen reads it); empty: none.
        std::filesystem::path commandLog;
        // Text written over a file right after a rename gave it its name (a writer that
        // takes no lock storing there at that moment); empty: none.
        std::string writeAfterRename;
        // A folder whose MKD is refused because it is there is removed right after the
        // refusal (a lock's holder letting go at that moment).
        bool letGoAfterRefusedMkd = false;
        // Each lock of the client's store in a listed folder gets another store's mark
        // right after the listing (a store that took the lock over at that moment).
        bool takeOverLocks = false;
        // A command line ("LIST /a/b") after which the next command of that connection
        // (not one that sets a transfer up: EPSV, TYPE ...) is held, once, until the file
        // holdUntil is there; only while the file holdArmedBy is there (empty: from the
        // start). The command log gets "HELD <command>" then.
        std::string holdAfter;
        int holdAfterTimes = 1;  // the hold comes after this many holdAfter lines
        std::filesystem::path holdArmedBy;
        std::filesystem::path holdUntil;
    };

    FtpServer() : FtpServer(Options()) {}
    explicit FtpServer(Options options) : m_options(std::move(options)) { Start(); }
    ~FtpServer() { Stop(); }
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    bool Running() const { return m_process && m_process->Running(); }
    // Why the server did not start.
    const std::string& Error() const { return m_error; }

    int Port() const { return m_port; }
    std::string Host() const { return m_options.host; }
    const std::string& User() const { return m_options.user; }
    const std::string& Password() const { return m_options.password; }
    std::wstring HostW() const { return platform::FromUtf8(Host()); }
    std::wstring UserW() const { return platform::FromUtf8(User()); }
    std::wstring PasswordW() const { return platform::FromUtf8(Password()); }
    // The folder the user sees as "/".
    const std::filesystem::path& Root() const { return m_options.root.empty() ? m_root.Path() : m_options.root; }

    // How many received commands so far start with `prefix` ("RNTO /a.bin"); 0 without
    // a command log.
    int CommandsSeen(const std::string& prefix) const
    {
        int count = 0;
        if (m_options.commandLog.empty())
            return 0;
        std::ifstream in(m_options.commandLog);
        for (std::string line; std::getline(in, line);)
            count += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }

    // Ends the server; its connections close. The root folder stays until destruction.
    void Stop()
    {
        if (m_process)
            m_process->Stop(std::chrono::seconds(5));
    }

    // Starts the server again after Stop(): on the same port, with the same root, as a
    // file server that was down and is back.
    bool Restart()
    {
        Stop();
        m_options.port = m_port;
        Start();
        return Running();
    }

private:
    void Start()
    {
        std::vector<std::string> args = {"--host", m_options.host, "--port", std::to_string(m_options.port), "--user",
                                  m_options.user, "--password", m_options.password, "--root",
                                  Root().string(), "--perm", m_options.perm, "--idle-timeout",
                                  std::to_string(m_options.idleTimeoutSeconds), "--data-mode", m_options.dataMode, "--rate",
                                  std::to_string(m_options.rateBytesPerSecond), "--refuse", m_options.refuse,
                                  "--reply-delay", std::to_string(m_options.replyDelayMs), "--slow-commands",
                                  m_options.slowCommands, "--quota-bytes", std::to_string(m_options.quotaBytes),
                                  "--keep-bytes",
                                  std::to_string(m_options.keepBytes), "--send-bytes",
                                  std::to_string(m_options.sendBytes), "--command-log",
                                  m_options.commandLog.string(), "--write-after-rename", m_options.writeAfterRename};
        if (!m_options.fullReply.empty())
            args.insert(args.end(), {"--full-reply", m_options.fullReply});
        if (m_options.listForm != "unix")
            args.insert(args.end(), {"--list-form", m_options.listForm});
        if (m_options.mlsdForm != "facts")
            args.insert(args.end(), {"--mlsd-form", m_options.mlsdForm});
        if (m_options.letGoAfterRefusedMkd)
            args.push_back("--let-go-after-refused-mkd");
        if (m_options.takeOverLocks)
            args.push_back("--take-over-locks");
        if (!m_options.holdAfter.empty())
            args.insert(args.end(), {"--hold-after", m_options.holdAfter, "--hold-after-times",
                                     std::to_string(m_options.holdAfterTimes), "--hold-armed-by",
                                     m_options.holdArmedBy.string(), "--hold-until", m_options.holdUntil.string()});
        m_port = StartPeerScript("ftp_server.py", std::move(args), m_process, m_error);
    }

    Options m_options;
    TestFolder m_root;
    std::unique_ptr<ChildProcess> m_process;
    int m_port = -1;
    std::string m_error;
};
