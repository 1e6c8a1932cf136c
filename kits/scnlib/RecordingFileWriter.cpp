#include "kits/scnlib/RecordingFileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "kits/scnlib/CutFileEnds.h"
#include "platform/FileOps.h"

namespace scnlib {
namespace {

// The muxer hands on a fragment at a time, in a burst of buffers: what comes within
// kWriteEvery of the first waiting byte (or kWritePiece bytes) is written at once, a few
// writes a second. While a write takes long (a slow disk), what comes meanwhile is
// written next in one piece, so a disk that takes 20 to 500 ms a write keeps up; a kill
// loses no more than what was not written yet.
constexpr std::size_t kWritePiece = 1 << 20;
constexpr auto kWriteEvery = std::chrono::milliseconds(50);
// What waits to be written may grow to this much (a disk that stalls); beyond it the
// muxer waits, and the picture and sound that come meanwhile are dropped and counted.
constexpr std::size_t kMostUnwritten = 256u << 20;

// How many names a new recording tries before it gives up: "x.mp4", "x_2.mp4" ...
constexpr int kMostNameTries = 1000;

}  // namespace

std::unique_ptr<FileWriter> FileWriter::Open(std::string& path, Container container, GstClockTime frame, Failed failed,
                                        std::string& error)
{
    const std::string wanted = path;
    // Read too: a file cut off by a full disk is read back to end it on a whole piece.
    const int fd = platform::CreateUnderFreeName(path, kMostNameTries, platform::FileModeIn(path, 0644), true);
    if (fd < 0) {
        const int why = errno;
        error = why == EEXIST ? "cannot create " + wanted + ": every name up to " + path + " is taken"
                              : "cannot create " + path + ": " + std::strerror(why);
        return nullptr;
    }
    std::unique_ptr<FileWriter> writer(new FileWriter(fd, container, frame, std::move(failed)));
    writer->m_thread = std::thread([w = writer.get()] { w->Run(); });
    return writer;
}

void FileWriter::Append(const std::uint8_t* data, std::size_t size, GstClockTime mediaEnd)
{
    std::unique_lock lock(m_mutex);
    if (m_unwritten + size > kMostUnwritten && !m_closing && m_error.empty()) {
        const auto from = std::chrono::steady_clock::now();
        if (!m_firstWait)
            m_firstWait = from;
        m_drained.wait(lock, [&] { return m_unwritten + size <= kMostUnwritten || m_closing || !m_error.empty(); });
        m_waited += std::chrono::steady_clock::now() - from;
    }
    if (!m_error.empty())
        return;
    // The writer sleeps until something waits: it is woken by the first bytes, and
    // then writes once they are kWriteEvery old or a piece is full.
    const bool first = m_pending.empty();
    if (m_pending.empty() || m_pending.back().at + m_pending.back().bytes.size() != m_at)
        m_pending.push_back(Piece{m_at, {}, std::chrono::steady_clock::now(), 0, {}});
    if (std::exchange(m_nextIsFragment, false))
        m_pending.back().fragments.push_back(m_at);
    m_pending.back().bytes.insert(m_pending.back().bytes.end(), data, data + size);
    if (GST_CLOCK_TIME_IS_VALID(mediaEnd))
        m_pending.back().mediaEnd = std::max(m_pending.back().mediaEnd, mediaEnd);
    m_at += size;
    m_unwritten += size;
    if (first || m_unwritten >= kWritePiece)
        m_wake.notify_all();
}

void FileWriter::FragmentBegins()
{
    std::lock_guard lock(m_mutex);
    m_nextIsFragment = true;
}

void FileWriter::MoveTo(std::uint64_t at)
{
    std::lock_guard lock(m_mutex);
    m_at = at;
}

bool FileWriter::Close(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    m_closing = true;
    m_wake.notify_all();
    m_drained.notify_all();
    if (!m_finished.wait_until(lock, deadline, [&] { return m_done; }))
        return false;
    lock.unlock();
    if (m_thread.joinable())
        m_thread.join();
    lock.lock();
    if (m_fd >= 0 && ::close(m_fd) != 0 && m_error.empty())
        m_error = std::strerror(errno);
    m_fd = -1;
    return m_error.empty();
}

std::chrono::steady_clock::duration FileWriter::Waited()
{
    std::lock_guard lock(m_mutex);
    return m_waited;
}

std::optional<std::chrono::steady_clock::time_point> FileWriter::FirstWait()
{
    std::lock_guard lock(m_mutex);
    return m_firstWait;
}

std::uint64_t FileWriter::Writes()
{
    std::lock_guard lock(m_mutex);
    return m_writes;
}

bool FileWriter::WriteFailed()
{
    std::lock_guard lock(m_mutex);
    return !m_error.empty();
}

GstClockTime FileWriter::WrittenUpTo()
{
    std::lock_guard lock(m_mutex);
    return m_writtenUpTo;
}

GstClockTime FileWriter::PictureWrittenUpTo()
{
    std::lock_guard lock(m_mutex);
    return GST_CLOCK_TIME_IS_VALID(m_pictureWrittenUpTo) ? m_pictureWrittenUpTo : m_writtenUpTo;
}

bool FileWriter::Full()
{
    std::lock_guard lock(m_mutex);
    return m_full;
}

FileWriter::FileWriter(int fd, Container container, GstClockTime frame, Failed failed)
    : m_fd(fd), m_container(container), m_frame(frame), m_failed(std::move(failed))
{
}

void FileWriter::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_pending.empty()) {
            if (m_closing)
                break;
            m_wake.wait(lock);
            continue;
        }
        const auto due = m_pending.front().since + kWriteEvery;
        if (!m_closing && m_unwritten < kWritePiece && std::chrono::steady_clock::now() < due) {
            m_wake.wait_until(lock, due);
            continue;
        }
        std::deque<Piece> pieces;
        pieces.swap(m_pending);
        // Once a write failed, the file was ended on its last whole piece: what came
        // while that was done is not written after it.
        const bool ended = !m_error.empty();
        lock.unlock();
        std::string error;
        std::size_t written = 0;
        std::uint64_t writes = 0;
        for (const Piece& piece : pieces) {
            if (error.empty() && !ended) {
                std::uint64_t failedAt = 0;
                error = WriteAll(piece, writes, failedAt);
                if (error.empty()) {
                    std::lock_guard reached(m_mutex);
                    m_writtenUpTo = std::max(m_writtenUpTo, piece.mediaEnd);
                    if (!piece.fragments.empty())
                        m_lastFragment = piece.fragments.back();
                } else {
                    error += EndOnWholeUnits(piece, failedAt);
                }
            }
            written += piece.bytes.size();
        }
        lock.lock();
        m_unwritten -= written;
        m_writes += writes;
        m_drained.notify_all();
        if (!error.empty() && m_error.empty()) {
            m_error = error;
            lock.unlock();
            m_failed("file: " + error);
            lock.lock();
        }
    }
    m_done = true;
    m_finished.notify_all();
}

std::string FileWriter::WriteAll(const Piece& piece, std::uint64_t& writes, std::uint64_t& failedAt)
{
    std::size_t done = 0;
    while (done < piece.bytes.size()) {
        const ssize_t n = ::pwrite(m_fd, piece.bytes.data() + done, piece.bytes.size() - done,
                                   static_cast<off_t>(piece.at + done));
        ++writes;
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failedAt = piece.at + done;
            const int why = n < 0 ? errno : ENOSPC;
            // No room left for the file: the disk, the account's share of it, or
            // the largest file the disk takes.
            if (why == ENOSPC || why == EDQUOT || why == EFBIG) {
                std::lock_guard lock(m_mutex);
                m_full = true;
            }
            return std::strerror(why);
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

std::string FileWriter::EndOnWholeUnits(const Piece& piece, std::uint64_t failedAt)
{
    switch (m_container) {
    case Container::Mp4:
        return CutToWholeFragments(piece, failedAt);
    case Container::Avi: {
        std::optional<std::uint64_t> frames;
        std::string error = EndAviOnWholeChunks(m_fd, frames);
        // The file's picture runs from its first frame, one frame after another.
        std::lock_guard lock(m_mutex);
        if (frames)
            m_pictureWrittenUpTo = *frames * m_frame;
        return error;
    }
    case Container::Asf: {
        AsfKept kept;
        std::string error =
            EndAsfOnWholePackets(m_fd, static_cast<std::uint32_t>((m_frame + GST_MSECOND - 1) / GST_MSECOND), kept);
        // The file's picture and its streams end where its last whole packet leaves them.
        std::lock_guard lock(m_mutex);
        if (kept.pictureEndsMs)
            m_pictureWrittenUpTo = *kept.pictureEndsMs * GST_MSECOND;
        if (kept.endsMs)
            m_writtenUpTo = std::max(m_writtenUpTo, *kept.endsMs * GST_MSECOND);
        return error;
    }
    }
    return {};
}

std::string FileWriter::CutToWholeFragments(const Piece& piece, std::uint64_t failedAt)
{
    std::uint64_t cut = m_lastFragment;
    for (const std::uint64_t at : piece.fragments)
        if (at <= failedAt)
            cut = std::max(cut, at);
    if (cut > 0 && ::ftruncate(m_fd, static_cast<off_t>(cut)) != 0)
        return std::string(" (the file could not be cut back to its last whole fragment: ") + std::strerror(errno) +
               ")";
    return {};
}

}  // namespace scnlib
