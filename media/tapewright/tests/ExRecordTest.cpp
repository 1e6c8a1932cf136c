// The recorder client with our recorder program: blocks, the shared section and a
// recording of frames handed over through it.
#include <gtest/gtest.h>

#include <QWidget>

#include <signal.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>

#include "media/tapewright/CExRecordClient.h"
#include "media/tapewright/ExRecordProtocol.h"
#include "media/tapewright/Tapewright.h"
#include "platform/SharedSection.h"
#include "testing/MediaProbe.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"

namespace {

std::uint32_t At32(const std::vector<BYTE>& b, std::size_t offset)
{
    return b[offset] | (b[offset + 1] << 8) | (b[offset + 2] << 16) | (static_cast<std::uint32_t>(b[offset + 3]) << 24);
}

BITMAPINFO Format(int width, int height, int bits)
{
    BITMAPINFO format{};
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = height;
    format.bmiHeader.biBitCount = static_cast<WORD>(bits);
    format.bmiHeader.biSizeImage = DibRowBytes(width, static_cast<WORD>(bits)) * static_cast<DWORD>(height);
    return format;
}

struct Loss {
    int pictureDroppedMs, droppedAtMs;
    BOOL unfinished;
};
// Tapewright_GetExRecordLoss answers TRUE with `expected`, or (nullopt) FALSE.
void ExpectLoss(void* h, std::optional<Loss> expected)
{
    Loss got{-2, -2, -2};
    const BOOL known = Tapewright_GetExRecordLoss(h, &got.pictureDroppedMs, &got.droppedAtMs, &got.unfinished);
    ASSERT_EQ(known, expected ? TRUE : FALSE);
    if (expected)
        EXPECT_EQ(std::tuple(got.pictureDroppedMs, got.droppedAtMs, got.unfinished),
                  std::tuple(expected->pictureDroppedMs, expected->droppedAtMs, expected->unfinished));
}

TEST(ExRecordProtocol, StartBlockCarriesTheHeaderAt16AndThePathAt76)
{
    const auto block = exrecord::MakeStartBlock(77, Format(640, 480, 24), L"/rec/a.avi");
    ASSERT_TRUE(block);
    ASSERT_EQ(block->size(), 4112u);
    EXPECT_EQ(At32(*block, 0), 2001u);
    EXPECT_EQ(At32(*block, 8), 77u);
    EXPECT_EQ(At32(*block, 16), 40u);
    EXPECT_EQ(At32(*block, 20), 640u);
    EXPECT_EQ(At32(*block, 24), 480u);
    EXPECT_EQ((*block)[16 + 14], 24);
    EXPECT_EQ(At32(*block, 60), MAKEFOURCC('v', 'i', 'd', 'c'));
    EXPECT_EQ(At32(*block, 64), MAKEFOURCC('X', '2', '6', '4'));
    EXPECT_EQ(At32(*block, 68), 30u);
    EXPECT_EQ((*block)[76], '/');
    EXPECT_EQ((*block)[77], 0);
    EXPECT_EQ((*block)[78], 'r');
    const auto back = exrecord::ReadStartRecord(block->data(), block->size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->path, L"/rec/a.avi");
    EXPECT_EQ(back->header.biWidth, 640);

    // A path of 260 characters or more does not fit the record.
    EXPECT_FALSE(exrecord::MakeStartBlock(1, Format(8, 8, 24), std::wstring(260, L'a')));
    EXPECT_TRUE(exrecord::MakeStartBlock(1, Format(8, 8, 24), std::wstring(259, L'a')));
    EXPECT_FALSE(exrecord::ReadStartRecord(block->data(), 100));
    EXPECT_EQ(exrecord::SectionName(2), "VARSKSHAREMEMORY03");

    // The loss report: five fields after the head; no report from another block.
    const exrecord::LossReport loss{9000, 4500, 4400, true, false};
    const auto lossBlock = exrecord::MakeLossBlock(77, loss);
    EXPECT_EQ(At32(lossBlock, 0), 1004u);
    EXPECT_EQ(At32(lossBlock, 20), 4500u);
    const auto lossBack = exrecord::ReadLossReport(lossBlock.data(), lossBlock.size());
    ASSERT_TRUE(lossBack);
    EXPECT_EQ(std::tuple(lossBack->lengthMs, lossBack->pictureDroppedMs, lossBack->droppedAtMs, lossBack->unfinished,
                         lossBack->finished),
              std::tuple(9000, 4500, 4400, true, false));
    EXPECT_FALSE(exrecord::ReadLossReport(lossBlock.data(), 30));
    EXPECT_FALSE(exrecord::ReadLossReport(block->data(), block->size()));
    EXPECT_EQ(exrecord::SectionName(4), "");
}

TEST(ExRecordClient, RecorderReportsThenRecordsFramesFromTheSection)
{
    QWidget host;
    TestFolder folder;
    void* h = Tapewright_CreateExRecoder(&host, 2);
    ASSERT_TRUE(h);
    auto* client = static_cast<CExRecordClient*>(h);
    EXPECT_EQ(client->SectionName(), "VARSKSHAREMEMORY03");

    // Nothing goes into the section before the recorder's status report.
    std::vector<char> frame(exrecord::FrameBytes(Format(320, 240, 32).bmiHeader), 0x55);
    Tapewright_PutDataExRecord(h, frame.data(), static_cast<int>(frame.size()));
    platform::SharedSection view;
    bool existed = false;
    ASSERT_EQ(view.Open("VARSKSHAREMEMORY03", exrecord::kSectionSize, existed), platform::SharedSection::Result::Mapped);
    EXPECT_TRUE(existed);
    EXPECT_EQ(view.Data()[0], 0);
    EXPECT_EQ(Tapewright_StartExRecord(h, nullptr, L"/x.avi"), 0);

    ASSERT_TRUE(PumpUntil([&] { return client->RecorderStatus() == 0; }, std::chrono::seconds(15)))
        << "the recorder did not report";
    ASSERT_TRUE(client->RecorderWindow());

    // A block with another tag changes nothing.
    exrecord::Block bogus{exrecord::kStatus, -5, 12345};
    auto bytes = exrecord::MakeBlock(bogus);
    COPYDATASTRUCT other{320000002, static_cast<DWORD>(bytes.size()), bytes.data()};
    platform::SendMessage(client->GetSafeHwnd(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&other));
    EXPECT_EQ(client->RecorderStatus(), 0);
    COPYDATASTRUCT shortBlock{320000001, 8, bytes.data()};
    platform::SendMessage(client->GetSafeHwnd(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&shortBlock));
    EXPECT_EQ(client->RecorderStatus(), 0);

    // A second client of the same type shares the section.
    void* second = Tapewright_CreateExRecoder(&host, 2);
    ASSERT_TRUE(second);
    ASSERT_TRUE(PumpUntil([&] { return static_cast<CExRecordClient*>(second)->RecorderStatus() == 0; },
                          std::chrono::seconds(15)));
    Tapewright_PutDataExRecord(second, frame.data(), static_cast<int>(frame.size()));
    EXPECT_EQ(view.Data()[0], 0x55);
    Tapewright_DeleteExRecoder(second);
    // A frame longer than the section is refused whole.
    std::vector<char> huge(exrecord::kSectionSize + 1, 0x11);
    Tapewright_PutDataExRecord(h, huge.data(), static_cast<int>(huge.size()));
    EXPECT_EQ(view.Data()[0], 0x55);

    // 30 frames at 30 a second, a moving bar on grey, into an AVI.
    const auto file = folder / "frames.avi";
    BITMAPINFO format = Format(320, 240, 32);
    ASSERT_EQ(Tapewright_StartExRecord(h, &format, file.wstring().c_str()), 1);
    for (int i = 0; i < 30; ++i) {
        std::fill(frame.begin(), frame.end(), static_cast<char>(0x80));
        for (int y = 0; y < 240; ++y)
            std::memset(frame.data() + (static_cast<std::size_t>(y) * 320 + i * 10) * 4, 0xFF, 40);
        Tapewright_PutDataExRecord(h, frame.data(), static_cast<int>(frame.size()));
        PumpFor(std::chrono::milliseconds(1000 / 30));
    }
    EXPECT_EQ(Tapewright_StopExRecord(h), 1);
    ExpectLoss(h, Loss{0, -1, FALSE});
    Tapewright_DeleteExRecoder(h);

    const MediaInfo info = ProbeMedia(file);
    ASSERT_TRUE(info.readable) << file;
    const MediaStream* video = info.Find("video");
    ASSERT_TRUE(video);
    EXPECT_EQ(video->codec, "h264");
    EXPECT_EQ(video->width, 320);
    EXPECT_EQ(video->height, 240);
    EXPECT_GE(video->frames, 20);
    EXPECT_LE(video->frames, 45);
}

// A recording that is never stopped by the host: the client is deleted while it
// records, or the recorder program gets SIGTERM (a logout). Either way the recorder
// finishes the file, which plays the 3 s recorded.
TEST(ExRecordClient, ARecordingEndedByDeleteOrSigtermIsFinished)
{
    enum class End { DeleteClient, Sigterm };
    for (const End end : {End::DeleteClient, End::Sigterm}) {
        const char* name = end == End::DeleteClient ? "delete" : "sigterm";
        QWidget host;
        TestFolder folder;
        void* h = Tapewright_CreateExRecoder(&host, 1);
        ASSERT_TRUE(h);
        auto* client = static_cast<CExRecordClient*>(h);
        ASSERT_TRUE(PumpUntil([&] { return client->RecorderStatus() == 0; }, std::chrono::seconds(15))) << name;
        const auto file = folder / "ended.avi";
        BITMAPINFO format = Format(160, 120, 32);
        std::vector<char> frame(exrecord::FrameBytes(format.bmiHeader), 0x40);
        ASSERT_EQ(Tapewright_StartExRecord(h, &format, file.wstring().c_str()), 1);
        for (int i = 0; i < 90; ++i) {
            std::fill(frame.begin(), frame.end(), static_cast<char>(i * 2));
            Tapewright_PutDataExRecord(h, frame.data(), static_cast<int>(frame.size()));
            PumpFor(std::chrono::milliseconds(1000 / 30));
        }
        if (end == End::Sigterm)
            ASSERT_EQ(::kill(client->RecorderProcess(), SIGTERM), 0);
        Tapewright_DeleteExRecoder(h);

        const MediaInfo info = ProbeMedia(file);
        ASSERT_TRUE(info.readable) << name << ": " << file;
        const MediaStream* video = info.Find("video");
        ASSERT_TRUE(video) << name;
        EXPECT_GE(info.duration, 2.5) << name;
        EXPECT_GE(video->frames, 75) << name;
    }
}

// Start, pause, resume and stop answer 1 only when the recorder program confirms them:
// not before its first report, not for a recording it does not have, and not once its
// process is gone (SIGKILL before a recording and during one). A stop that answers 0
// tells the caller that there is no finished file to list or hand in.
TEST(ExRecordClient, CommandsAnswerOneOnlyWhenTheRecorderConfirmsThem)
{
    const auto commands = [](void* h) {
        return std::vector<int>{Tapewright_PauseExRecord(h), Tapewright_ResumeExRecord(h), Tapewright_StopExRecord(h)};
    };
    const std::vector<int> none{0, 0, 0};
    QWidget host;
    TestFolder folder;
    BITMAPINFO format = Format(160, 120, 32);
    std::vector<char> frame(exrecord::FrameBytes(format.bmiHeader), 0x30);
    const auto record = [&](void* h, int frames) {
        for (int i = 0; i < frames; ++i) {
            Tapewright_PutDataExRecord(h, frame.data(), static_cast<int>(frame.size()));
            PumpFor(std::chrono::milliseconds(1000 / 30));
        }
    };

    void* h = Tapewright_CreateExRecoder(&host, 3);
    ASSERT_TRUE(h);
    auto* client = static_cast<CExRecordClient*>(h);
    // The recorder has not reported yet: nothing can be confirmed.
    ExpectLoss(h, std::nullopt);
    EXPECT_EQ(commands(h), none) << "before the recorder's report";
    ASSERT_TRUE(PumpUntil([&] { return client->RecorderStatus() == 0; }, std::chrono::seconds(15)));
    EXPECT_EQ(commands(h), none) << "no recording runs";
    BITMAPINFO sixteen = Format(160, 120, 16);
    EXPECT_EQ(Tapewright_StartExRecord(h, &sixteen, (folder / "16.avi").wstring().c_str()), 0)
        << "a format the recorder does not take";

    // A recording that runs is confirmed step by step.
    ASSERT_EQ(Tapewright_StartExRecord(h, &format, (folder / "whole.avi").wstring().c_str()), 1);
    record(h, 10);
    EXPECT_EQ(Tapewright_PauseExRecord(h), 1);
    EXPECT_EQ(Tapewright_ResumeExRecord(h), 1);
    record(h, 10);
    EXPECT_EQ(Tapewright_StopExRecord(h), 1);
    ExpectLoss(h, Loss{0, -1, FALSE});
    EXPECT_EQ(Tapewright_StopExRecord(h), 0) << "stopped already";
    ExpectLoss(h, std::nullopt);

    // Killed before a recording: the start and every command answer 0.
    ASSERT_EQ(::kill(client->RecorderProcess(), SIGKILL), 0);
    EXPECT_EQ(Tapewright_StartExRecord(h, &format, (folder / "after-kill.avi").wstring().c_str()), 0);
    EXPECT_EQ(commands(h), none) << "killed before a recording";
    Tapewright_DeleteExRecoder(h);

    // Killed during a recording, right after its start and later: the stop answers 0.
    for (const int frames : {0, 20}) {
        h = Tapewright_CreateExRecoder(&host, 3);
        ASSERT_TRUE(h);
        client = static_cast<CExRecordClient*>(h);
        ASSERT_TRUE(PumpUntil([&] { return client->RecorderStatus() == 0; }, std::chrono::seconds(15)));
        const auto file = folder / ("killed-" + std::to_string(frames) + ".avi");
        ASSERT_EQ(Tapewright_StartExRecord(h, &format, file.wstring().c_str()), 1);
        record(h, frames);
        ASSERT_EQ(::kill(client->RecorderProcess(), SIGKILL), 0);
        EXPECT_EQ(Tapewright_StopExRecord(h), 0) << "killed after " << frames << " frames";
        ExpectLoss(h, std::nullopt);
        EXPECT_EQ(commands(h), none) << "killed after " << frames << " frames";
        Tapewright_DeleteExRecoder(h);
    }
    EXPECT_TRUE(ProbeMedia(folder / "whole.avi").readable);
}

// A recorder program that is stopped (SIGSTOP: alive, its socket open, never answering)
// holds nobody, while it records and before it does: start, pause, resume and stop
// answer 0 within the command wait, as for a recorder that is gone, and deleting the
// client ends its process within the command and exit waits.
// Kills `pid` when the scope it guards has not ended `after` from now: a call that
// waits on a stopped recorder for ever then fails the test instead of holding it (and
// a stopped process) until the runner's limit.
class KillAfter {
public:
    KillAfter(pid_t pid, std::chrono::milliseconds after)
        : m_watch([this, pid, after] {
              std::unique_lock lock(m_mutex);
              if (!m_ended.wait_for(lock, after, [this] { return m_done; })) {
                  ::kill(pid, SIGKILL);
                  m_fired = true;
              }
          })
    {
    }
    ~KillAfter() { End(); }
    // Ends the watch; true when it had to kill.
    bool End()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_ended.notify_all();
        if (m_watch.joinable())
            m_watch.join();
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    bool m_fired = false;
    std::thread m_watch;
};

TEST(ExRecordClient, AStoppedRecorderAnswersZeroWithinItsWaits)
{
    using std::chrono::milliseconds;
    const RecorderWaits waits{milliseconds(800), milliseconds(1500), milliseconds(1200)};
    SetRecorderWaits(waits);
    // A call that waits past its own waits by this much does not keep them: far above
    // what a loaded machine adds, far below a wait that has no end.
    const milliseconds overdue(15000);
    QWidget host;
    TestFolder folder;
    BITMAPINFO format = Format(160, 120, 32);
    for (const bool recording : {true, false}) {
        SCOPED_TRACE(recording ? "stopped while it records" : "stopped before a recording");
        void* h = Tapewright_CreateExRecoder(&host, 0);
        ASSERT_TRUE(h);
        auto* client = static_cast<CExRecordClient*>(h);
        ASSERT_TRUE(PumpUntil([&] { return client->RecorderStatus() == 0; }, std::chrono::seconds(15)));
        const pid_t recorder = client->RecorderProcess();
        // Whatever ends this case before the delete has taken the recorder, it goes.
        struct EndRecorder {
            pid_t pid;
            bool taken = false;
            ~EndRecorder()
            {
                if (!taken)
                    ::kill(pid, SIGKILL);
            }
        } ending{recorder};
        if (recording)
            ASSERT_EQ(Tapewright_StartExRecord(h, &format, (folder / "stopped.avi").wstring().c_str()), 1);
        ASSERT_EQ(::kill(recorder, SIGSTOP), 0);

        const auto timed = [&](const std::function<int()>& call, milliseconds waitsOwed) {
            KillAfter watch(recorder, waitsOwed + overdue);
            const auto start = std::chrono::steady_clock::now();
            const int answer = call();
            const auto took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
            EXPECT_FALSE(watch.End()) << "it answered only when the recorder was killed, after " << took.count() << " ms";
            return std::pair{answer, took};
        };
        const std::pair<const char*, std::function<int()>> calls[] = {
            {"pause", [&] { return Tapewright_PauseExRecord(h); }},
            {"resume", [&] { return Tapewright_ResumeExRecord(h); }},
            {"stop", [&] { return Tapewright_StopExRecord(h); }},
            {"start", [&] { return Tapewright_StartExRecord(h, &format, (folder / "again.avi").wstring().c_str()); }},
        };
        for (const auto& [name, call] : calls) {
            SCOPED_TRACE(name);
            const auto [answer, took] = timed(call, std::string(name) == "stop" ? waits.stop : waits.command);
            EXPECT_EQ(answer, 0) << "answered after " << took.count() << " ms";
        }
        timed(
            [&] {
                Tapewright_DeleteExRecoder(h);
                return 0;
            },
            waits.stop + waits.exit);
        // Taken by the delete: its number may be another process's from now on.
        ending.taken = ::kill(recorder, 0) == -1;
        EXPECT_TRUE(ending.taken) << "the recorder's process is still there";
    }
    SetRecorderWaits({});
}

// Variables set for the processes started while it lives (the recorder program is
// started by the client's creation), as they were before afterwards.
class ProcessEnvironment {
public:
    explicit ProcessEnvironment(const std::vector<std::pair<std::string, std::string>>& values)
    {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            m_old.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ~ProcessEnvironment()
    {
        for (const auto& [name, old] : m_old) {
            if (old)
                ::setenv(name.c_str(), old->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_old;
};

// The recorder program's disk, through the write seam preloaded into it: it stops
// answering 2 s into a recording (no write to the file returns) or takes 100 ms longer
// for every write. The stalled disk: the recorder gives up on finishing the file within
// its own bound, the client waits for that rather than taking the slow stop for a gone
// recorder, the stop answers 0, and the loss report says that the file is unfinished,
// and where the picture that never reached it begins and how long it is, each against
// the file as the stop left it. The slow disk keeps up: the stop answers 1 and the
// report says nothing was lost.
TEST(ExRecordClient, AStopSaysWhatTheDiskLost)
{
    const auto preload = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libtesting_slow_writes.so";
    // A report to within a few frames of what the file shows: the frames still in the
    // writer's buffer when the disk stalled are reported written.
    constexpr double kWithin = 0.25;
    for (const bool stalls : {true, false}) {
        SCOPED_TRACE(stalls ? "stalled disk" : "slow disk");
        QWidget host;
        TestFolder folder;
        const auto stall = folder / "stall";
        void* h = nullptr;
        {
            const ProcessEnvironment seam({{"LD_PRELOAD", preload.string()},
                                           {"VARSK_TEST_WRITES_ENDING", ".avi"},
                                           stalls ? std::pair<std::string, std::string>{"VARSK_TEST_STALL_WRITES",
                                                                                        stall.string()}
                                                  : std::pair<std::string, std::string>{"VARSK_TEST_WRITE_DELAY_MS",
                                                                                        "100"}});
            h = Tapewright_CreateExRecoder(&host, 1);
        }
        ASSERT_TRUE(h);
        auto* client = static_cast<CExRecordClient*>(h);
        ASSERT_TRUE(PumpUntil([&] { return client->RecorderStatus() == 0; }, std::chrono::seconds(15)));
        const auto file = folder / "disk.avi";
        BITMAPINFO format = Format(320, 240, 32);
        std::vector<char> frame(exrecord::FrameBytes(format.bmiHeader), 0);
        ASSERT_EQ(Tapewright_StartExRecord(h, &format, file.wstring().c_str()), 1);
        // A bar that moves every frame, so that every frame costs the file something.
        const auto record = [&](int frames) {
            for (int i = 0; i < frames; ++i) {
                std::fill(frame.begin(), frame.end(), static_cast<char>(0x80));
                for (int y = 0; y < 240; ++y)
                    std::memset(frame.data() + (static_cast<std::size_t>(y) * 320 + (i * 7) % 300) * 4, 0xFF, 80);
                Tapewright_PutDataExRecord(h, frame.data(), static_cast<int>(frame.size()));
                PumpFor(std::chrono::milliseconds(1000 / 30));
            }
        };
        record(60);
        if (stalls)
            TestFolder::Write(stall, "");
        record(90);
        const int stopped = Tapewright_StopExRecord(h);
        // The file as the stop left it: once the disk answers again, the recorder's last
        // writes may still reach it.
        const auto left = folder / "left.avi";
        std::filesystem::copy_file(file, left, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(stall);
        ASSERT_TRUE(client->LastLoss()) << "no loss report from the stop";
        const int lengthMs = client->LastLoss()->lengthMs;
        Loss loss{-2, -2, -2};
        const BOOL known = Tapewright_GetExRecordLoss(h, &loss.pictureDroppedMs, &loss.droppedAtMs, &loss.unfinished);
        Tapewright_DeleteExRecoder(h);
        const MediaInfo info = ProbeMedia(left);
        ASSERT_TRUE(info.readable) << left;
        ASSERT_EQ(known, TRUE);
        // An unfinished AVI's header gives no length: the pictures it holds, at 30 a second.
        const MediaStream* video = info.Find("video");
        ASSERT_TRUE(video && video->frames >= 0) << left;
        const double written = static_cast<double>(video->frames) / exrecord::kFramesPerSecond;
        if (!stalls) {
            EXPECT_EQ(stopped, 1);
            EXPECT_EQ(std::tuple(loss.pictureDroppedMs, loss.droppedAtMs, loss.unfinished), std::tuple(0, -1, FALSE));
            EXPECT_NEAR(written, lengthMs / 1000.0, kWithin);
            continue;
        }
        EXPECT_EQ(stopped, 0) << "a stop that lost picture";
        EXPECT_EQ(loss.unfinished, TRUE);
        EXPECT_GT(written, 1.0) << "what was written before the stall";
        EXPECT_NEAR(loss.droppedAtMs / 1000.0, written, kWithin);
        EXPECT_NEAR(loss.pictureDroppedMs / 1000.0, lengthMs / 1000.0 - written, kWithin);
    }
}

// The recorder program held up (SIGSTOP) for 3 s while its client goes on handing it
// frames: the file's picture stands still there, and the stop says so, from where and
// for how long, and answers that the recording lost picture.
TEST(ExRecordClient, AHeldRecorderCountsThePictureItMissed)
{
    QWidget host;
    TestFolder folder;
    void* h = Tapewright_CreateExRecoder(&host, 1);
    ASSERT_TRUE(h);
    auto* client = static_cast<CExRecordClient*>(h);
    ASSERT_TRUE(PumpUntil([&] { return client->RecorderStatus() == 0; }, std::chrono::seconds(15)));
    const auto file = folder / "held.avi";
    BITMAPINFO format = Format(320, 240, 32);
    std::vector<char> frame(exrecord::FrameBytes(format.bmiHeader), 0);
    ASSERT_EQ(Tapewright_StartExRecord(h, &format, file.wstring().c_str()), 1);
    const auto started = std::chrono::steady_clock::now();
    const auto seconds = [&](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double>(t - started).count();
    };
    const auto record = [&](std::chrono::steady_clock::duration span) {
        for (const auto until = std::chrono::steady_clock::now() + span; std::chrono::steady_clock::now() < until;) {
            Tapewright_PutDataExRecord(h, frame.data(), static_cast<int>(frame.size()));
            PumpFor(std::chrono::milliseconds(1000 / 30));
        }
    };
    record(std::chrono::seconds(1));
    const double heldFrom = seconds(std::chrono::steady_clock::now());
    ASSERT_EQ(::kill(client->RecorderProcess(), SIGSTOP), 0);
    record(std::chrono::seconds(3));
    const double heldTo = seconds(std::chrono::steady_clock::now());
    ::kill(client->RecorderProcess(), SIGCONT);
    record(std::chrono::seconds(1));
    EXPECT_EQ(Tapewright_StopExRecord(h), 0) << "a stop that lost picture";
    Loss loss{-2, -2, -2};
    ASSERT_EQ(Tapewright_GetExRecordLoss(h, &loss.pictureDroppedMs, &loss.droppedAtMs, &loss.unfinished), TRUE);
    Tapewright_DeleteExRecoder(h);
    // The recording's time runs from its first frame, taken a moment after the start.
    EXPECT_NEAR(loss.droppedAtMs / 1000.0, heldFrom, 0.3);
    EXPECT_NEAR(loss.pictureDroppedMs / 1000.0, heldTo - heldFrom, 0.3);
    EXPECT_EQ(loss.unfinished, FALSE);
    EXPECT_TRUE(ProbeMedia(file).readable) << file;
}

TEST(ExRecordClient, NullHandlesAndParentlessClientsAreRefused)
{
    EXPECT_EQ(Tapewright_CreateExRecoder(nullptr, 0), nullptr);
    EXPECT_EQ(Tapewright_StartExRecord(nullptr, nullptr, L"x"), 0);
    EXPECT_EQ(Tapewright_PauseExRecord(nullptr), 0);
    EXPECT_EQ(Tapewright_ResumeExRecord(nullptr), 0);
    EXPECT_EQ(Tapewright_StopExRecord(nullptr), 0);
    Tapewright_PutDataExRecord(nullptr, "x", 1);
    Tapewright_DeleteExRecoder(nullptr);
}

}  // namespace
