#pragma once
// Shared set-up of the converter tests: private special folders and settings store,
// the board work folder, English texts, and a modal answerer that lets the conversion
// dialog run to its end and records every message box.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "slatehall/contents/convert/ConvObj.h"
#include "slatehall/contents/convert/DlgDocConv.h"
#include "testing/ChildProcess.h"
#include "testing/PdfFixture.h"
#include "testing/TestFolder.h"
#include "uikit/Language.h"

namespace fs = std::filesystem;

struct Box {
    std::wstring text;
    std::wstring caption;
    UINT style = 0;
};

struct Outcome {
    int result = 0;
    std::vector<std::wstring> pages;
    BOOL noPages = FALSE;
    std::vector<Box> boxes;
    bool timedOut = false;
};

class ConvertHarness : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* sub : {"local", "common", "tmp", "in"})
            fs::create_directories(m_folder / sub);
        fs::create_directories(Work());
        setenv("VARSK_LOCAL_APPDATA", (m_folder / "local").c_str(), 1);
        setenv("VARSK_COMMON_APPDATA", (m_folder / "common").c_str(), 1);
        setenv("VARSK_TEMP", (m_folder / "tmp").c_str(), 1);
        SetBoardWorkFolder(platform::FromUtf8(Work().string()));
        LANGID current = 0;
        SelectUILanguage(1033, current);
    }
    void TearDown() override
    {
        SetBoardWorkFolder(L"");
        for (const char* v : {"VARSK_SOFFICE", "FAKE_OFFICE_MODE", "FAKE_OFFICE_PDF", "FAKE_OFFICE_PIDFILE",
                              "VARSK_OFFICE_TIMEOUT_MS", "VARSK_IMGPRT_FAIL", "VARSK_IMGPRT_DELAY_MS", "VARSK_PRINTER_INSTALL_TIMEOUT_MS",
                              "VARSK_PROGRAM_DIR", "VARSK_PDF_OUTPUT_BYTES", "VARSK_ALLOWANCE_LOCK_MS"})
            unsetenv(v);
    }

    fs::path Work() const { return m_folder / "Slatehall" / "1"; }
    fs::path In(const std::string& name) const { return m_folder / "in" / name; }
    const TestFolder& Folder() const { return m_folder; }

    // Runs the document through the funnel and the dialog until the dialog ends.
    Outcome Convert(const fs::path& path, ProjectFilter filter = {}, int limitMs = 120000)
    {
        Outcome outcome;
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& r) {
            if (r.kind == platform::ModalRequest::Kind::MessageBox) {
                outcome.boxes.push_back({r.text, r.caption, r.style});
                return IDOK;
            }
            if (r.dialog && r.dialog->isVisible()) {
                QEventLoop loop;
                QObject::connect(r.dialog, &QDialog::finished, &loop, &QEventLoop::quit);
                QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
                loop.exec();
            }
            outcome.timedOut = r.dialog && r.dialog->isVisible();
            return IDCANCEL;
        });
        DocConversion conversion;
        RunDocConversion(platform::FromUtf8(path.string()), filter, conversion);
        outcome.result = conversion.result;
        outcome.pages = conversion.pages;
        outcome.noPages = conversion.noPages;
        return outcome;
    }

    // Files of the work folder whose names end with `suffix`.
    std::vector<std::string> WorkFiles(const std::string& suffix) const
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(Work())) {
            const std::string name = e.path().filename().string();
            if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                out.push_back(name);
        }
        return out;
    }

    TestFolder m_folder;
};

inline std::string Utf8(const std::wstring& text) { return platform::ToUtf8(text); }

// Page names "<tick><sep><number>.<ext>": all pages share one tick and count from 1.
inline void ExpectPageNames(const std::vector<std::wstring>& pages, const fs::path& folder, int digits,
                            const std::string& ext, std::size_t count)
{
    ASSERT_EQ(pages.size(), count);
    const std::regex name("(-?[0-9]+)-([0-9]{" + std::to_string(digits) + "})\\." + ext);
    std::string tick;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const fs::path page = Utf8(pages[i]);
        EXPECT_EQ(page.parent_path(), folder);
        std::smatch m;
        const std::string file = page.filename().string();
        ASSERT_TRUE(std::regex_match(file, m, name)) << file;
        if (i == 0)
            tick = m[1];
        EXPECT_EQ(m[1], tick) << file;
        EXPECT_EQ(std::stoi(m[2]), static_cast<int>(i + 1)) << file;
        EXPECT_TRUE(fs::is_regular_file(page)) << file;
    }
}

// A file system of `bytes` (tmpfs) mounted on `folder` for the life of the object, so a
// test knows the free space a conversion measures. Only root may mount one: Why() then
// says why there is none.
class SmallDisk {
public:
    SmallDisk(const fs::path& folder, std::uint64_t bytes) : m_folder(folder)
    {
        fs::create_directories(folder);
        if (::geteuid() != 0) {
            m_why = "mounting a file system of a known size needs root";
            return;
        }
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            m_why = std::string("tmpfs could not be mounted: ") + std::strerror(errno);
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Why() const { return m_why; }
    // The bytes a program may still write there, and those its files take.
    std::uint64_t Available() const
    {
        struct statvfs disk{};
        return ::statvfs(m_folder.c_str(), &disk) == 0 ? std::uint64_t(disk.f_bavail) * disk.f_frsize : 0;
    }
    std::uint64_t Used() const
    {
        struct statvfs disk{};
        return ::statvfs(m_folder.c_str(), &disk) == 0 ? std::uint64_t(disk.f_blocks - disk.f_bfree) * disk.f_frsize
                                                        : 0;
    }

private:
    fs::path m_folder;
    bool m_mounted = false;
    std::string m_why;
};

// `pages` pages of `sidePt` points a side, each filled with noise computed per pixel by
// a PostScript function: under a kilobyte of PDF whose pages no JPEG can make small
// (720 points give 1000 by 1000 pixels, about 2 MB at quality 100).
inline bool WriteNoisePagesPdf(const std::string& path, int pages, int sidePt = 720)
{
    const std::string noise = "{ 2 copy 311.7 mul exch 127.1 mul add sin 43758.5453 mul dup floor sub 3 1 roll "
                              "2 copy 183.3 mul exch 269.5 mul add sin 43758.5453 mul dup floor sub 3 1 roll "
                              "419.2 mul exch 371.9 mul add sin 43758.5453 mul dup floor sub }";
    const std::string side = std::to_string(sidePt);
    const std::string draw = "/S sh";
    std::vector<std::string> objects;
    std::string kids;
    for (int i = 0; i < pages; ++i)
        kids += std::to_string(6 + i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    objects.push_back("<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "\nendstream");
    objects.push_back("<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 " + side + " 0 " + side +
                      "] /Function 5 0 R >>");
    objects.push_back("<< /FunctionType 4 /Domain [0 " + side + " 0 " + side + "] /Range [0 1 0 1 0 1] /Length " +
                      std::to_string(noise.size()) + " >>\nstream\n" + noise + "\nendstream");
    for (int i = 0; i < pages; ++i)
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + side + " " + side +
                          "] /Resources << /Shading << /S 4 0 R >> >> /Contents 3 0 R >>");
    return WritePdfObjects(path, objects);
}

// Whether the user `uid` can run the built board program: a checkout in a folder only its
// owner may enter keeps other users away from the programs and their libraries.
inline bool OtherUserRunsTheBoardProgram(uid_t uid)
{
    const std::string program = platform::MovableProgramFolder() + "/convert_board_program";
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
            ::_exit(2);
        ::_exit(::access(program.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A board converting one document in a program of its own (ConvertProgram.cpp), with the
// special folders and programs of this test's environment, and what it said when it
// ended.
class BoardProgram {
public:
    struct Outcome {
        bool ended = false;  // it said all and ended
        int result = -1;
        std::vector<std::wstring> boxes;
        std::vector<fs::path> pages;
    };

    // It starts converting once `start` exists; as the user `uid` when given (the test
    // runs as root), whose folders the test makes reachable.
    BoardProgram(const fs::path& document, const fs::path& work, const fs::path& start, int uid = -1)
        : m_program(Arguments(document, work, start, uid))
    {
    }

    bool Ready() { return m_program.ReadLine(std::chrono::minutes(1)) == "ready"; }

    // The program's own process (not its group).
    pid_t Pid() const { return m_program.Pid(); }

    // Waits for its end (`limit` at most).
    Outcome Wait(std::chrono::milliseconds limit)
    {
        Outcome outcome;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
            const std::string line = left.count() > 0 ? m_program.ReadLine(left) : std::string();
            if (line.empty())
                break;
            if (line.rfind("box ", 0) == 0)
                outcome.boxes.push_back(platform::FromUtf8(line.substr(4)));
            else if (line.rfind("result ", 0) == 0)
                outcome.result = std::atoi(line.c_str() + 7);
            else if (line.rfind("page ", 0) == 0)
                outcome.pages.emplace_back(line.substr(5));
        }
        while (!m_program.Ended() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        outcome.ended = m_program.Ended() && outcome.result >= 0;
        return outcome;
    }

    // Killed with its process group at once (what it started in groups of its own goes
    // with it as it would with a board that is killed).
    void Kill() { m_program.Stop(std::chrono::milliseconds(0)); }

private:
    static std::vector<std::string> Arguments(const fs::path& document, const fs::path& work, const fs::path& start,
                                              int uid)
    {
        std::vector<std::string> args;
        if (uid >= 0)
            args = {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(uid),
                    "--clear-groups"};
        for (const std::string& arg : {platform::MovableProgramFolder() + "/convert_board_program", document.string(),
                                       work.string(), start.string()})
            args.push_back(arg);
        return args;
    }

    ChildProcess m_program;
};
