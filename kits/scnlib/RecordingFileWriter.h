#pragma once
// The recording's file: what the muxer hands on is kept in memory and written by a
// thread of its own in large pieces, so that the muxer never waits for the disk (up to
// kMostUnwritten). The muxer's byte segments (it goes back to complete the header) move
// where the following bytes go. The first write error is kept and ends the writing.
#include <gst/gst.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kits/scnlib/RecordingPipeline.h"

namespace scnlib {

class FileWriter {
public:
    using Failed = std::function<void(const std::string& why)>;

    // Makes a new file at `path`, or at the next free name when something is there
    // already (platform::CreateUnderFreeName): a recording never opens a file that
    // exists, so an earlier recording of the same name (a clock set back, a name typed twice) and
    // whatever else lies there stays as it was. The name made is in `path`. Null with
    // the reason in `error` when no file can be made.
    // `frame` is how long a frame of the picture lasts.
    static std::unique_ptr<FileWriter> Open(std::string& path, Container container, GstClockTime frame, Failed failed,
                                            std::string& error);
    ~FileWriter() { Close(std::chrono::steady_clock::time_point::max()); }

    // Bytes for where the file stands, holding the recording up to `mediaEnd` (none:
    // no media of their own, a header); waits while too much waits to be written (the
    // time waited is counted).
    void Append(const std::uint8_t* data, std::size_t size, GstClockTime mediaEnd);
    // The bytes appended next begin a fragment of an MP4 (a "moof" box): a write that
    // fails cuts the file back to the last fragment that begins before it, so that the
    // file ends on a whole fragment, which every player opens.
    void FragmentBegins();
    void MoveTo(std::uint64_t at);
    // Writes what waits and closes the file, waiting until `deadline` at most; true when
    // everything was written.
    bool Close(std::chrono::steady_clock::time_point deadline);
    // How long the muxer waited for the disk, and when it first did.
    std::chrono::steady_clock::duration Waited();
    std::optional<std::chrono::steady_clock::time_point> FirstWait();
    std::uint64_t Writes();
    // Whether a write failed (a full disk): nothing is written after it.
    bool WriteFailed();
    // How far into the recording the bytes written to the file reach, and its picture:
    // a muxer that writes the sound ahead of the picture (AVI) leaves the picture's end
    // short of the sound's when the file is cut. A file ended on its last whole piece (a
    // full disk) holds its picture as far as its own last frame, read from the file.
    GstClockTime WrittenUpTo();
    GstClockTime PictureWrittenUpTo();
    // Whether the write that failed found no room for the file (a full disk).
    bool Full();

private:
    struct Piece {
        std::uint64_t at = 0;
        std::vector<std::uint8_t> bytes;
        std::chrono::steady_clock::time_point since;
        GstClockTime mediaEnd = 0;
        std::vector<std::uint64_t> fragments;  // where fragments of an MP4 begin in it
    };
    FileWriter(int fd, Container container, GstClockTime frame, Failed failed);

    void Run();

    std::string WriteAll(const Piece& piece, std::uint64_t& writes, std::uint64_t& failedAt);

    // A write of `piece` failed at `failedAt` (a full disk): the file is ended where every
    // player opens it, on the last whole piece of its container (a shorter file always
    // fits the disk, and what is put right in it takes no room). What went wrong doing so,
    // to go with the write's error; empty when nothing did.
    std::string EndOnWholeUnits(const Piece& piece, std::uint64_t failedAt);

    // A write of `piece` failed at `failedAt`: the fragment it was writing is cut off,
    // so the file ends after the last whole one. A shorter file always fits the disk.
    // What went wrong doing so, to go with the write's error; empty when nothing did.
    std::string CutToWholeFragments(const Piece& piece, std::uint64_t failedAt);

    int m_fd = -1;
    Container m_container;
    GstClockTime m_frame;
    Failed m_failed;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_drained;
    std::condition_variable m_finished;
    std::deque<Piece> m_pending;
    std::uint64_t m_at = 0;
    std::size_t m_unwritten = 0;
    std::uint64_t m_writes = 0;
    GstClockTime m_writtenUpTo = 0;
    GstClockTime m_pictureWrittenUpTo = GST_CLOCK_TIME_NONE;  // the picture's end, where known apart
    bool m_full = false;
    bool m_nextIsFragment = false;  // under m_mutex
    // Where the last fragment whose first bytes were written begins (the writer's thread).
    std::uint64_t m_lastFragment = 0;
    std::chrono::steady_clock::duration m_waited{};
    std::optional<std::chrono::steady_clock::time_point> m_firstWait;
    bool m_closing = false;
    bool m_done = false;
    std::string m_error;
    std::thread m_thread;
};

}  // namespace scnlib
