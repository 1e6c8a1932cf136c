#include <gtest/gtest.h>

#include <QImage>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/ChildProcess.h"
#include "testing/FileServerAccount.h"
#include "testing/FtpServer.h"
#include "testing/OtherAccount.h"
#include "testing/RunCommand.h"
#include "testing/TestFolder.h"
#include "testing/ReviewPictures.h"

namespace fs = std::filesystem;

namespace {

QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// The board host run on a script, its local data in the test's folder: what it printed.
std::string RunHostScript(const TestFolder& folder, const fs::path& script, int& status)
{
    return RunCommand("VARSK_LOCAL_APPDATA=" + folder.Path().string() + " ./boardhost --script " + script.string() +
                          " 2>&1",
                      status);
}

TEST(BoardHost, ScriptedSessionThroughTheExports)
{
    TestFolder folder;
    const fs::path single = folder / "single.png";
    const fs::path grid = folder / "grid4.png";
    const fs::path page = folder / "page.jpg";
    const fs::path script = folder / "session.txt";
    std::ofstream(script) << "init\n"
                             "authority 3\n"
                             "view 1\n"
                             "screenshot " << single.string() << "\n"
                             "add-user s1 Student1\nadd-user s2 Student2\nadd-user s3 Student3\n"
                             "add-user s4 Student4\nadd-user s5 Student5\n"
                             "selector 1\n"
                             "# the grid combo box: from 2 to 4 boards\n"
                             "key-down 10 620\n"
                             "screenshot " << grid.string() << "\n"
                             "contents\n"
                             "save-page " << page.string() << "\n"
                             "finalize\n";
    int status = 0;
    const std::string output = RunHostScript(folder, script, status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("init -> 1"), std::string::npos) << output;
    EXPECT_NE(output.find("notice 28 0"), std::string::npos) << output;  // the first page was shown
    EXPECT_NE(output.find("contents 1 count 1 current 0"), std::string::npos) << output;
    EXPECT_NE(output.find("save-page -> 1"), std::string::npos) << output;

    // The single board fills the board area (x from 220); the list area is beside it.
    const QImage first(QString::fromStdString(single.string()));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(At(first, 220 + 400, 300), 0xFFFFFFu);  // the page

    // Four boards of 398 x 303 with a one-pixel gap, the selector bar below.
    const QImage four(QString::fromStdString(grid.string()));
    ASSERT_FALSE(four.isNull());
    EXPECT_EQ(At(four, 220 + 399, 100), 0xF8F9FAu);   // between the two columns
    EXPECT_NE(At(four, 220 + 200, 150), 0xF8F9FAu);   // board 1
    EXPECT_NE(At(four, 220 + 600, 450), 0xF8F9FAu);   // board 4
    EXPECT_EQ(At(four, 220 + 600, 625), 0xF8F9FAu);   // the selector bar

    const QImage saved(QString::fromStdString(page.string()));
    EXPECT_EQ(saved.size(), QSize(2000, 1143));

    if (const fs::path review = ReviewFolder(); !review.empty()) {
        fs::copy_file(single, review / "boardhost_single.png", fs::copy_options::overwrite_existing);
        fs::copy_file(grid, review / "boardhost_grid4.png", fs::copy_options::overwrite_existing);
    }
}

// Several scripts run one after another in the order given, as `./scripts/run board
// --script FILE` runs a person's script after the run's own.
TEST(BoardHost, ScriptsRunInTheOrderGiven)
{
    TestFolder folder;
    const fs::path page = folder / "page.jpg";
    const fs::path start = folder / "start.txt";
    const fs::path mine = folder / "mine.txt";
    std::ofstream(start) << "init\nauthority 3\nview 1\n";
    std::ofstream(mine) << "command 13\nsave-page " << page.string() << "\nfinalize\n";
    int status = 0;
    const std::string output = RunCommand("VARSK_LOCAL_APPDATA=" + folder.Path().string() + " ./boardhost --script " +
                                              start.string() + " --script " + mine.string() + " 2>&1",
                                          status);
    ASSERT_EQ(status, 0) << output;
    const std::size_t init = output.find("init -> 1");
    const std::size_t saved = output.find("save-page -> 1");
    ASSERT_NE(init, std::string::npos) << output;
    ASSERT_NE(saved, std::string::npos) << output;
    EXPECT_LT(init, saved) << output;
    EXPECT_FALSE(QImage(QString::fromStdString(page.string())).isNull());
}

TEST(BoardHost, PenChosenByCommandDrawsADraggedStroke)
{
    TestFolder folder;
    const fs::path shot = folder / "stroke.png";
    const fs::path script = folder / "stroke.txt";
    // Pen (13), red (24 with COLORREF 0x0000FF), width 8 (25), then a drag in the board
    // area from (420, 200) to (720, 260).
    std::ofstream(script) << "init\n"
                             "authority 3\n"
                             "view 1\n"
                             "command 13\n"
                             "command 24 255\n"
                             "command 25 8\n"
                             "drag 420 200 720 260\n"
                             "screenshot " << shot.string() << "\n"
                             "finalize\n";
    int status = 0;
    const std::string output = RunHostScript(folder, script, status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("command -> 0"), std::string::npos) << output;

    const QImage image(QString::fromStdString(shot.string()));
    ASSERT_FALSE(image.isNull());
    // Window x = board x + 220. Points on the stroke are red; beside it the page is white.
    for (int step = 1; step < 10; ++step) {
        const int x = 220 + 420 + 300 * step / 10;
        const int y = 200 + 60 * step / 10;
        EXPECT_EQ(At(image, x, y), 0xFF0000u) << x << "," << y;
        EXPECT_EQ(At(image, x, y + 20), 0xFFFFFFu) << x << "," << y + 20;
    }
    EXPECT_EQ(At(image, 220 + 300, 400), 0xFFFFFFu);

    if (const fs::path review = ReviewFolder(); !review.empty())
        fs::copy_file(shot, review / "boardhost_pen_stroke.png", fs::copy_options::overwrite_existing);
}

}  // namespace

namespace {

// The text of a file under /proc/PID, empty once the process has gone: a process that
// ends while it is read makes read() fail with ESRCH, which a stream would throw.
std::string ProcText(const fs::path& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < (1u << 20))
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return got < 0 ? std::string() : text;
}

// The file-sharing helpers that serve the file server on `port` (their arguments name it).
std::vector<int> HelpersFor(int port)
{
    std::vector<int> found;
    const std::string wanted = ",127.0.0.1," + std::to_string(port) + ",";
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string cmdline = ProcText(entry.path() / "cmdline");
        const std::string line = ProcText(entry.path() / "stat");
        const auto close = line.rfind(')');
        const bool zombie = close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
        if (!zombie && cmdline.find("VarskFSharing") != std::string::npos && cmdline.find(wanted) != std::string::npos)
            found.push_back(std::stoi(pid));
    }
    return found;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace

// The file-sharing helpers the board starts end with the board host, however the host
// ends (here it is killed, as a crash or a closed session ends it).
// A packet text as the classroom server hands it on: a count of UTF-16 units, then the
// board id, U+0001, the draw type, U+0001 and the body's bytes.
void AppendPacket(std::string& file, int type, const std::string& body)
{
    std::string text;
    for (const char c : "LUMORAPLUS4_COMMON_WB\x01" + std::to_string(type) + "\x01") {
        text += c;
        text += '\0';
    }
    text += body;
    if (text.size() % 2)
        text += '\0';
    const std::uint32_t units = static_cast<std::uint32_t>(text.size() / 2);
    for (int i = 0; i < 4; ++i)
        file += static_cast<char>((units >> (8 * i)) & 0xFF);
    file += text;
}

void Append32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A pen stroke's body: colour, owner (80 UTF-16 units), number, width, count, points
// (x and y as 16-bit halves), the stroke's end mark last.
std::string StrokeBody(std::uint32_t colour, int number, int width, std::vector<std::pair<int, int>> points)
{
    points.emplace_back(-11111, -11111);
    std::string body;
    Append32(body, colour);
    std::string owner(160, '\0');
    owner.replace(0, 10, std::string("p\0e\0e\0r\0", 8) + std::string(2, '\0'));
    body += owner;
    Append32(body, static_cast<std::uint32_t>(number));
    body += static_cast<char>(width & 0xFF);
    body += static_cast<char>(width >> 8);
    body += static_cast<char>(points.size() & 0xFF);
    body += static_cast<char>(points.size() >> 8);
    for (const auto& [x, y] : points)
        Append32(body, static_cast<std::uint16_t>(x) | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16));
    return body;
}

// The board received is saved as its page; opened again as a teacher opens that file
// (its conversion dialog left to run to its end), the board shows exactly the file's
// pixels where the received board showed its strokes.
TEST(BoardHost, ReceivedRecordsAreDrawnInOrderBeforeTheNoticeSentAfterThemAndTheirSavedPageOpensAsSaved)
{
    TestFolder folder;
    const fs::path shot = folder / "received.png";
    const fs::path saved = folder / "received.jpg";
    const fs::path packets = folder / "records.bin";
    // A red stroke across, then a blue one down through its middle; the pointer mode 5
    // after them.
    std::string file;
    AppendPacket(file, 11, StrokeBody(0x0000FF, 1, 12, {{300, 200}, {400, 200}, {500, 200}}));
    AppendPacket(file, 11, StrokeBody(0xFF0000, 2, 12, {{400, 100}, {400, 200}, {400, 300}}));
    AppendPacket(file, 20, std::string("\x05\0\0\0", 4));
    std::ofstream(packets, std::ios::binary) << file;
    const fs::path script = folder / "receive.txt";
    std::ofstream(script) << "init\nauthority 3\nview 1\n"
                             "receive " << packets.string() << "\n"
                             "wait-notice 27 5\n"
                             "screenshot " << shot.string() << "\n"
                             "save-page " << saved.string() << "\n"
                             "finalize\n";
    int status = 0;
    const std::string output = RunHostScript(folder, script, status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("receive -> 3"), std::string::npos) << output;
    EXPECT_NE(output.find("notice 27 5"), std::string::npos) << output;

    const QImage image(QString::fromStdString(shot.string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(At(image, 220 + 340, 200), 0xFF0000u);  // the red stroke
    EXPECT_EQ(At(image, 220 + 400, 140), 0x0000FFu);  // the blue one
    EXPECT_EQ(At(image, 220 + 400, 200), 0x0000FFu);  // the blue one came last
    EXPECT_EQ(At(image, 220 + 600, 400), 0xFFFFFFu);

    const fs::path opened = folder / "opened.png";
    const fs::path open = folder / "open.txt";
    std::ofstream(open) << "init\nauthority 3\nview 1\n"
                           "open " << saved.string() << "\n"
                           "screenshot " << opened.string() << "\n"
                           "finalize\n";
    const std::string opening = RunHostScript(folder, open, status);
    ASSERT_EQ(status, 0) << opening;
    EXPECT_NE(opening.find("open -> 1"), std::string::npos) << opening;
    EXPECT_EQ(opening.find("without an answerer"), std::string::npos) << opening;
    const QImage page(QString::fromStdString(saved.string()));
    const QImage reopened(QString::fromStdString(opened.string()));
    ASSERT_FALSE(page.isNull());
    ASSERT_FALSE(reopened.isNull());
    // The board area's page part (from (1, 1), the scroll bars aside) is the file's top
    // left corner.
    int differing = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 760; ++x)
            differing += At(reopened, 221 + x, 1 + y) != At(page, x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(At(reopened, 221 + 400, 1 + 200) & 0xF0F0F0, 0x0000F0u);  // the blue stroke came last

    // A file the board cannot open is said.
    std::ofstream(open, std::ios::trunc) << "init\nauthority 3\nview 1\nopen " << (folder / "gone.jpg").string()
                                         << "\nfinalize\n";
    const std::string gone = RunHostScript(folder, open, status);
    EXPECT_NE(status, 0) << gone;
    EXPECT_NE(gone.find("shows no page of"), std::string::npos) << gone;

    // A file cut inside a packet is said, naming the packet.
    std::ofstream(packets, std::ios::binary | std::ios::trunc) << file.substr(0, file.size() - 3);
    std::ofstream(script, std::ios::trunc) << "init\nreceive " << packets.string() << "\nfinalize\n";
    const std::string cut = RunHostScript(folder, script, status);
    EXPECT_NE(status, 0) << cut;
    EXPECT_NE(cut.find("cut inside packet 3"), std::string::npos) << cut;
}

TEST(BoardHost, FileSharingHelpersEndWithTheirHost)
{
    FtpServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    TestFolder folder;
    FileServerAccount account(server);
    const fs::path script = folder / "session.txt";
    std::ofstream(script) << "init\nfile-server 127.0.0.1 " << server.Port() << " 1 1 t01 Teacher\n"
                             "authority 3\nview 1\n";
    ::setenv("VARSK_LOCAL_APPDATA", folder.Path().c_str(), 1);
    auto host = std::make_unique<ChildProcess>(std::vector<std::string>{
        (fs::current_path() / "boardhost").string(), "--script", script.string(), "--stay"});
    ::unsetenv("VARSK_LOCAL_APPDATA");
    ASSERT_TRUE(WaitUntil([&] { return HelpersFor(server.Port()).size() == 2; }, std::chrono::seconds(60)))
        << "the board started " << HelpersFor(server.Port()).size() << " helpers";
    host->Stop();  // the host's group only: the helpers live in sessions of their own
    const bool ended = WaitUntil([&] { return HelpersFor(server.Port()).empty(); }, std::chrono::seconds(30));
    for (int pid : HelpersFor(server.Port()))
        ::kill(pid, SIGKILL);
    EXPECT_TRUE(ended) << "helpers outlived their host";
}

namespace {

// A one-page PDF: a lesson to open.
constexpr char kLessonPdf[] =
    "%PDF-1.4\n"
    "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
    "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
    "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] /Contents 4 0 R >>\nendobj\n"
    "4 0 obj\n<< /Length 26 >>\nstream\n0 0 1 rg 20 20 100 80 re f\nendstream\nendobj\n"
    "trailer\n<< /Size 5 /Root 1 0 R >>\n%%EOF\n";

// Every file below `folder` (none when it is gone).
std::vector<fs::path> FilesBelow(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        if (it->is_regular_file())
            files.push_back(it->path());
    return files;
}

// Reads the host's lines until one is `wanted`; false when the host ends or goes quiet first.
bool WaitForLine(ChildProcess& host, const std::string& wanted, std::string& said)
{
    for (;;) {
        const std::string line = host.ReadLine(std::chrono::seconds(60));
        said += line + "\n";
        if (line == wanted)
            return true;
        if (line.empty())
            return false;
    }
}

}  // namespace

// A board run as one account keeps the lesson it opened and the exam's pages with the
// student's ink in its room folder: another account of the computer reads none of it,
// while the board is open and after it was ended by SIGTERM or killed. The next start of
// the same account clears what the killed run left.
TEST(BoardHost, RoomFolderIsTheAccountsAloneAndAKilledRunsFilesGoAtTheNextStart)
{
    TestFolder folder;
    const fs::path local = folder / "local";
    fs::create_directories(local);
    // A computer whose homes any account may enter.
    fs::permissions(folder.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(local, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    TestFolder::Write(local / "open.txt", "open");
    fs::permissions(local / "open.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::optional<bool> control = OtherAccountReads(local / "open.txt");
    if (!control)
        GTEST_SKIP() << "only root can try as another account";
    ASSERT_TRUE(*control) << "the check cannot see another account read";

    const fs::path lesson = folder / "lesson.pdf";
    TestFolder::Write(lesson, kLessonPdf);
    fs::permissions(lesson, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);  // a lesson every account may read
    const fs::path lessonScript = folder / "lesson.txt";
    std::ofstream(lessonScript) << "init\nauthority 3\nview 1\nopen " << lesson.string() << "\n";
    const fs::path examScript = folder / "exam.txt";
    std::ofstream(examScript) << "exam-pages kim 7 1\n";
    const fs::path rooms = local / "Slatehall";
    const auto start = [&](bool exam) {
        ::setenv("VARSK_LOCAL_APPDATA", local.c_str(), 1);
        std::vector<std::string> args{(fs::current_path() / "boardhost").string(), "--script", lessonScript.string()};
        if (exam)
            args.insert(args.end(), {"--script", examScript.string()});
        args.push_back("--stay");
        auto host = std::make_unique<ChildProcess>(args);
        ::unsetenv("VARSK_LOCAL_APPDATA");
        return host;
    };
    const auto unread = [&](const char* when) {
        for (const fs::path& file : FilesBelow(rooms))
            EXPECT_EQ(OtherAccountReads(file), false) << when << ": another account reads " << file;
    };

    fs::path examPage;
    for (const int end : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(end == SIGTERM ? "ended by SIGTERM" : "killed");
        auto host = start(true);
        std::string said;
        ASSERT_TRUE(WaitForLine(*host, "exam-pages -> 1", said)) << said;
        const std::vector<fs::path> files = FilesBelow(rooms);
        const auto named = [&](const std::string& part) {
            return std::find_if(files.begin(), files.end(), [&](const fs::path& f) {
                return f.filename().string().find(part) != std::string::npos;
            });
        };
        ASSERT_NE(named("lesson.pdf"), files.end()) << "the lesson is not in the room folder";
        // The copy is the person's alone, not as open as the file it came from.
        EXPECT_EQ(fs::status(*named("lesson.pdf")).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        ASSERT_NE(named("kim_7_1_"), files.end()) << "no exam page in the room folder";
        examPage = *named("kim_7_1_");
        unread("while open");
        ::kill(host->Pid(), end);
        ASSERT_TRUE(WaitUntil([&] { return host->Ended(); }, std::chrono::seconds(30)));
        unread("after the end");
        host->Stop();
    }
    ASSERT_TRUE(fs::exists(examPage)) << "a killed run leaves its files";

    // The next start of the same account: the killed run's files go, the new run's stay.
    auto host = start(false);
    std::string said;
    ASSERT_TRUE(WaitForLine(*host, "open -> 1", said)) << said;
    EXPECT_FALSE(fs::exists(examPage)) << "the killed run's exam page is still there";
    const std::vector<fs::path> files = FilesBelow(rooms);
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const fs::path& f) { return f.filename() == "lesson.pdf"; }))
        << "the new run's lesson went too";
    unread("the next run");
}
