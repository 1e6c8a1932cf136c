// The recording's file writer against a real file: what the muxer hands on lands where
// its byte segments put it, a name that is taken is never written over, and a write that
// finds no room (a process file size limit stands in for a full disk: EFBIG) ends the file
// on the last whole piece of its container and says how far its picture reaches.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "kits/scnlib/RecordingFileWriter.h"
#include "testing/FileSizeLimit.h"
#include "testing/TestFolder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr GstClockTime kFrame = GST_SECOND / 25;

Bytes Filled(std::size_t size, std::uint8_t value) { return Bytes(size, value); }

// What the writer's failure said, waited for as it happens on the writer's thread.
struct FailureSeen {
    std::mutex mutex;
    std::condition_variable said;
    std::string why;
    scnlib::FileWriter::Failed Callback()
    {
        return [this](const std::string& text) {
            std::lock_guard lock(mutex);
            why = text;
            said.notify_all();
        };
    }
};

TEST(RecordingFileWriter, WritesWhereTheSegmentsPutItAndNeverOverATakenName)
{
    TestFolder folder;
    const auto wanted = (folder / "lecture.mp4").string();
    TestFolder::Write(wanted, "an earlier recording");
    std::string path = wanted, error;
    FailureSeen failure;
    auto writer = scnlib::FileWriter::Open(path, scnlib::Container::Mp4, kFrame, failure.Callback(), error);
    ASSERT_TRUE(writer) << error;
    EXPECT_NE(path, wanted) << "the taken name is left as it was";
    const Bytes head = Filled(16, 'h'), body = Filled(40, 'b'), header = Filled(8, 'H');
    writer->Append(head.data(), head.size(), GST_CLOCK_TIME_NONE);
    writer->FragmentBegins();
    writer->Append(body.data(), body.size(), 2 * kFrame);
    // The muxer goes back over its header once it is done.
    writer->MoveTo(4);
    writer->Append(header.data(), header.size(), GST_CLOCK_TIME_NONE);
    EXPECT_TRUE(writer->Close(std::chrono::steady_clock::time_point::max()));
    EXPECT_EQ(TestFolder::Read(wanted), "an earlier recording");
    EXPECT_EQ(TestFolder::Read(path), std::string(4, 'h') + std::string(8, 'H') + std::string(4, 'h') + std::string(40, 'b'));
    EXPECT_FALSE(writer->WriteFailed());
    EXPECT_EQ(writer->WrittenUpTo(), 2 * kFrame);
    EXPECT_EQ(failure.why, "");
}

// A full disk part-way through an MP4's second fragment: the file ends after the first,
// the disk is said full, and nothing handed on after the failure is written.
TEST(RecordingFileWriter, AFullDiskEndsAnMp4OnItsLastWholeFragment)
{
    TestFolder folder;
    std::string path = (folder / "full.mp4").string(), error;
    FailureSeen failure;
    const Bytes head = Filled(100, 'h'), first = Filled(1000, '1'), second = Filled(1000, '2');
    {
        FileSizeLimit disk(1500);
        auto writer = scnlib::FileWriter::Open(path, scnlib::Container::Mp4, kFrame, failure.Callback(), error);
        ASSERT_TRUE(writer) << error;
        writer->Append(head.data(), head.size(), GST_CLOCK_TIME_NONE);
        writer->FragmentBegins();
        writer->Append(first.data(), first.size(), 12 * kFrame);
        writer->FragmentBegins();
        writer->Append(second.data(), second.size(), 24 * kFrame);
        {
            std::unique_lock lock(failure.mutex);
            ASSERT_TRUE(failure.said.wait_for(lock, std::chrono::seconds(30), [&] { return !failure.why.empty(); }));
        }
        writer->Append(first.data(), first.size(), 36 * kFrame);
        EXPECT_FALSE(writer->Close(std::chrono::steady_clock::time_point::max()));
        EXPECT_TRUE(writer->WriteFailed());
        EXPECT_TRUE(writer->Full());
    }
    EXPECT_EQ(failure.why.rfind("file: ", 0), 0u) << failure.why;
    EXPECT_EQ(TestFolder::Read(path), std::string(100, 'h') + std::string(1000, '1'));
}

// A full disk part-way through an AVI's chunk: the file ends on its last whole chunk.
TEST(RecordingFileWriter, AFullDiskEndsAnAviOnItsLastWholeChunk)
{
    TestFolder folder;
    std::string path = (folder / "full.avi").string(), error;
    FailureSeen failure;
    // A header with one picture stream, then its movi list.
    Bytes head;
    const auto put = [&](const char* text) { head.insert(head.end(), text, text + 4); };
    const auto count = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            head.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put("RIFF"), count(0), put("AVI "), put("LIST"), count(4 + 8 + 4 + 8 + 56), put("hdrl");
    put("LIST"), count(4 + 8 + 56), put("strl"), put("strh"), count(56), put("vids");
    head.resize(head.size() + 52, 0);
    put("LIST"), count(0), put("movi");
    Bytes frames;
    for (int i = 0; i < 30; ++i) {
        for (const char c : std::string(i % 2 ? "01wb" : "00dc"))
            frames.push_back(static_cast<std::uint8_t>(c));
        for (int b = 0; b < 4; ++b)
            frames.push_back(static_cast<std::uint8_t>(b == 0 ? 92 : 0));
        frames.resize(frames.size() + 92, 0x5A);
    }
    {
        FileSizeLimit disk(head.size() + 10 * 100 + 50);
        auto writer = scnlib::FileWriter::Open(path, scnlib::Container::Avi, kFrame, failure.Callback(), error);
        ASSERT_TRUE(writer) << error;
        writer->Append(head.data(), head.size(), GST_CLOCK_TIME_NONE);
        writer->Append(frames.data(), frames.size(), 15 * kFrame);
        EXPECT_FALSE(writer->Close(std::chrono::steady_clock::time_point::max()));
        EXPECT_TRUE(writer->Full());
    }
    EXPECT_EQ(TestFolder::Read(path).size(), head.size() + 10 * 100);
    EXPECT_NE(failure.why, "");
}

}  // namespace
