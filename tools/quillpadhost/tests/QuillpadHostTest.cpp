#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QImage>

#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "kits/ftpclient/FtpClient.h"
#include "platform/TextCodec.h"
#include "quillpad/rtf/RtfCodec.h"
#include "testing/ChildProcess.h"
#include "testing/FileServerAccount.h"
#include "testing/PollUntil.h"
#include "testing/FtpServer.h"
#include "testing/RunCommand.h"
#include "testing/OtherAccount.h"
#include "testing/TestFolder.h"
#include "testing/XvfbServer.h"

namespace fs = std::filesystem;

namespace {

// Runs the host on a script with its storage in `folder`, with `environment` before it
// and ended after `limit` seconds (exit status 124 then); the output, with the exit
// status in `status`.
std::string RunHost(const TestFolder& folder, const std::string& script, const std::string& arguments, int& status,
                    const std::string& environment = {}, int limit = 240)
{
    const fs::path file = folder / "session.txt";
    std::ofstream(file) << script;
    return RunCommand(environment + " VARSK_LOCAL_APPDATA=" + folder.Path().string() + " timeout -k 5 " +
                          std::to_string(limit) + " ./quillpadhost --storage " + (folder / "store").string() + " " +
                          arguments + " --script " + file.string() + " 2>&1",
                      status);
}

// The host on a script in the background, its output read by line: to be killed.
std::unique_ptr<ChildProcess> StartHost(const TestFolder& folder, const std::string& script,
                                        const std::string& arguments)
{
    const fs::path file = folder / "background.txt";
    std::ofstream(file) << script;
    std::vector<std::string> args{(fs::current_path() / "quillpadhost").string(), "--storage",
                                  (folder / "store").string()};
    std::istringstream words(arguments);
    for (std::string word; words >> word;)
        args.push_back(word);
    args.insert(args.end(), {"--script", file.string()});
    ::setenv("VARSK_LOCAL_APPDATA", folder.Path().c_str(), 1);
    auto host = std::make_unique<ChildProcess>(args, folder / "background.err");
    ::unsetenv("VARSK_LOCAL_APPDATA");
    return host;
}

// The size of the largest file below `folder` (0 when there is none).
std::uintmax_t LargestFileBelow(const fs::path& folder)
{
    std::uintmax_t largest = 0;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file(ec))
            largest = std::max(largest, entry.file_size(ec));
    return largest;
}

// The names in a folder that are the store's own or a hand-in's hidden ones.
std::vector<std::string> HiddenIn(const fs::path& folder)
{
    std::vector<std::string> hidden;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().filename().string().rfind(".~", 0) == 0)
            hidden.push_back(entry.path().filename().string());
    return hidden;
}

// The text of a stored draft; empty when it is none.
std::wstring DraftText(const std::string& rtf) { return rtf::ReadRtf(rtf).value_or(std::wstring()); }

std::string ServerArguments(const FtpServer& server)
{
    return "--server 127.0.0.1 " + std::to_string(server.Port()) + " --user kim Kim --owner t01";
}

}  // namespace

TEST(QuillpadHost, EssaysWrittenSwitchedAndFoundAgainInTheirFiles)
{
    TestFolder folder;
    const fs::path essays = folder / "store" / "Quillpad" / "100" / "WritingTemp" / "kim";
    const fs::path window = folder / "window.png";
    int status = 0;
    const std::string output = RunHost(folder,
                                       "init\n"
                                       "new Essay 0\n"
                                       "type 원고지에 쓴 첫 논술\\n둘째 줄\n"
                                       "new Long 2\n"
                                       "type 천 자 원고지\n"
                                       "# back to the first essay through the contents list\n"
                                       "open-row 0\n"
                                       "essay-text " + (essays / "Long_2.rtf").string() + "\n"
                                       "type 더함\n"
                                       "essay-text " + (essays / "Essay_0.rtf").string() + "\n"
                                       "screenshot " + window.string() + "\n"
                                       "window\n",
                                       "", status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("init -> 1"), std::string::npos) << output;
    EXPECT_NE(output.find("notice 1003"), std::string::npos) << output;
    EXPECT_NE(output.find("essay-text 천 자 원고지\n"), std::string::npos) << output;
    EXPECT_NE(output.find("essay-text 원고지에 쓴 첫 논술\\n둘째 줄\n"), std::string::npos) << output;
    // The picture is the whole window, which is 1180 x 820 where the screen holds that.
    const auto at = output.find("\nwindow ");
    ASSERT_NE(at, std::string::npos) << output;
    std::istringstream place(output.substr(at + 8));
    int x = 0, y = 0, width = 0, height = 0, clientWidth = 0, clientHeight = 0, screenWidth = 0, screenHeight = 0;
    std::string client;
    std::string screen;
    ASSERT_TRUE(place >> x >> y >> width >> height >> client >> clientWidth >> clientHeight >> screen >> screenWidth >>
                screenHeight)
        << output;
    EXPECT_EQ(QImage(QString::fromStdString(window.string())).size(), QSize(clientWidth, clientHeight));
    const QSize frame(width - clientWidth, height - clientHeight);
    EXPECT_EQ(QSize(width, height), (QSize(1180, 820) + frame).boundedTo(QSize(screenWidth, screenHeight)));
}

// The student's road on the file server: write and save an essay, and in a later run
// reopen it from the server list, add to it and submit it.
TEST(QuillpadHost, EssaySavedReopenedFromTheServerAndSubmitted)
{
    FtpServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    FileServerAccount account(server);
    const std::string arguments = "--server 127.0.0.1 " + std::to_string(server.Port()) + " --user kim Kim --owner t01";
    TestFolder first;
    int status = 0;
    std::string output = RunHost(first,
                                 "init\n"
                                 "new Essay 1\n"
                                 "type 서버에 저장한 논술\n"
                                 "command 3\n",
                                 arguments, status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_TRUE(fs::is_regular_file(server.Root() / "DocFiles/_WRITING_TEMP_/kim/Essay_1.rtf_kim")) << output;

    TestFolder second;
    output = RunHost(second,
                     "init\n"
                     "open-server 0\n"
                     "type  이어서 씀\n"
                     "command 6\n",
                     arguments, status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("box:"), std::string::npos) << output;
    const fs::path pages = server.Root() / "DocFiles/_WRITING_/t01/Kim(kim)_kim/Essay_1_kim";
    EXPECT_TRUE(fs::is_regular_file(pages / "Essay_1-001.jpg_kim")) << output;
    EXPECT_FALSE(QImage(QString::fromStdString((pages / "Essay_1-001.jpg_kim").string()), "JPEG").isNull());
}

namespace {

// RTF of `count` paragraphs, each `paragraph` (UTF-16, written as \u escapes).
std::string RtfParagraphs(const std::u16string& paragraph, int count)
{
    std::string text;
    for (const char16_t c : paragraph)
        text += c < 0x80 ? std::string(1, static_cast<char>(c)) : "\\u" + std::to_string(static_cast<int16_t>(c)) + "?";
    std::string rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < count; ++i)
        rtf += (i ? "\\par " : "") + text;
    return rtf + "}";
}

// The parts of the host's output between its "laid-out N" lines, each with the
// paragraphs laid out during it (N less the one before) and the window's longest
// stand-still printed in it, for the record.
struct Stretch {
    std::string output;
    long long laidOut = -1;
    long long stall = -1;
};

std::vector<Stretch> Stretches(const std::string& output)
{
    std::vector<Stretch> stretches(1);
    long long before = 0;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("laid-out ", 0) == 0) {
            const long long count = std::stoll(line.substr(9));
            stretches.back().laidOut = count - before;
            before = count;
            stretches.emplace_back();
        } else {
            if (line.rfind("longest-stall ", 0) == 0)
                stretches.back().stall = std::stoll(line.substr(14));
            stretches.back().output += line + "\n";
        }
    }
    return stretches;
}

}  // namespace

// With the window shown on a real X server, an essay of the most rows the paper holds
// (8,000 rows of Hangul on the 1000-character paper) opens, and longer ones (160,000
// lines of words, one line of 2 MB) or one with a letter of 199,000 combining marks are
// refused with the box before any of their paragraphs is laid out, which is what costs
// in opening an essay: they are refused by counting, whatever the machine. The one the
// paper holds is laid out no more than twice a paragraph (its rows counted, then shown).
// The host itself is bounded and fails with a message.
TEST(QuillpadHost, LongEssaysOpenOrAreRefusedWithTheBoxBeforeTheyAreLaidOut)
{
    XvfbServer xvfb(1280, 900);
    ASSERT_TRUE(xvfb.Running());
    TestFolder folder;
    constexpr int kRows = 8000;
    const std::u16string row = u"가나다라마바사아자차카타파하거너더러머버서어저처커";  // 25 cells
    TestFolder::Write(folder / "Tenth_2.rtf", RtfParagraphs(row, kRows / 10));
    TestFolder::Write(folder / "Limit_2.rtf", RtfParagraphs(row, kRows));
    std::string lines = "{\\rtf1\\ansi ";
    for (int i = 0; i < 160000; ++i)
        lines += "line " + std::to_string(i) + "\\par ";
    TestFolder::Write(folder / "Lines_2.rtf", lines + "}");
    std::string words = "{\\rtf1\\ansi ";
    while (words.size() < 2000000)
        words += "essay paper words of a line ";
    TestFolder::Write(folder / "Words_2.rtf", words + "}");
    std::string marks = "{\\rtf1\\ansi a";
    for (int i = 0; i < 199000; ++i)
        marks += "\\u769?";  // a combining acute accent
    TestFolder::Write(folder / "Marks_2.rtf", marks + "}");

    std::string script = "init\nlaid-out\n";
    for (const char* essay : {"Tenth_2.rtf", "Limit_2.rtf", "Lines_2.rtf", "Words_2.rtf", "Marks_2.rtf"})
        script += "watch\nopen-local " + (folder / essay).string() + "\npump 300\nlongest-stall\nlaid-out\n";
    int status = 0;
    const std::string output = RunHost(folder, script, "", status, "DISPLAY=" + xvfb.Display() + " QT_QPA_PLATFORM=xcb", 300);
    ASSERT_NE(WEXITSTATUS(status), 124) << "the host did not end within 300 s:\n" << output;
    ASSERT_EQ(status, 0) << output;
    const std::vector<Stretch> stretches = Stretches(output);
    ASSERT_EQ(stretches.size(), 7u) << output;
    const Stretch& tenth = stretches[1];
    const Stretch& limit = stretches[2];
    std::printf("paragraphs laid out (longest stand-still, ms): a tenth %lld (%lld), at the limit %lld (%lld), "
                "refused %lld (%lld), %lld (%lld) and %lld (%lld)\n",
                tenth.laidOut, tenth.stall, limit.laidOut, limit.stall, stretches[3].laidOut, stretches[3].stall,
                stretches[4].laidOut, stretches[4].stall, stretches[5].laidOut, stretches[5].stall);
    EXPECT_EQ(tenth.output.find("box:"), std::string::npos) << tenth.output;
    EXPECT_EQ(limit.output.find("box:"), std::string::npos) << limit.output;
    EXPECT_NE(limit.output.find("notice 1003"), std::string::npos) << limit.output;
    // Both are laid out, which the count sees, and none of their paragraphs more than
    // twice: a paper that lays its paragraphs out again as they go in, or at each turn
    // of the window, stands still for as many times over.
    EXPECT_GT(tenth.laidOut, 0) << "the count missed the essay's layout";
    EXPECT_LE(tenth.laidOut, 2 * kRows / 10) << "an essay the paper holds was laid out again and again";
    EXPECT_GE(limit.laidOut, kRows) << "an essay the paper holds was not laid out to count its rows";
    EXPECT_LE(limit.laidOut, 2 * kRows) << "an essay the paper holds was laid out again and again";
    const std::string tooLong = "box: 원고지에 담을 수 없을 만큼 긴 논술자료입니다 (원고지 200쪽까지).";
    const std::string tooManyMarks = "box: 원고지 한 칸에 담을 수 없는 글자가 있습니다 (한 글자에 붙는 부호는 30개까지).";
    // The essay of marks is refused for its marks before its rows are counted, which
    // would lay its line of marks out.
    for (const auto& [refused, box] : {std::pair{stretches[3], tooLong}, std::pair{stretches[4], tooLong},
                                       std::pair{stretches[5], tooManyMarks}}) {
        EXPECT_NE(refused.output.find(box), std::string::npos) << refused.output;
        EXPECT_EQ(refused.laidOut, 0) << "a refused essay was laid out before it was refused:\n" << refused.output;
    }
}

// The host is killed while its Save uploads to a slow server: the essay's file is whole
// and listed as unsent, and no cut draft is under its name on the server. The next run
// lists it and keeps it through its normal end; the one after opens it from the list,
// and its Save sends the whole of it.
TEST(QuillpadHost, AnEssayWhoseSaveWasKilledIsListedKeptAndSent)
{
    FtpServer::Options slow;
    slow.rateBytesPerSecond = 2048;
    FtpServer server(slow);
    ASSERT_TRUE(server.Running()) << server.Error();
    FileServerAccount account(server);
    TestFolder folder;
    const fs::path essay = folder / "store" / "Quillpad" / "100" / "WritingTemp" / "kim" / "Long_2.rtf";
    const fs::path drafts = server.Root() / "DocFiles/_WRITING_TEMP_/kim";
    std::string text;
    for (int line = 1; line <= 60; ++line)
        text += (line > 1 ? "\\n" : "") + std::string("원고지에 쓴 긴 논술의 한 줄입니다 ") + std::to_string(line);
    {
        std::unique_ptr<ChildProcess> host =
            StartHost(folder, "init\nnew Long 2\ntype " + text + "\ncommand 3\n", ServerArguments(server));
        ASSERT_TRUE(PollUntil([&] { return LargestFileBelow(drafts) > 0 || host->Ended(); }, std::chrono::seconds(120)))
            << "the upload did not start";
        ASSERT_FALSE(host->Ended()) << TestFolder::Read(folder / "background.err");
        ::kill(host->Pid(), SIGKILL);
        PollUntil([&] { return host->Ended(); }, std::chrono::seconds(10));
    }
    const std::string whole = TestFolder::Read(essay);
    ASSERT_FALSE(whole.empty());
    ASSERT_LT(LargestFileBelow(drafts), whole.size()) << "the kill came after the upload";
    EXPECT_FALSE(fs::exists(drafts / "Long_2.rtf_kim")) << "a cut draft took the essay's name";
    // The cut store left its part file; beside it another client's is on its way.
    ASSERT_EQ(HiddenIn(drafts).size(), 1u);
    const std::string anothers = platform::ToUtf8(kits::NewFtpPartName());
    TestFolder::Write(drafts / anothers, "on its way");
    // Kept for this account alone, though the host's storage folder is open to every
    // account of the computer: another one reads neither the essay nor the list of kept
    // essays (and does read a file of the storage folder itself).
    const fs::path work = folder / "store" / "Quillpad" / "100";
    // (The storage folder is opened by hand: a folder made in the person's own is 0700.)
    for (const fs::path& open : {folder.Path(), folder / "store"})
        fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    TestFolder::Write(folder / "store" / "open.txt", "open");
    fs::permissions(folder / "store" / "open.txt", fs::perms::owner_read | fs::perms::owner_write |
                                                       fs::perms::group_read | fs::perms::others_read);
    if (const std::optional<bool> reads = OtherAccountReads(folder / "store" / "open.txt")) {
        EXPECT_TRUE(*reads) << "the check cannot see another account read";
        for (const fs::path& kept : {essay, work / "unsent-essays.txt"}) {
            ASSERT_TRUE(fs::exists(kept)) << kept;
            EXPECT_EQ(OtherAccountReads(kept), false) << "another account reads " << kept;
        }
    }
    EXPECT_EQ(fs::status(work).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(work / "unsent-essays.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // A start and a normal end: the essay is listed and stays.
    int status = 0;
    std::string output = RunHost(folder, "init\nlist\n", ServerArguments(server), status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("row 0 Long_2.rtf\n"), std::string::npos) << output;
    EXPECT_EQ(TestFolder::Read(essay), whole) << "the essay's file is gone or changed after a normal end";

    // Opened from the list: this computer's whole text; Save sends it.
    output = RunHost(folder, "init\nopen-row 0\nshown-text\ncommand 3\n", ServerArguments(server), status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("box:"), std::string::npos) << output;
    EXPECT_NE(output.find("shown-text " + text + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find("command 3 -> 1\n"), std::string::npos) << output;
    EXPECT_EQ(TestFolder::Read(drafts / "Long_2.rtf_kim"), whole);
    // The part file the killed store left is gone; the other's stays.
    EXPECT_EQ(HiddenIn(drafts), std::vector<std::string>{anothers});
}

// The server keeps an older draft ("Version one") beside a newer local text that a run
// ended with: the newer is offered, opened on Yes, and the older stays as an essay of its
// own; Save then stores the newer.
TEST(QuillpadHost, TheNewerOfALocalEssayAndAnOlderServerDraftIsOffered)
{
    FtpServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    FileServerAccount account(server);
    TestFolder folder;
    const fs::path essays = folder / "store" / "Quillpad" / "100" / "WritingTemp" / "kim";
    const fs::path draft = server.Root() / "DocFiles/_WRITING_TEMP_/kim/Essay_1.rtf_kim";
    int status = 0;
    std::string output = RunHost(folder, "init\nnew Essay 1\ntype Version one\ncommand 3\ntype \\nVersion two\n",
                                 ServerArguments(server), status);
    ASSERT_EQ(status, 0) << output;
    ASSERT_TRUE(fs::exists(draft)) << output;
    const std::string older = TestFolder::Read(draft);

    output = RunHost(folder,
                     "init\nlist\nanswer yes\nopen-server 0\nshown-text\nlist\n"
                     "essay-text " + (essays / "Essay-2_1.rtf").string() + "\ncommand 3\n",
                     ServerArguments(server), status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("더 나중에 고친 것은 이 컴퓨터의 논술입니다.\n이 컴퓨터의 논술을 여시겠습니까?"), std::string::npos)
        << output;
    EXPECT_NE(output.find("shown-text Version one\\nVersion two\n"), std::string::npos) << output;
    EXPECT_NE(output.find("row 1 Essay-2_1.rtf\n"), std::string::npos) << output;
    EXPECT_NE(output.find("essay-text Version one\n"), std::string::npos) << output;
    EXPECT_NE(output.find("command 3 -> 1\n"), std::string::npos) << output;
    EXPECT_NE(TestFolder::Read(draft), older);
    EXPECT_NE(TestFolder::Read(draft).find("Version two"), std::string::npos);
}

// A title is refused with words when the essay is made if a name made from it would not
// fit a file name (255 bytes): 85 and 100 Hangul (255 and 300 bytes) are refused and no
// essay opens; the longest that fits (237 bytes for the user kim, counting the page of the
// essay kept aside as "<title>-999") and 78 Hangul are saved twice, submitted, and opened
// on another board.
TEST(QuillpadHost, ATitleTooLongForAFileNameIsRefusedWhenTheEssayIsMade)
{
    FtpServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    FileServerAccount account(server);
    const auto hangul = [](int count) {
        std::string title;
        for (int i = 0; i < count; ++i)
            title += "가";
        return title;
    };
    const struct {
        std::string title;
        bool made;
    } cases[] = {{hangul(85), false}, {hangul(100), false}, {hangul(79), true}, {hangul(78), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.title.size()) + " bytes");
        TestFolder folder;
        int status = 0;
        const std::string output = RunHost(
            folder,
            "init\nnew " + c.title + " 1\n" + (c.made ? "type 제목이 긴 논술\ncommand 3\ntype  다시\n" : "") +
                "command 3\ncommand 6\n",
            ServerArguments(server), status);
        ASSERT_EQ(status, 0) << output;
        const std::string refused = "box: 논술 제목이 너무 깁니다. 제목은 237바이트까지 쓸 수 있습니다(한글은 한 글자가 3바이트): 지금 " +
                                    std::to_string(c.title.size()) + "바이트입니다.\n";
        if (!c.made) {
            EXPECT_NE(output.find(refused), std::string::npos) << output;
            EXPECT_EQ(output.find("notice 1003"), std::string::npos) << "an essay opened:\n" << output;
            EXPECT_NE(output.find("command 3 -> 0\n"), std::string::npos) << output;
            continue;
        }
        EXPECT_EQ(output.find("box:"), std::string::npos) << output;
        const std::size_t firstSave = output.find("command 3 -> 1\n");
        ASSERT_NE(firstSave, std::string::npos) << output;
        EXPECT_NE(output.find("command 3 -> 1\n", firstSave + 1), std::string::npos) << "the second save:\n" << output;
        EXPECT_TRUE(fs::is_regular_file(server.Root() / "DocFiles/_WRITING_TEMP_/kim" / (c.title + "_1.rtf_kim")));
        const fs::path pages = server.Root() / "DocFiles/_WRITING_/t01/Kim(kim)_kim" / (c.title + "_1_kim");
        EXPECT_TRUE(fs::is_regular_file(pages / (c.title + "_1-001.jpg_kim"))) << output;
        // Another board opens it.
        TestFolder other;
        const std::string opened = RunHost(other, "init\nopen-server 0\nshown-text\n", ServerArguments(server), status);
        ASSERT_EQ(status, 0) << opened;
        EXPECT_NE(opened.find("shown-text 제목이 긴 논술다시\n"), std::string::npos) << opened;
    }
}

// Two boards of one user have one essay open, with one data folder between them and with
// one each. A saves; B opens A's draft from the server, writes and saves; A writes and
// saves again: A is told that the server's copy changed since, and keeps both (its text
// as Essay-2_1.rtf, B's draft untouched). A ends while B still runs; B's next Save
// writes its file and stores its draft.
TEST(QuillpadHost, TwoBoardsOfOneUserSavingOneEssayReplaceNothingUnasked)
{
    FtpServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    FileServerAccount account(server);
    const fs::path drafts = server.Root() / "DocFiles/_WRITING_TEMP_/kim";
    for (const bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "one data folder" : "two data folders");
        TestFolder a;
        TestFolder bOwn;
        const TestFolder& b = shared ? a : bOwn;
        TestFolder steps;
        const std::string goA = (steps / "go-a").string();
        const std::string goB = (steps / "go-b").string();
        const std::string goB2 = (steps / "go-b2").string();
        std::unique_ptr<ChildProcess> boardA =
            StartHost(a,
                      "init\nnew Essay 1\ntype A의 글\ncommand 3\nwait-file " + goA +
                          "\ntype  다시\nanswer yes\ncommand 3\nlist\n",
                      ServerArguments(server));
        fs::create_directories(b.Path());
        const fs::path bScript = steps / "b.txt";
        std::ofstream(bScript) << "init\nwait-file " + goB + "\nopen-server 0\ntype B의 글\ncommand 3\nwait-file " +
                                      goB2 + "\ntype  끝\ncommand 3\n";
        std::vector<std::string> args{(fs::current_path() / "quillpadhost").string(), "--storage",
                                      (b / "store").string()};
        for (const std::string& word : {std::string("--server"), std::string("127.0.0.1"),
                                        std::to_string(server.Port()), std::string("--user"), std::string("kim"),
                                        std::string("Kim"), std::string("--script"), bScript.string()})
            args.push_back(word);
        // B's own application data folder either way: only the storage folder is shared.
        ::setenv("VARSK_LOCAL_APPDATA", bOwn.Path().c_str(), 1);
        ChildProcess boardB(args, steps / "b.err");
        ::unsetenv("VARSK_LOCAL_APPDATA");

        std::string saidA;
        std::string saidB;
        const auto readUntil = [](ChildProcess& host, std::string& said, const std::string& wanted) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (std::chrono::steady_clock::now() < deadline) {
                const std::string line = host.ReadLine(std::chrono::seconds(1));
                if (!line.empty())
                    said += line + "\n";
                if (line.rfind(wanted, 0) == 0)
                    return true;
                if (line.empty() && host.Ended())
                    return false;
            }
            return false;
        };
        ASSERT_TRUE(readUntil(*boardA, saidA, "command 3 -> ")) << saidA;
        ASSERT_NE(saidA.find("command 3 -> 1"), std::string::npos) << saidA;
        TestFolder::Write(goB, "");
        ASSERT_TRUE(readUntil(boardB, saidB, "command 3 -> ")) << saidB << TestFolder::Read(steps / "b.err");
        ASSERT_NE(saidB.find("command 3 -> 1"), std::string::npos) << saidB;
        const std::string draftB = TestFolder::Read(drafts / "Essay_1.rtf_kim");
        EXPECT_EQ(DraftText(draftB), L"A의 글B의 글");

        TestFolder::Write(goA, "");
        ASSERT_TRUE(readUntil(*boardA, saidA, "row 1 ")) << saidA;
        EXPECT_NE(saidA.find("box: 서버에 있는 이 논술(Essay_1.rtf)이 이 창에서 열거나 저장한 뒤에 바뀌었습니다."),
                  std::string::npos)
            << saidA;
        EXPECT_NE(saidA.find("[예]: 둘 다 남깁니다. 이 글은 'Essay-2_1.rtf'(으)로 저장하고"), std::string::npos) << saidA;
        EXPECT_NE(saidA.find("row 1 Essay-2_1.rtf"), std::string::npos) << saidA;
        EXPECT_EQ(TestFolder::Read(drafts / "Essay_1.rtf_kim"), draftB) << "B's draft was replaced";
        EXPECT_EQ(DraftText(TestFolder::Read(drafts / "Essay-2_1.rtf_kim")), L"A의 글다시");
        ASSERT_TRUE(PollUntil([&] { return boardA->Ended(); }, std::chrono::seconds(60))) << "A did not end";

        TestFolder::Write(goB2, "");
        ASSERT_TRUE(readUntil(boardB, saidB, "command 3 -> ")) << saidB;
        EXPECT_NE(saidB.rfind("command 3 -> 1"), std::string::npos) << saidB;
        EXPECT_EQ(saidB.find("box:"), std::string::npos) << saidB;
        EXPECT_EQ(DraftText(TestFolder::Read(drafts / "Essay_1.rtf_kim")), L"A의 글B의 글끝");
        PollUntil([&] { return boardB.Ended(); }, std::chrono::seconds(60));
        fs::remove_all(drafts);
    }
}

namespace {

// The files in a folder, by name, with their bytes.
// The pages in a folder by name (a hand-in's mark, "<title>-000.mark_<user>", left out).
std::map<std::string, std::string> FilesIn(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && entry.path().filename().string().find("-000.mark_") == std::string::npos)
            files[entry.path().filename().string()] = TestFolder::Read(entry.path());
    return files;
}

std::string Sha256(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

// Writes `pages` into `folder` with the mark of Kim's "Essay_1" as a hand-in writes it,
// its last page at `lastPageTime` on the server's clock (seconds since 1970).
void PlantMarkedHandIn(const fs::path& folder, const std::map<std::string, std::string>& pages,
                       std::int64_t lastPageTime)
{
    fs::create_directories(folder);
    std::string mark = "hand-in mark 1\n";
    for (const auto& [name, bytes] : pages) {
        TestFolder::Write(folder / name, bytes);
        mark += "page " + std::to_string(bytes.size()) + " " + Sha256(bytes) + " " + name + "\n";
    }
    mark += "last-page-time " + std::to_string(lastPageTime) + "\n";
    TestFolder::Write(folder / "Essay_1-000.mark_kim", mark + "end " + Sha256(mark) + "\n");
}

// Sets every file in `folder` (and the folder) to `age` ago.
void AgeFiles(const fs::path& folder, std::chrono::seconds age)
{
    const auto then = fs::file_time_type::clock::now() - age;
    for (const auto& entry : fs::directory_iterator(folder))
        fs::last_write_time(entry.path(), then);
    fs::last_write_time(folder, then);
}

std::int64_t NowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Kim hands in a new essay "Essay 1" of 41 lines, three pages, with no box: the output.
std::string HandInThreePages(const TestFolder& folder, const FtpServer& server)
{
    std::string lines;
    for (int i = 1; i <= 41; ++i)
        lines += (i > 1 ? "\\n" : "") + std::string("줄 ") + std::to_string(i);
    int status = 0;
    std::string output =
        RunHost(folder, "init\nnew Essay 1\ntype " + lines + "\ncommand 6\n", ServerArguments(server), status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("box:"), std::string::npos) << output;
    return output;
}

// A server on the store of `server` that answers `commands` ("MKD") 3 s late, its commands
// logged to `log` when one is named: a hand-in through it can be cut at that moment.
std::unique_ptr<FtpServer> LateServerOnTheStore(const FtpServer& server, const std::string& commands,
                                                const fs::path& log = {})
{
    FtpServer::Options late;
    late.root = server.Root();
    late.replyDelayMs = 3000;
    late.slowCommands = commands;
    late.commandLog = log;
    return std::make_unique<FtpServer>(late);
}

// The server back on `port` over the store of `server`, with nothing slow, its commands
// logged to `log`: a journal is of the server (address and port) it was written for.
std::unique_ptr<FtpServer> ServerBackOnItsPort(const FtpServer& server, int port, const fs::path& log)
{
    FtpServer::Options back;
    back.root = server.Root();
    back.port = port;
    back.commandLog = log;
    return std::make_unique<FtpServer>(back);
}

// The first computer's second hand-in of the three-page essay, through a server on the
// store of `server` that sits on every MKD, cut right after its earlier hand-in stepped
// aside: the host killed, or that server stopped, while its new pages wait for the name's
// lock. The earlier hand-in is then only under its hidden name, beside the new pages.
// `port`: that server's port (a journal names the server it was written for); `said`:
// what the host said after the cut.
void CutRightAfterTheSetAside(const TestFolder& first, const FtpServer& server, bool kill, int* port = nullptr,
                              std::string* said = nullptr)
{
    const fs::path student = server.Root() / "DocFiles/_WRITING_/t01/Kim(kim)_kim";
    const fs::path handIn = student / "Essay_1_kim";
    const fs::path aside = student / platform::ToUtf8(kits::FtpSetAsideName(L"Essay_1_kim"));
    const std::map<std::string, std::string> earlier = FilesIn(handIn);
    std::unique_ptr<FtpServer> slow = LateServerOnTheStore(server, "MKD");
    ASSERT_TRUE(slow->Running()) << slow->Error();
    std::unique_ptr<ChildProcess> host =
        StartHost(first, "init\nopen-server 0\ntype  다시\ncommand 6\n", ServerArguments(*slow));
    const auto steppedAside = [&] {
        if (fs::exists(handIn) || FilesIn(aside) != earlier)
            return false;
        const std::vector<std::string> hidden = HiddenIn(student);
        return std::none_of(hidden.begin(), hidden.end(),
                            [](const std::string& name) { return name.rfind(".~lock-", 0) == 0; });
    };
    ASSERT_TRUE(PollUntil([&] { return steppedAside() || host->Ended(); }, std::chrono::seconds(180)))
        << "the earlier hand-in was not set aside";
    ASSERT_FALSE(host->Ended()) << TestFolder::Read(first / "background.err");
    if (kill)
        ::kill(host->Pid(), SIGKILL);
    else
        slow->Stop();
    EXPECT_TRUE(PollUntil([&] { return host->Ended(); }, std::chrono::seconds(60)));
    for (std::string line; said && !(line = host->ReadLine(std::chrono::seconds(5))).empty();)
        *said += line + "\n";
    if (port)
        *port = slow->Port();
    ASSERT_FALSE(fs::exists(handIn)) << "the cut did not come right after the set-aside";
}

}  // namespace

// A hand-in is whole or not there. A 3-page essay is handed in; a second 3-page hand-in
// of it is cut off at its second page (the host killed): the first one's pages stay as
// they were, with nothing of the second beside them. A later 1-page hand-in replaces
// all three pages.
TEST(QuillpadHost, AHandInIsWholeOrNotThereAndReplacesAllEarlierPages)
{
    FtpServer::Options slow;
    slow.rateBytesPerSecond = 50 * 1024;
    FtpServer server(slow);
    ASSERT_TRUE(server.Running()) << server.Error();
    FileServerAccount account(server);
    const fs::path student = server.Root() / "DocFiles/_WRITING_/t01/Kim(kim)_kim";
    const fs::path handIn = student / "Essay_1_kim";
    TestFolder folder;
    int status = 0;
    std::string output = HandInThreePages(folder, server);
    const std::map<std::string, std::string> first = FilesIn(handIn);
    ASSERT_EQ(first.size(), 3u) << output;
    for (const char* page : {"Essay_1-001.jpg_kim", "Essay_1-002.jpg_kim", "Essay_1-003.jpg_kim"})
        EXPECT_TRUE(first.count(page)) << page;

    // The second hand-in, killed once its first page is stored and its second is on its way.
    {
        std::unique_ptr<ChildProcess> host =
            StartHost(folder, "init\nopen-server 0\ntype  다시\ncommand 6\n", ServerArguments(server));
        const auto secondPageMoving = [&] {
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(student, ec)) {
                const std::string name = entry.path().filename().string();
                if (name.rfind(".~part-", 0) != 0 || !fs::exists(entry.path() / "Essay_1-001.jpg_kim"))
                    continue;
                for (const auto& file : fs::directory_iterator(entry.path(), ec))
                    if (file.path().filename().string().rfind(".~part-", 0) == 0 && file.file_size(ec) > 0)
                        return true;
            }
            return false;
        };
        ASSERT_TRUE(PollUntil([&] { return secondPageMoving() || host->Ended(); }, std::chrono::seconds(120)))
            << "the second page did not start";
        ASSERT_FALSE(host->Ended()) << TestFolder::Read(folder / "background.err");
        ::kill(host->Pid(), SIGKILL);
        PollUntil([&] { return host->Ended(); }, std::chrono::seconds(10));
    }
    EXPECT_EQ(FilesIn(handIn), first) << "the cut hand-in changed the earlier one";

    output = RunHost(folder, "init\nopen-server 0\nclear\ntype 한 쪽\ncommand 6\n", ServerArguments(server), status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("box:"), std::string::npos) << output;
    const std::map<std::string, std::string> last = FilesIn(handIn);
    ASSERT_EQ(last.size(), 1u) << output;
    ASSERT_TRUE(last.count("Essay_1-001.jpg_kim"));
    EXPECT_NE(last.at("Essay_1-001.jpg_kim"), first.at("Essay_1-001.jpg_kim"));
}

// A hand-in cut right after the earlier one stepped aside (the host killed, or the
// server stopped, while the new pages wait to take the name) leaves the earlier pages
// and the new ones under hidden names. The next hand-in of the essay, on that server,
// first puts the earlier one back under its name and removes the hidden folders, then
// replaces it: the submission is whole at every step, and nothing hidden is left.
// Before that, the board's bare next start (no list opened) already puts the earlier one
// back under its name as soon as the server answers.
TEST(QuillpadHost, AHandInCutRightAfterTheEarlierSteppedAsideIsPutRightByTheNext)
{
    for (const bool kill : {true, false}) {
        SCOPED_TRACE(kill ? "host killed" : "server stopped");
        FtpServer server;
        ASSERT_TRUE(server.Running()) << server.Error();
        FileServerAccount account(server);
        const fs::path student = server.Root() / "DocFiles/_WRITING_/t01/Kim(kim)_kim";
        const fs::path handIn = student / "Essay_1_kim";
        TestFolder folder;
        int status = 0;
        std::string output = HandInThreePages(folder, server);
        const std::map<std::string, std::string> first = FilesIn(handIn);
        ASSERT_EQ(first.size(), 3u) << output;

        int port = 0;
        std::string said;
        ASSERT_NO_FATAL_FAILURE(CutRightAfterTheSetAside(folder, server, kill, &port, &said));
        const std::string earlierName = platform::ToUtf8(kits::FtpSetAsideName(L"Essay_1_kim"));
        if (!kill) {
            // The box of the failed hand-in says where the earlier one is and that it comes back.
            EXPECT_NE(said.find("box: 논술자료 제출 실패"), std::string::npos) << said;
            EXPECT_NE(said.find(earlierName), std::string::npos) << said;
            EXPECT_NE(said.find("돌아옵니다"), std::string::npos) << said;
        }

        // The server back on its port, with nothing slow.
        const std::unique_ptr<FtpServer> back = ServerBackOnItsPort(server, port, folder / "commands.log");
        FtpServer& again = *back;
        ASSERT_TRUE(again.Running()) << again.Error();
        // A bare start, which opens no list: the earlier hand-in is back under its name
        // at once, and nothing hidden stays.
        output = RunHost(folder, "init\n", ServerArguments(again), status, {}, 90);
        ASSERT_EQ(status, 0) << output;
        EXPECT_TRUE(FilesIn(handIn) == first) << FilesIn(handIn).size() << " page(s) under the name\n" << output;
        EXPECT_TRUE(HiddenIn(student).empty()) << HiddenIn(student).front();
        output = RunHost(folder, "init\nopen-server 0\nclear\ntype 한 쪽\ncommand 6\n", ServerArguments(again), status);
        ASSERT_EQ(status, 0) << output;
        EXPECT_EQ(output.find("box:"), std::string::npos) << output;
        EXPECT_EQ(again.CommandsSeen("RNFR /DocFiles/_WRITING_/t01/Kim(kim)_kim/" + earlierName), 1)
            << "the earlier hand-in was not put back first";
        const std::map<std::string, std::string> last = FilesIn(handIn);
        ASSERT_EQ(last.size(), 1u) << output;
        EXPECT_NE(last.begin()->second, first.at("Essay_1-001.jpg_kim"));
        std::vector<std::string> hidden;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(student, ec))
            if (entry.path().filename().string().rfind(".~", 0) == 0)
                hidden.push_back(entry.path().filename().string());
        EXPECT_TRUE(hidden.empty()) << hidden.front();
        for (const auto& entry : fs::recursive_directory_iterator(folder.Path(), ec))
            EXPECT_NE(entry.path().extension(), ".journal") << entry.path();
    }
}

// What a hand-in cut right after the earlier one stepped aside left is put right from
// another computer too, which keeps no record of it: its hand-in of the essay first puts
// the earlier one back under its name (the hidden name it stepped aside to follows from
// the name), then replaces it; the cut computer's next start removes its own pages. And
// another computer never undoes a live hand-in: one held right after its earlier one
// stepped aside, while the other computer hands in (putting that earlier one back first),
// finds the name taken when it goes on and takes it all the same, whole.
TEST(QuillpadHost, AnotherComputersHandInPutsBackWhatACutLeftAsideAndNeverUndoesALiveOne)
{
    const std::string studentPath = "/DocFiles/_WRITING_/t01/Kim(kim)_kim";
    const std::string aside = platform::ToUtf8(kits::FtpSetAsideName(L"Essay_1_kim"));
    for (const bool live : {false, true}) {
        SCOPED_TRACE(live ? "first computer held" : "first computer killed");
        TestFolder first, second;  // the data folders of two computers
        FtpServer::Options logged;
        logged.commandLog = second / "commands.log";
        FtpServer server(logged);
        ASSERT_TRUE(server.Running()) << server.Error();
        FileServerAccount account(server);
        const fs::path student = server.Root() / "DocFiles/_WRITING_/t01/Kim(kim)_kim";
        const fs::path handIn = student / "Essay_1_kim";
        int status = 0;
        std::string output = HandInThreePages(first, server);
        const std::map<std::string, std::string> earlier = FilesIn(handIn);
        ASSERT_EQ(earlier.size(), 3u) << output;

        // The first computer's next hand-in goes through a server on the same store that
        // sits on every MKD (killed while the new pages wait for the name's lock) or every
        // RMD (held while it lets go of the name's lock right after the set-aside, its mark
        // removed, before it asks for the name again).
        std::unique_ptr<FtpServer> slow = LateServerOnTheStore(server, live ? "RMD" : "MKD");
        ASSERT_TRUE(slow->Running()) << slow->Error();
        std::unique_ptr<ChildProcess> host =
            StartHost(first, "init\nopen-server 0\ntype  다시\ncommand 6\n", ServerArguments(*slow));
        const fs::path nameLock = student / platform::ToUtf8(kits::FtpLockName(L"Essay_1_kim"));
        const auto steppedAside = [&] {
            if (fs::exists(handIn) || FilesIn(student / aside) != earlier)
                return false;
            if (live)
                return fs::exists(nameLock) && !fs::exists(nameLock / "mark");
            const std::vector<std::string> hidden = HiddenIn(student);
            return std::none_of(hidden.begin(), hidden.end(),
                                [](const std::string& name) { return name.rfind(".~lock-", 0) == 0; });
        };
        ASSERT_TRUE(PollUntil([&] { return steppedAside() || host->Ended(); }, std::chrono::seconds(180)))
            << "the earlier hand-in was not set aside";
        ASSERT_FALSE(host->Ended()) << TestFolder::Read(first / "background.err");
        ::kill(host->Pid(), live ? SIGSTOP : SIGKILL);
        if (!live)
            EXPECT_TRUE(PollUntil([&] { return host->Ended(); }, std::chrono::seconds(60)));

        // The second computer hands the essay in: the earlier one comes back first.
        const std::string putBack = "RNFR " + studentPath + "/" + aside;
        const int asked = server.CommandsSeen(putBack);
        output = RunHost(second, "init\nwait-look\nopen-server 0\nclear\ntype 한 쪽\ncommand 6\n",
                         ServerArguments(server), status);
        ASSERT_EQ(status, 0) << output;
        EXPECT_NE(output.find("command 6 -> 1"), std::string::npos) << output;
        EXPECT_EQ(output.find("box:"), std::string::npos) << output;
        EXPECT_EQ(server.CommandsSeen(putBack), asked + 1) << "the earlier one was not put back";
        EXPECT_EQ(FilesIn(handIn).size(), 1u) << output;
        EXPECT_FALSE(fs::exists(student / aside)) << "the earlier hand-in stayed hidden";

        if (!live) {
            // The cut computer's next start removes the pages its hand-in left hidden and
            // leaves the other computer's hand-in as it is.
            const int port = slow->Port();
            slow.reset();
            const std::unique_ptr<FtpServer> back = ServerBackOnItsPort(server, port, first / "commands.log");
            ASSERT_TRUE(back->Running()) << back->Error();
            output = RunHost(first, "init\n", ServerArguments(*back), status, {}, 90);
            ASSERT_EQ(status, 0) << output;
            EXPECT_EQ(FilesIn(handIn).size(), 1u) << output;
        } else {
            // The held hand-in goes on and takes the name, whole.
            ::kill(host->Pid(), SIGCONT);
            std::string said;
            for (std::string line; !(line = host->ReadLine(std::chrono::seconds(120))).empty();)
                said += line + "\n";
            EXPECT_TRUE(PollUntil([&] { return host->Ended(); }, std::chrono::seconds(60)));
            EXPECT_NE(said.find("command 6 -> 1"), std::string::npos) << said;
            EXPECT_EQ(said.find("box:"), std::string::npos) << said;
            const std::map<std::string, std::string> last = FilesIn(handIn);
            EXPECT_EQ(last.size(), 3u) << said;
            EXPECT_TRUE(last != earlier) << "the earlier hand-in is under the name";
        }
        const std::vector<std::string> hidden = HiddenIn(student);
        EXPECT_TRUE(hidden.empty()) << hidden.front();
    }
}

namespace {

// How long ago anything in `folder` (the folder or one of its entries) last changed.
std::chrono::seconds SinceLastChangeIn(const fs::path& folder)
{
    std::error_code ec;
    fs::file_time_type newest = fs::last_write_time(folder, ec);
    for (const auto& entry : fs::directory_iterator(folder, ec))
        newest = std::max(newest, fs::last_write_time(entry.path(), ec));
    return std::chrono::duration_cast<std::chrono::seconds>(fs::file_time_type::clock::now() - newest);
}

}  // namespace

// A hand-in cut right after its earlier one stepped aside (the host killed, or the server
// stopped) on one computer; the student goes on at another, which keeps no record of it.
// That computer's bare start, which opens no list, finds the earlier hand-in under the
// hidden name its submission folder's name gives, and puts it back under its name at
// once. The cut hand-in's own pages stay while they may still be on their way; once
// nothing in them changed for longer than a hand-in that runs goes without a change (a
// bound shortened here), the next hand-in of that computer removes them: nothing hidden
// is left.
TEST(QuillpadHost, AnotherComputersBareStartPutsBackWhatACutLeftAsideAndItsNextHandInLeavesNothing)
{
    for (const bool kill : {true, false}) {
        SCOPED_TRACE(kill ? "host killed" : "server stopped");
        TestFolder first, second;  // the data folders of two computers
        FtpServer server;
        ASSERT_TRUE(server.Running()) << server.Error();
        FileServerAccount account(server);
        const fs::path student = server.Root() / "DocFiles/_WRITING_/t01/Kim(kim)_kim";
        const fs::path handIn = student / "Essay_1_kim";
        std::string output = HandInThreePages(first, server);
        const std::map<std::string, std::string> earlier = FilesIn(handIn);
        ASSERT_EQ(earlier.size(), 3u) << output;
        ASSERT_NO_FATAL_FAILURE(CutRightAfterTheSetAside(first, server, kill));
        ASSERT_EQ(HiddenIn(student).size(), 2u) << "not the earlier hand-in aside and the new pages alone";

        int status = 0;
        output = RunHost(second, "init\nwait-look\n", ServerArguments(server), status, {}, 90);
        ASSERT_EQ(status, 0) << output;
        EXPECT_TRUE(FilesIn(handIn) == earlier) << FilesIn(handIn).size() << " page(s) under the name\n" << output;
        const std::vector<std::string> left = HiddenIn(student);
        ASSERT_EQ(left.size(), 1u) << "the cut hand-in's pages went while they may be on their way";
        EXPECT_NE(FilesIn(student / left.front()).size(), 0u);

        // The bound on the server's clock, which is this computer's here.
        ASSERT_TRUE(PollUntil([&] { return SinceLastChangeIn(student / left.front()) >= std::chrono::seconds(3); },
                              std::chrono::seconds(30)));
        output = RunHost(second, "init\nopen-server 0\nclear\ntype 한 쪽\ncommand 6\n", ServerArguments(server),
                         status, "VARSK_HANDIN_PAGES_BOUND_MS=1000");
        ASSERT_EQ(status, 0) << output;
        EXPECT_NE(output.find("command 6 -> 1"), std::string::npos) << output;
        EXPECT_EQ(output.find("box:"), std::string::npos) << output;
        EXPECT_EQ(FilesIn(handIn).size(), 1u) << output;
        const std::vector<std::string> hidden = HiddenIn(student);
        EXPECT_TRUE(hidden.empty()) << hidden.front();
    }
}

// An earlier hand-in left aside by a cut swap, its name free, while the name's lock is on
// the server and marked live (another computer's swap at work, or one whose holder died
// and whose bound has not passed): a bare start does not wait on it and leaves the
// earlier one aside for the next hand-in of the essay, which waits on the lock as every
// store does. Once the lock is gone, the next start puts the earlier one back.
TEST(QuillpadHost, ABareStartLeavesASetAsideWhoseNameIsLockedAndNeverWaitsOnIt)
{
    FtpServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    FileServerAccount account(server);
    const fs::path student = server.Root() / "DocFiles/_WRITING_/t01/Kim(kim)_kim";
    const fs::path handIn = student / "Essay_1_kim";
    const fs::path aside = student / platform::ToUtf8(kits::FtpSetAsideName(L"Essay_1_kim"));
    const fs::path nameLock = student / platform::ToUtf8(kits::FtpLockName(L"Essay_1_kim"));
    TestFolder first, second;
    std::string output = HandInThreePages(first, server);
    const std::map<std::string, std::string> earlier = FilesIn(handIn);
    ASSERT_EQ(earlier.size(), 3u) << output;
    fs::rename(handIn, aside);
    fs::create_directory(nameLock);
    TestFolder::Write(nameLock / "mark", "0123456789abcdef 600000 1\n");

    int status = 0;
    output = RunHost(second, "init\nwait-look\n", ServerArguments(server), status, {}, 60);
    ASSERT_EQ(status, 0) << "the start waited on the name's lock\n" << output;
    EXPECT_FALSE(fs::exists(handIn));
    EXPECT_TRUE(FilesIn(aside) == earlier);
    EXPECT_EQ(TestFolder::Read(nameLock / "mark"), "0123456789abcdef 600000 1\n");

    fs::remove_all(nameLock);  // its holder lets go
    output = RunHost(second, "init\nwait-look\n", ServerArguments(server), status, {}, 60);
    ASSERT_EQ(status, 0) << output;
    EXPECT_TRUE(FilesIn(handIn) == earlier) << FilesIn(handIn).size() << " page(s) under the name\n" << output;
    EXPECT_TRUE(HiddenIn(student).empty()) << HiddenIn(student).front();
}

// What a swap cut after its set-aside left beside the essay's name, at a bare start (any
// school account may write the folder): what is aside goes only when the name holds a
// hand-in in its own form, its mark whole, its pages those the mark names by name, size
// and digest, later than what is aside, and what is aside holds the essay's pages alone.
// A person's plain file, a folder of other files, one page of three, a page name of a
// foreign kind, a hand-in of an earlier version (no mark), a page changed or added after
// its mark, a mark cut short, or a marked hand-in earlier than what is aside: nothing is
// deleted.
TEST(QuillpadHost, ABareStartDeletesASetAsideOnlyForALaterHandInInItsOwnForm)
{
    enum class Name { kPlainFile, kStrayFolder, kUnmarked, kOnePage, kForeignPage, kMarked, kChangedPage, kAddedPage,
                      kMarkedEarlier, kCutMark };
    const struct {
        const char* what;
        Name name;
        bool otherPageAside;  // what is aside holds another essay's page too
        bool removed;
    } cases[] = {
        {"a plain file under the name", Name::kPlainFile, false, false},
        {"a stray folder under the name", Name::kStrayFolder, false, false},
        {"a later hand-in of an earlier version, without a mark", Name::kUnmarked, false, false},
        {"one page of three under the name", Name::kOnePage, false, false},
        {"a page name of a foreign kind under the name", Name::kForeignPage, false, false},
        {"a marked hand-in, one page changed after its mark", Name::kChangedPage, false, false},
        {"a marked hand-in with a page its mark does not name", Name::kAddedPage, false, false},
        {"a marked hand-in earlier than what is aside", Name::kMarkedEarlier, false, false},
        {"a hand-in whose mark was cut short", Name::kCutMark, false, false},
        {"a marked later hand-in, another essay's page aside", Name::kMarked, true, false},
        {"a marked later hand-in", Name::kMarked, false, true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        FtpServer server;
        ASSERT_TRUE(server.Running()) << server.Error();
        FileServerAccount account(server);
        const fs::path student = server.Root() / "DocFiles/_WRITING_/t01/Kim(kim)_kim";
        const fs::path handIn = student / "Essay_1_kim";
        const fs::path aside = student / platform::ToUtf8(kits::FtpSetAsideName(L"Essay_1_kim"));
        TestFolder first, second;
        std::string output = HandInThreePages(first, server);
        std::map<std::string, std::string> earlier = FilesIn(handIn);
        ASSERT_EQ(earlier.size(), 3u) << output;
        ASSERT_TRUE(fs::exists(handIn / "Essay_1-000.mark_kim")) << "a hand-in carries its mark";
        fs::rename(handIn, aside);
        AgeFiles(aside, std::chrono::minutes(10));
        std::map<std::string, std::string> later;
        for (const auto& [name, bytes] : earlier)
            later[name] = "later " + bytes;
        switch (each.name) {
        case Name::kPlainFile: TestFolder::Write(handIn, "a person's own file"); break;
        case Name::kStrayFolder:
            fs::create_directory(handIn);
            TestFolder::Write(handIn / "notes.txt", "not a page");
            break;
        case Name::kUnmarked:
            fs::create_directory(handIn);
            for (const auto& [name, bytes] : later)
                TestFolder::Write(handIn / name, bytes);
            break;
        case Name::kOnePage:
            fs::create_directory(handIn);
            TestFolder::Write(handIn / "Essay_1-002.jpg_kim", later["Essay_1-002.jpg_kim"]);
            break;
        case Name::kForeignPage:
            fs::create_directory(handIn);
            TestFolder::Write(handIn / "Essay_1-999999.exe_kim", "not a page of a hand-in");
            break;
        case Name::kMarked: PlantMarkedHandIn(handIn, later, NowSeconds()); break;
        case Name::kChangedPage:
            PlantMarkedHandIn(handIn, later, NowSeconds());
            TestFolder::Write(handIn / "Essay_1-002.jpg_kim", "LATER " + earlier["Essay_1-002.jpg_kim"]);
            break;
        case Name::kAddedPage:
            PlantMarkedHandIn(handIn, later, NowSeconds());
            TestFolder::Write(handIn / "Essay_1-004.jpg_kim", "a page the mark does not name");
            break;
        case Name::kMarkedEarlier: PlantMarkedHandIn(handIn, later, NowSeconds() - 3600); break;
        case Name::kCutMark: {
            PlantMarkedHandIn(handIn, later, NowSeconds());
            const std::string mark = TestFolder::Read(handIn / "Essay_1-000.mark_kim");
            TestFolder::Write(handIn / "Essay_1-000.mark_kim", mark.substr(0, mark.find("end ")));
            break;
        }
        }
        if (each.otherPageAside) {
            TestFolder::Write(aside / "Essay_2-001.png_kim", "another essay's page");
            earlier["Essay_2-001.png_kim"] = "another essay's page";
        }
        const std::map<std::string, std::string> underTheName =
            each.name == Name::kPlainFile ? std::map<std::string, std::string>{} : FilesIn(handIn);

        int status = 0;
        output = RunHost(second, "init\nwait-look\n", ServerArguments(server), status, {}, 60);
        ASSERT_EQ(status, 0) << output;
        if (each.name == Name::kPlainFile)
            EXPECT_EQ(TestFolder::Read(handIn), "a person's own file");
        else
            EXPECT_TRUE(FilesIn(handIn) == underTheName) << FilesIn(handIn).size() << " file(s) under the name";
        if (each.removed)
            EXPECT_FALSE(fs::exists(aside)) << "a set-aside a later hand-in replaced stayed";
        else
            EXPECT_TRUE(FilesIn(aside) == earlier) << FilesIn(aside).size() << " file(s) aside\n" << output;
    }
}

// The dead pages of a cut hand-in of "Essay 1" (unchanged for longer than any hand-in
// that runs goes without a change) go after a hand-in of another essay only when the
// name "Essay_1_kim" holds a hand-in in its own form later than they: not beside a page
// name of a foreign kind, nor beside one page alone, which may be all there is of the essay.
TEST(QuillpadHost, DeadPagesGoOnlyForALaterHandInInItsOwnForm)
{
    const struct {
        const char* what;
        bool marked;
        const char* page;  // the one file under the name when it is not a marked hand-in
    } cases[] = {
        {"a page name of a foreign kind under the name", false, "Essay_1-999999.exe_kim"},
        {"one page alone under the name", false, "Essay_1-002.jpg_kim"},
        {"a marked later hand-in under the name", true, nullptr},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        FtpServer server;
        ASSERT_TRUE(server.Running()) << server.Error();
        FileServerAccount account(server);
        const fs::path student = server.Root() / "DocFiles/_WRITING_/t01/Kim(kim)_kim";
        const fs::path handIn = student / "Essay_1_kim";
        const fs::path dead = student / platform::ToUtf8(kits::NewFtpPartName());
        const std::map<std::string, std::string> pages{{"Essay_1-001.jpg_kim", "dead page one"},
                                                       {"Essay_1-002.jpg_kim", "dead page two"},
                                                       {"Essay_1-003.jpg_kim", "dead page three"}};
        fs::create_directories(dead);
        for (const auto& [name, bytes] : pages)
            TestFolder::Write(dead / name, bytes);
        AgeFiles(dead, std::chrono::hours(1));
        if (each.marked) {
            PlantMarkedHandIn(handIn, {{"Essay_1-001.jpg_kim", "the hand-in's page"}}, NowSeconds() - 60);
        } else {
            fs::create_directories(handIn);
            TestFolder::Write(handIn / each.page, "under the name");
        }
        const std::map<std::string, std::string> underTheName = FilesIn(handIn);
        TestFolder computer;
        int status = 0;
        const std::string output = RunHost(computer, "init\nnew Other 1\ntype 한 쪽\ncommand 6\n",
                                           ServerArguments(server), status, "VARSK_HANDIN_PAGES_BOUND_MS=1000");
        ASSERT_EQ(status, 0) << output;
        EXPECT_NE(output.find("command 6 -> 1"), std::string::npos) << output;
        EXPECT_TRUE(FilesIn(handIn) == underTheName);
        if (each.marked)
            EXPECT_FALSE(fs::exists(dead)) << "dead pages a later hand-in replaced stayed\n" << output;
        else
            EXPECT_TRUE(FilesIn(dead) == pages) << FilesIn(dead).size() << " dead page(s) left\n" << output;
    }
}

// Two hand-ins of one essay at the same moment on two computers: the second is held by
// its server at one step while the first's hand-in sets aside what the name holds and is
// cut (killed) before its own pages take the name; then the second goes on. Held after it
// listed the folder and found the earlier hand-in under the name (and failing after, its
// server refusing every rename), or after its own pages took the name, before it removes
// its earlier one: either way what is aside goes only while the name holds a hand-in,
// looked at under the name's lock, so what the name held is never lost, and is back under
// the name at the latest after the second's next start.
TEST(QuillpadHost, TwoHandInsOfOneEssayAtOnceNeverRemoveTheOthersCopy)
{
    const std::string studentPath = "/DocFiles/_WRITING_/t01/Kim(kim)_kim";
    const std::string nameLock = studentPath + "/" + platform::ToUtf8(kits::FtpLockName(L"Essay_1_kim"));
    const struct {
        const char* what;
        std::string holdAfter;
        int times;  // the hold comes after this many of those commands
        std::string refuse;
        bool secondStores;
    } cases[] = {
        {"held after its listing", "LIST " + studentPath, 1, "RNFR=550", false},
        // The name's lock let go for the third time: after the earlier one's clearing,
        // its set-aside and the new pages taking the name.
        {"held after its pages took the name", "RMD " + nameLock, 3, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder first, second, steps;  // the data folders of two computers
        FtpServer server;
        ASSERT_TRUE(server.Running()) << server.Error();
        FileServerAccount account(server);
        const fs::path handIn = server.Root() / "DocFiles/_WRITING_/t01/Kim(kim)_kim/Essay_1_kim";
        std::string output = HandInThreePages(first, server);
        ASSERT_EQ(FilesIn(handIn).size(), 3u) << output;

        FtpServer::Options holding;
        holding.root = server.Root();
        holding.commandLog = steps / "second.log";
        holding.refuse = c.refuse;
        holding.holdAfter = c.holdAfter;
        holding.holdAfterTimes = c.times;
        holding.holdArmedBy = steps / "armed";
        holding.holdUntil = steps / "go";
        FtpServer held(holding);
        ASSERT_TRUE(held.Running()) << held.Error();
        std::unique_ptr<ChildProcess> host = StartHost(
            second, "init\nwait-file " + (steps / "armed").string() + "\nopen-server 0\nclear\ntype 한 쪽\ncommand 6\n",
            ServerArguments(held));
        TestFolder::Write(steps / "armed", "");
        ASSERT_TRUE(PollUntil([&] { return held.CommandsSeen("HELD ") > 0 || host->Ended(); }, std::chrono::seconds(120)))
            << "the second hand-in never came to the step";
        ASSERT_FALSE(host->Ended()) << TestFolder::Read(second / "background.err");
        const std::map<std::string, std::string> before = FilesIn(handIn);
        ASSERT_EQ(before.size(), c.secondStores ? 1u : 3u);

        ASSERT_NO_FATAL_FAILURE(CutRightAfterTheSetAside(first, server, true));
        TestFolder::Write(steps / "go", "");
        std::string said;
        for (std::string line; !(line = host->ReadLine(std::chrono::seconds(120))).empty();)
            said += line + "\n";
        EXPECT_TRUE(PollUntil([&] { return host->Ended(); }, std::chrono::seconds(60)));
        EXPECT_NE(said.find(c.secondStores ? "command 6 -> 1" : "command 6 -> 0"), std::string::npos) << said;

        int status = 0;
        output = RunHost(second, "init\nwait-look\n", ServerArguments(server), status, {}, 90);
        ASSERT_EQ(status, 0) << output;
        EXPECT_TRUE(FilesIn(handIn) == before) << "what the name held was lost\n" << said << output;
    }
}

// Something under the hidden name an earlier hand-in steps aside to that cannot be
// removed (here a file, which no folder removal takes) stays as it is and blocks no
// hand-in: the earlier one steps aside to a hidden name of its own, and the new one
// takes the name.
TEST(QuillpadHost, AnAsideNameThatCannotBeClearedBlocksNoHandIn)
{
    FtpServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    FileServerAccount account(server);
    const fs::path student = server.Root() / "DocFiles/_WRITING_/t01/Kim(kim)_kim";
    const fs::path handIn = student / "Essay_1_kim";
    const fs::path aside = student / platform::ToUtf8(kits::FtpSetAsideName(L"Essay_1_kim"));
    TestFolder folder;
    int status = 0;
    std::string output = HandInThreePages(folder, server);
    const std::map<std::string, std::string> earlier = FilesIn(handIn);
    ASSERT_EQ(earlier.size(), 3u) << output;
    TestFolder::Write(aside, "not a hand-in\n");

    output = RunHost(folder, "init\nopen-server 0\nclear\ntype 한 쪽\ncommand 6\n", ServerArguments(server), status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("command 6 -> 1"), std::string::npos) << output;
    EXPECT_EQ(output.find("box:"), std::string::npos) << output;
    EXPECT_EQ(FilesIn(handIn).size(), 1u) << output;
    EXPECT_EQ(TestFolder::Read(aside), "not a hand-in\n");
    EXPECT_EQ(HiddenIn(student), std::vector<std::string>{aside.filename().string()});
}

namespace {

// The lines of a command log (FtpServer::Options::commandLog) that `match` takes.
template <typename Match>
int LoggedCommands(const fs::path& log, Match match)
{
    std::ifstream in(log);
    int count = 0;
    for (std::string line; std::getline(in, line);)
        count += match(line) ? 1 : 0;
    return count;
}

}  // namespace

// A hand-in killed while one of its renames holds a name's lock on the server leaves
// that lock. Its journal names the lock's token, so the next hand-in of that person
// takes the lock back at once: the earlier hand-in is put back under its name, the new
// one replaces it, whole, and no lock nor hidden folder stays, with no wait for the
// lock's bound (minutes). A lock that another store took over meanwhile is not theirs:
// the next hand-in waits on it, renames nothing while it is held, and goes on once its
// holder lets go. The board's next start puts the cut right as soon as it opens a
// file-server session, with no hand-in: there the earlier hand-in is back, whole.
TEST(QuillpadHost, ALockLeftByAKilledHandInIsTakenBackAtOnceByTheNext)
{
    const std::string studentPath = "/DocFiles/_WRITING_/t01/Kim(kim)_kim";
    // A rename of a folder of the student's folder (the set-aside, the new pages taking
    // the name), not of a page inside a hidden folder.
    const auto renameOf = [&](const std::string& prefix) {
        return [&, prefix](const std::string& line) {
            const std::string start = "RNFR " + studentPath + "/" + prefix;
            return line.rfind(start, 0) == 0 && line.find('/', start.size()) == std::string::npos;
        };
    };
    enum class Cut { kPagesTakingTheName, kEarlierSteppingAside, kLockTakenOverByAnother, kThenOnlyTheListOpened };
    for (const Cut cut : {Cut::kPagesTakingTheName, Cut::kEarlierSteppingAside, Cut::kLockTakenOverByAnother,
                          Cut::kThenOnlyTheListOpened}) {
        SCOPED_TRACE(static_cast<int>(cut));
        FtpServer server;
        ASSERT_TRUE(server.Running()) << server.Error();
        FileServerAccount account(server);
        const fs::path student = server.Root() / "DocFiles/_WRITING_/t01/Kim(kim)_kim";
        const fs::path handIn = student / "Essay_1_kim";
        const fs::path submissionLock = student / platform::ToUtf8(kits::FtpLockName(L"Essay_1_kim"));
        TestFolder folder;
        int status = 0;
        std::string output = HandInThreePages(folder, server);
        const std::map<std::string, std::string> first = FilesIn(handIn);
        ASSERT_EQ(first.size(), 3u) << output;

        // The second hand-in goes through a server on the same store that sits on every
        // RNFR, and is killed while the rename of the cut's moment waits under its lock.
        const fs::path lateLog = folder / "late.log";
        std::unique_ptr<FtpServer> slow = LateServerOnTheStore(server, "RNFR", lateLog);
        ASSERT_TRUE(slow->Running()) << slow->Error();
        const bool asideCut = cut == Cut::kEarlierSteppingAside;
        const auto renameAsked = renameOf(asideCut ? "Essay_1_kim" : ".~part-");
        {
            std::unique_ptr<ChildProcess> host =
                StartHost(folder, "init\nopen-server 0\ntype  다시\ncommand 6\n", ServerArguments(*slow));
            ASSERT_TRUE(PollUntil([&] { return LoggedCommands(lateLog, renameAsked) > 0 || host->Ended(); },
                                  std::chrono::seconds(180)))
                << "the rename never came";
            ASSERT_FALSE(host->Ended()) << TestFolder::Read(folder / "background.err");
            ::kill(host->Pid(), SIGKILL);
            EXPECT_TRUE(PollUntil([&] { return host->Ended(); }, std::chrono::seconds(60)));
        }
        const int port = slow->Port();  // a journal is of the server it was written for
        slow.reset();
        // The cut left a lock: of the submission's name, or of the hidden name the
        // earlier hand-in was stepping aside to.
        ASSERT_EQ(fs::exists(handIn), asideCut);
        const std::vector<std::string> left = HiddenIn(student);
        ASSERT_EQ(std::count_if(left.begin(), left.end(), [](const std::string& name) { return name.rfind(".~lock-", 0) == 0; }), 1);
        if (!asideCut)
            ASSERT_TRUE(fs::exists(submissionLock / "mark"));

        const std::unique_ptr<FtpServer> back = ServerBackOnItsPort(server, port, folder / "commands.log");
        FtpServer& again = *back;
        ASSERT_TRUE(again.Running()) << again.Error();
        const std::string script = cut == Cut::kThenOnlyTheListOpened ? "init\nopen-server 0\n"
                                                                      : "init\nopen-server 0\nclear\ntype 한 쪽\ncommand 6\n";
        if (cut != Cut::kLockTakenOverByAnother) {
            // Well within the lock's bound (8 reply time-outs): taken back, not waited out.
            output = RunHost(folder, script, ServerArguments(again), status, {}, 90);
        } else {
            TestFolder::Write(submissionLock / "mark", "0123456789abcdef 600000 1\n");
            auto run = std::async(std::launch::async, [&] {
                int code = 0;
                std::string text = RunHost(folder, script, ServerArguments(again), code);
                return std::make_pair(code, text);
            });
            const std::string lockMark = "RETR " + studentPath + "/" + submissionLock.filename().string() + "/mark";
            EXPECT_TRUE(PollUntil([&] { return again.CommandsSeen(lockMark) >= 5; }, std::chrono::seconds(120)))
                << "the next hand-in never looked at the other's lock";
            EXPECT_EQ(again.CommandsSeen("RNTO " + studentPath + "/Essay_1_kim"), 0) << "renamed under another's lock";
            EXPECT_EQ(TestFolder::Read(submissionLock / "mark"), "0123456789abcdef 600000 1\n");
            fs::remove_all(submissionLock);  // its holder lets go
            std::tie(status, output) = run.get();
        }
        ASSERT_EQ(status, 0) << output;
        EXPECT_EQ(output.find("box:"), std::string::npos) << output;
        const std::map<std::string, std::string> last = FilesIn(handIn);
        if (cut == Cut::kThenOnlyTheListOpened) {
            EXPECT_TRUE(last == first) << last.size() << " page(s), not the earlier hand-in\n" << output;
        } else {
            ASSERT_EQ(last.size(), 1u) << output;
            EXPECT_NE(last.begin()->second, first.at("Essay_1-001.jpg_kim"));
        }
        const std::vector<std::string> hidden = HiddenIn(student);
        EXPECT_TRUE(hidden.empty()) << hidden.front();
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(folder.Path(), ec))
            EXPECT_NE(entry.path().extension(), ".journal") << entry.path();
    }
}

// Another program holds the board's work folder alone (a board that hung while it
// cleared the folder): a start waits for it only up to its bound, then starts and says
// in its box which process holds the folder.
TEST(QuillpadHost, AStartSaysWhatHoldsTheWorkFolderWithinItsBound)
{
    TestFolder folder;
    const fs::path work = folder / "store" / "Quillpad" / "100";
    fs::create_directories(work);
    fs::permissions(work, fs::perms::owner_all);
    const int held = ::open((work / "board.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    int status = 0;
    const auto start = std::chrono::steady_clock::now();
    const std::string output = RunHost(folder, "init\nlist\n", "", status, "VARSK_BOARD_LOCK_WAIT_MS=1500", 60);
    const auto took = std::chrono::steady_clock::now() - start;
    ::close(held);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("init -> 1"), std::string::npos) << output;
    EXPECT_NE(output.find("box: "), std::string::npos) << output;
    EXPECT_NE(output.find("프로세스 " + std::to_string(::getpid())), std::string::npos) << output;
    EXPECT_LT(took, std::chrono::seconds(30));
}

// Another program holds the kept list's lock (a board of the same person that hung while
// it wrote its list): a Save waits for it only up to its bound, says which process holds
// it, and the essay is kept: written to its file and sent to the server.
TEST(QuillpadHost, ASaveSaysWhatHoldsTheKeptListWithinItsBoundAndKeepsTheEssay)
{
    FtpServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    FileServerAccount account(server);
    TestFolder folder;
    const fs::path work = folder / "store" / "Quillpad" / "100";
    fs::create_directories(work);
    fs::permissions(work, fs::perms::owner_all);
    const int held = ::open((work / "unsent-essays.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    int status = 0;
    const std::string text = "잠긴 목록 옆에서 쓴 논술";
    ::setenv("VARSK_BOARD_LOCK_WAIT_MS", "5000", 1);
    const std::string output = RunHost(folder, "init\nnew Long 2\ntype " + text + "\ncommand 3\n",
                                       ServerArguments(server), status, "VARSK_BOARD_LOCK_WAIT_MS=1500", 60);
    ::close(held);
    ASSERT_EQ(status, 0) << output;
    const auto box = output.find("box: ");
    ASSERT_NE(box, std::string::npos) << output;
    const std::string said = output.substr(box, output.find('\n', box) - box);
    EXPECT_NE(said.find("목록"), std::string::npos) << said;
    EXPECT_NE(said.find("프로세스 " + std::to_string(::getpid())), std::string::npos) << said;
    EXPECT_NE(output.find("command 3 -> 1\n"), std::string::npos) << output;
    // Sent whole (the board then clears its own copy at its end, as after any sent essay).
    EXPECT_EQ(DraftText(TestFolder::Read(server.Root() / "DocFiles/_WRITING_TEMP_/kim" / "Long_2.rtf_kim")),
              platform::FromUtf8(text));
}

// The kept list names only the board's own files in its work folder: an entry reached
// through a linked folder, a linked file, or a hard link to a file outside the folder is
// not offered (its text would be shown and sent as this board's), and the outside file
// stays as it was; the board's own kept essay is offered beside them.
TEST(QuillpadHost, AKeptEntryThroughALinkOrAHardLinkIsNotOffered)
{
    TestFolder folder;
    const fs::path work = folder / "store" / "Quillpad" / "100";
    const fs::path own = work / "WritingTemp" / "kim";
    const fs::path outside = folder / "outside";
    fs::create_directories(own);
    fs::create_directories(outside);
    fs::permissions(work, fs::perms::owner_all);
    const std::string rtf = "{\\rtf1\\ansi outside text\\par}";
    TestFolder::Write(outside / "Folder_1.rtf", rtf);
    TestFolder::Write(outside / "File_1.rtf", rtf);
    TestFolder::Write(outside / "Hard_1.rtf", rtf);
    TestFolder::Write(own / "Inside_1.rtf", "{\\rtf1\\ansi inside text\\par}");
    fs::create_directory_symlink(outside, own / "linked");
    fs::create_symlink(outside / "File_1.rtf", own / "File_1.rtf");
    fs::create_hard_link(outside / "Hard_1.rtf", own / "Hard_1.rtf");
    std::string list;
    for (const fs::path& entry : {own / "linked" / "Folder_1.rtf", own / "File_1.rtf", own / "Hard_1.rtf",
                                  own / "Inside_1.rtf"})
        list += "kim\t" + entry.string() + "\t\n";
    TestFolder::Write(work / "unsent-essays.txt", list);
    int status = 0;
    const std::string output = RunHost(folder, "init\nlist\n", "", status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find(" Inside_1.rtf\n"), std::string::npos) << output;
    for (const char* name : {"Folder_1.rtf", "File_1.rtf", "Hard_1.rtf"})
        EXPECT_EQ(output.find(std::string(" ") + name), std::string::npos) << name << " was offered:\n" << output;
    for (const char* name : {"Folder_1.rtf", "File_1.rtf", "Hard_1.rtf"})
        EXPECT_EQ(TestFolder::Read(outside / name), rtf) << name;
}

namespace {

// Whether a process is stopped (its state in /proc is "T").
bool Stopped(pid_t pid)
{
    const std::string stat = TestFolder::Read("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T';
}

// The lines of the output that are boxes.
std::vector<std::string> Boxes(const std::string& output)
{
    std::vector<std::string> boxes;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("box: ", 0) == 0)
            boxes.push_back(line);
    return boxes;
}

}  // namespace

// Another program holds the kept list's lock and no file server answers: the essay the
// list could not take is kept apart, said once (the list is waited on once in the run,
// the close does not wait again), and the next start with the lock free offers it; its
// close keeps it and lists it. An essay file that no list names (a board killed while
// the list was held) is not deleted by a close either: it is put on the list.
TEST(QuillpadHost, AnEssayTheKeptListCouldNotTakeIsOfferedAndNeverDeleted)
{
    TestFolder folder;
    const fs::path work = folder / "store" / "Quillpad" / "100";
    const fs::path essays = work / "WritingTemp" / "kim";
    fs::create_directories(essays);
    fs::permissions(work, fs::perms::owner_all);
    const std::string other = rtf::WriteRtf(L"목록에 없는 논술", L"굴림", 57);
    TestFolder::Write(essays / "Other_1.rtf", other);
    const int held = ::open((work / "unsent-essays.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    int status = 0;
    const std::string text = "잠긴 목록 옆에서 쓴 논술";
    ::setenv("VARSK_BOARD_LOCK_WAIT_MS", "5000", 1);
    // The save waits out the bound once (5 s); the close after it does not wait on the same
    // holder again: it ends well within one more bound.
    std::unique_ptr<ChildProcess> host = StartHost(folder, "init\nnew Apart 1\ntype " + text + "\ncommand 3\nfinalize\n", "");
    std::string output;
    std::chrono::steady_clock::time_point saved{};
    std::chrono::steady_clock::time_point closed{};
    for (std::string line; closed == std::chrono::steady_clock::time_point{} &&
                           !(line = host->ReadLine(std::chrono::seconds(60))).empty();) {
        output += line + "\n";
        if (line.rfind("command 3 -> ", 0) == 0)
            saved = std::chrono::steady_clock::now();
        if (line.rfind("finalize -> ", 0) == 0)
            closed = std::chrono::steady_clock::now();
    }
    ::close(held);
    ASSERT_NE(closed, std::chrono::steady_clock::time_point{}) << output;
    EXPECT_LT(closed - saved, std::chrono::seconds(5)) << "the close waited on the held list's stuck holder again\n"
                                                       << output;
    PollUntil([&] { return host->Ended(); }, std::chrono::seconds(30));
    ::unsetenv("VARSK_BOARD_LOCK_WAIT_MS");
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("command 3 -> 0\n"), std::string::npos) << output;
    const std::vector<std::string> boxes = Boxes(output);
    const auto naming = std::count_if(boxes.begin(), boxes.end(), [](const std::string& box) {
        return box.find("프로세스 " + std::to_string(::getpid())) != std::string::npos;
    });
    EXPECT_EQ(naming, 1) << output;
    ASSERT_FALSE(boxes.empty()) << output;
    EXPECT_NE(boxes[0].find("다음에 시작할 때 목록에 나오며"), std::string::npos) << boxes[0];
    ASSERT_TRUE(fs::exists(essays / "Apart_1.rtf"));
    EXPECT_TRUE(fs::exists(essays / "Other_1.rtf"));

    // The next start, the lock free: both are offered; its close deletes neither and the
    // list holds both, with nothing left kept apart.
    output = RunHost(folder, "init\nlist\nfinalize\n", "", status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find(" Apart_1.rtf\n"), std::string::npos) << output;
    EXPECT_NE(output.find(" Other_1.rtf\n"), std::string::npos) << output;
    EXPECT_EQ(DraftText(TestFolder::Read(essays / "Apart_1.rtf")), platform::FromUtf8(text));
    EXPECT_EQ(TestFolder::Read(essays / "Other_1.rtf"), other);
    const std::string list = TestFolder::Read(work / "unsent-essays.txt");
    EXPECT_NE(list.find("Apart_1.rtf"), std::string::npos) << list;
    EXPECT_NE(list.find("Other_1.rtf"), std::string::npos) << list;
    for (const auto& entry : fs::directory_iterator(work))
        EXPECT_EQ(entry.path().filename().string().find("apart"), std::string::npos) << entry.path();
}

// Board A stalls while it clears the work folder (stopped after it took the folder alone
// and looked at what it may remove); board B of the same person waits out its bound,
// starts, and writes an essay under a name whose file A took for spent (empty). When A
// goes on, it looks again under the list's lock before it removes anything: B's essay
// stays, listed.
TEST(QuillpadHost, AClearingBoardRemovesNothingAnotherBoardWroteMeanwhile)
{
    TestFolder folder;
    const fs::path work = folder / "store" / "Quillpad" / "100";
    const fs::path essays = work / "WritingTemp" / "kim";
    fs::create_directories(essays);
    fs::permissions(work, fs::perms::owner_all);
    TestFolder::Write(essays / "Same_1.rtf", "");
    ::setenv("VARSK_BOARD_STOP_BEFORE_CLEARING", "1", 1);
    std::unique_ptr<ChildProcess> first = StartHost(folder, "init\nfinalize\n", "");
    ::unsetenv("VARSK_BOARD_STOP_BEFORE_CLEARING");
    ASSERT_TRUE(PollUntil([&] { return first->Ended() || Stopped(first->Pid()); }, std::chrono::seconds(60)));
    ASSERT_FALSE(first->Ended()) << TestFolder::Read(folder / "background.err");
    int status = 0;
    const std::string text = "멈춘 논술판 옆에서 쓴 글";
    const std::string output = RunHost(folder, "init\nnew Same 1\ntype " + text + "\ncommand 3\n", "", status,
                                       "VARSK_BOARD_LOCK_WAIT_MS=1500", 60);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("프로세스 " + std::to_string(first->Pid())), std::string::npos) << output;
    ASSERT_EQ(DraftText(TestFolder::Read(essays / "Same_1.rtf")), platform::FromUtf8(text));
    ::kill(first->Pid(), SIGCONT);
    ASSERT_TRUE(PollUntil([&] { return first->Ended(); }, std::chrono::seconds(60)));
    EXPECT_EQ(DraftText(TestFolder::Read(essays / "Same_1.rtf")), platform::FromUtf8(text));
    EXPECT_NE(TestFolder::Read(work / "unsent-essays.txt").find("Same_1.rtf"), std::string::npos);
}

// A Save and a hand-in against a file server that answers its listing late each end at
// the save's bound for the whole (shortened here), in words: the essay stays on this
// computer, listed, the hand-in is not tried, and the server stored nothing.
TEST(QuillpadHost, ASaveAndAHandInAgainstALateServerEndAtTheSavesBoundAndKeepTheEssay)
{
    FtpServer::Options late;
    late.replyDelayMs = 300000;
    late.slowCommands = "LIST,MLSD,NLST";
    FtpServer server(late);
    ASSERT_TRUE(server.Running()) << server.Error();
    FileServerAccount account(server);
    TestFolder folder;
    int status = 0;
    const std::string output = RunHost(folder, "init\nnew Late 1\ntype 늦은 서버 옆의 글\ncommand 3\ncommand 6\n",
                                       ServerArguments(server) + " --deadline 2000", status, {}, 120);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("command 3 -> 0\n"), std::string::npos) << output;
    EXPECT_NE(output.find("command 6 -> 0\n"), std::string::npos) << output;
    EXPECT_EQ(Boxes(output).size(), 2u) << output;
    for (const std::string said : {"box: 논술자료 저장 실패: 서버가 2초 안에 저장을 끝내지 않아 그만두었습니다.",
                                   "Late_1.rtf). 프로그램을 다시 시작해도 목록에 나오며", "제출하던 중이었다면 제출하지 않았습니다"}) {
        std::size_t count = 0;
        for (auto at = output.find(said); at != std::string::npos; at = output.find(said, at + 1))
            ++count;
        EXPECT_EQ(count, 2u) << said << "\n" << output;
    }
    const fs::path work = folder / "store" / "Quillpad" / "100";
    EXPECT_EQ(DraftText(TestFolder::Read(work / "WritingTemp" / "kim" / "Late_1.rtf")), L"늦은 서버 옆의 글");
    EXPECT_NE(TestFolder::Read(work / "unsent-essays.txt").find("Late_1.rtf"), std::string::npos);
    EXPECT_FALSE(fs::exists(server.Root() / "DocFiles/_WRITING_TEMP_/kim/Late_1.rtf_kim"));
    EXPECT_FALSE(fs::exists(server.Root() / "DocFiles/_WRITING_/t01/Kim(kim)_kim/Late_1_kim"));
}
