#include "kits/scnlib/RecordingPipeline.h"

#include "kits/scnlib/SoundReader.h"
#include "platform/FileOps.h"

#include <gst/app/gstappsrc.h>
#include <gst/audio/audio.h>
#include <gst/gst.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>

namespace scnlib {
namespace {

// The screen source must have taken its first frame within this time, or the start
// fails (a bad area, no X server).
constexpr auto kFirstFrameWait = std::chrono::seconds(5);
// Stop waits this long for the encoders to drain and the file to be finished.
constexpr GstClockTime kFinishWait = 60 * GST_SECOND;
// Sound waits in its queue while the video encoder looks ahead.
constexpr guint64 kAudioQueueNs = 10 * GST_SECOND;
// Sound waits in its reader's queue (before the stack) for at most this long while the
// stack is held up (a disk that does not keep up); what comes beyond it is dropped and
// counted.
constexpr GstClockTime kMostQueuedSound = 30 * GST_SECOND;
// Sound from two sources is mixed once both have come, or this much after its time.
constexpr guint64 kMixWaitNs = 3 * GST_SECOND;
// Sound stamped within this much of where the stream's samples run is placed there, so
// that small steps of the reader's clock do not cut the sound up.
constexpr GstClockTime kSoundSlack = 20 * GST_MSECOND;
// Gaps in the sound up to this long are left to the encoder; longer ones become silence.
constexpr guint64 kAudioGapNs = 20 * GST_MSECOND;
// An MP4 recording is written in pieces of this length (ms).
constexpr int kFragmentMs = 500;
// Stop waits this long for what the sources took before it: on a busy machine sound
// and frames reach the stack late. A source that delivers nothing by then (a suspended
// microphone, a stalled screen grab) is filled up to the end.
constexpr auto kEndWait = std::chrono::seconds(1);
// A source whose sound ends this much short of the stop, when the stop has waited for
// it, gave nothing for that time, and the stop says so.
constexpr GstClockTime kShortAtEnd = 100 * GST_MSECOND;
// Frames handed in (at the frame rate, changed or not) that stop coming for longer than
// this and then come again (the recorder held up, a stopped process) leave a picture that
// stands still where it should move: beyond a frame's time, that is counted as picture
// dropped. A busy machine delays a frame by less.
constexpr GstClockTime kFramesHeld = GST_SECOND;
// While a source's sound server is away (gone, or stopped sending), its sound goes on
// as silence up to this much behind the recording's time, looked at this often: the
// muxer, which waits for every stream, goes on writing the picture, and a kill then
// costs no more than it costs with the sound there. The picture waits in memory no
// longer than that either.
constexpr GstClockTime kLostFillLag = 150 * GST_MSECOND;
constexpr auto kLostFillEvery = std::chrono::milliseconds(200);
// Silence is handed on in pieces of at most this length.
constexpr GstClockTime kSilencePiece = GST_SECOND;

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

enum TextAlign { kLeft = 0, kCentre = 1, kRight = 2 };

// How many names a new recording tries before it gives up: "x.mp4", "x_2.mp4" ...
constexpr int kMostNameTries = 1000;


// `size` bytes of the file from `at`; false when it does not hold them.
bool ReadAt(int fd, std::uint64_t at, std::uint8_t* into, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, into + done, size - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Puts a little-endian count of `width` bytes (4 or 8) at `at`, over bytes the file
// holds already (it takes no room on the disk); the reason when it does not go through.
std::string PutCount(int fd, std::uint64_t at, std::uint64_t value, int width = 4)
{
    std::uint8_t bytes[8];
    GST_WRITE_UINT64_LE(bytes, width == 8 ? value : std::min<std::uint64_t>(value, G_MAXUINT32));
    const auto size = static_cast<ssize_t>(width == 8 ? 8 : 4);
    for (;;) {
        const ssize_t n = ::pwrite(fd, bytes, static_cast<std::size_t>(size), static_cast<off_t>(at));
        if (n == size)
            return {};
        if (n < 0 && errno == EINTR)
            continue;
        return std::strerror(n < 0 ? errno : EIO);
    }
}

std::string CutAt(int fd, std::uint64_t at)
{
    return ::ftruncate(fd, static_cast<off_t>(at)) == 0 ? std::string() : std::strerror(errno);
}

// An AVI file cut off by a failed write, as avimux leaves it: its header was written
// first with no lengths in it (the muxer puts them in when it finishes), then its media
// chunks. The file is cut back to its last whole chunk, and the sizes of its RIFF and
// movi lists and the lengths of its streams are put in, so that a player reads the
// chunks there are and shows the recording's length. A recording past 1 GiB goes on in
// further RIFF AVIX lists, each with a movi list of its own; each is put right the same
// way. Without an index a player finds the chunks by reading them. The frames of the
// picture kept go in `kept`, once the chunks were walked.
// What went wrong doing so; empty when nothing did.
std::string EndAviOnWholeChunks(int fd, std::optional<std::uint64_t>& kept)
{
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        return std::strerror(errno);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // The header: RIFF 'AVI ' holding LIST 'hdrl' (the main header 'avih', a LIST 'strl'
    // with a stream header 'strh' for each stream, the OpenDML 'odml' list), then the
    // LIST 'movi' with the media.
    std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(size, 64 << 10)));
    if (head.size() < 12 || !ReadAt(fd, 0, head.data(), head.size()) || std::memcmp(head.data(), "RIFF", 4) != 0 ||
        std::memcmp(head.data() + 8, "AVI ", 4) != 0)
        return " (the file ends before its header)";
    struct Stream {
        bool video = false;
        std::uint64_t lengthAt = 0;  // where its header's length lies
        std::uint32_t sampleSize = 0;  // bytes of a sample; 0: a chunk is a sample
        std::uint64_t chunks = 0, bytes = 0;
    };
    std::vector<Stream> streams;
    std::uint64_t totalFramesAt = 0, allFramesAt = 0, movi = 0;
    const auto id = [&](std::size_t at, const char* fourcc) { return std::memcmp(head.data() + at, fourcc, 4) == 0; };
    // Walks the chunks of the list whose content runs from `from` to `to` in `head`.
    const std::function<void(std::size_t, std::size_t)> walk = [&](std::size_t from, std::size_t to) {
        for (std::size_t at = from; at + 8 <= to && movi == 0;) {
            const std::size_t length = GST_READ_UINT32_LE(head.data() + at + 4);
            if (id(at, "LIST") && at + 12 <= to && id(at + 8, "movi")) {
                movi = at;
                return;
            }
            if (at + 8 + length > to)
                return;
            if (id(at, "LIST") && length >= 4)
                walk(at + 12, at + 8 + length);
            else if (id(at, "avih") && length >= 20)
                totalFramesAt = at + 8 + 16;
            else if (id(at, "dmlh") && length >= 4)
                allFramesAt = at + 8;
            else if (id(at, "strh") && length >= 48)
                streams.push_back(Stream{id(at + 8, "vids"), at + 8 + 32, GST_READ_UINT32_LE(head.data() + at + 8 + 44)});
            at += 8 + length + (length & 1);
        }
    };
    walk(12, head.size());
    if (movi == 0)
        return " (the file ends before its header)";
    // Each RIFF list, where its movi list begins and, once the muxer had ended that list
    // with an index, where it ends.
    struct Part {
        std::uint64_t riff, movi, moviEnd = 0;
    };
    std::vector<Part> parts{{0, movi}};
    std::uint64_t at = movi + 12, whole = at, framesInFirst = 0;
    bool inFirst = true;
    std::uint8_t chunk[24];
    while (at + 8 <= size && ReadAt(fd, at, chunk, 8)) {
        const std::uint64_t length = GST_READ_UINT32_LE(chunk + 4);
        if (std::memcmp(chunk, "RIFF", 4) == 0) {
            // The next part: RIFF 'AVIX' and its LIST 'movi', heads only.
            if (at + 24 > size || !ReadAt(fd, at, chunk, 24) || std::memcmp(chunk + 8, "AVIX", 4) != 0 ||
                std::memcmp(chunk + 12, "LIST", 4) != 0 || std::memcmp(chunk + 20, "movi", 4) != 0)
                break;
            parts.push_back(Part{at, at + 12});
            inFirst = false;
            at += 24;
            whole = at;
            continue;
        }
        const std::uint64_t next = at + 8 + length + (length & 1);
        // A chunk of a stream is named by the stream's number, two digits, and its kind
        // ("00dc", "01wb"); the muxer also writes indexes ("ix00", "idx1") and padding.
        // Anything else is no chunk of this file, and it ends before it.
        const bool digits = g_ascii_isdigit(chunk[0]) && g_ascii_isdigit(chunk[1]);
        const bool media = digits && g_ascii_isalpha(chunk[2]) && g_ascii_isalpha(chunk[3]);
        const bool known = media || std::memcmp(chunk, "idx1", 4) == 0 || std::memcmp(chunk, "JUNK", 4) == 0 ||
                           (std::memcmp(chunk, "ix", 2) == 0 && g_ascii_isdigit(chunk[2]) && g_ascii_isdigit(chunk[3]));
        if (!known || next > size)
            break;
        if (std::memcmp(chunk, "idx1", 4) == 0 && parts.back().moviEnd == 0)
            parts.back().moviEnd = at;
        const std::size_t n = media ? static_cast<std::size_t>((chunk[0] - '0') * 10 + (chunk[1] - '0')) : streams.size();
        if (n < streams.size() && parts.back().moviEnd == 0) {
            ++streams[n].chunks;
            streams[n].bytes += length;
            if (inFirst && streams[n].video)
                ++framesInFirst;
        }
        at = next;
        whole = at;
    }
    std::string error;
    const auto put = [&](std::uint64_t where, std::uint64_t value) {
        if (where > 0 && error.empty())
            error = PutCount(fd, where, value);
    };
    if (whole < size)
        error = CutAt(fd, whole);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::uint64_t end = i + 1 < parts.size() ? parts[i + 1].riff : whole;
        put(parts[i].riff + 4, end - parts[i].riff - 8);
        put(parts[i].movi + 4, (parts[i].moviEnd > 0 ? parts[i].moviEnd : end) - parts[i].movi - 8);
    }
    std::uint64_t frames = 0;
    for (const Stream& stream : streams) {
        put(stream.lengthAt, stream.sampleSize > 0 ? stream.bytes / stream.sampleSize : stream.chunks);
        if (stream.video && frames == 0)
            frames = stream.chunks;
    }
    kept = frames;
    put(totalFramesAt, parts.size() > 1 ? framesInFirst : frames);
    put(allFramesAt, frames);
    return error.empty() ? std::string() : " (the file could not be ended on its last whole chunk: " + error + ")";
}

// Where the last media object that a data packet of an ASF file holds begins, in ms of
// its presentation time (the file's preroll included); nullopt when the packet cannot be
// read. A packet: its error correction data, its flags, its length, sequence, padding,
// send time and duration, then one payload or several, each naming its stream, its
// media object, and carrying the object's size and presentation time.
std::optional<std::uint32_t> LastPresentation(const std::vector<std::uint8_t>& p)
{
    std::size_t i = 0;
    bool fits = true;
    const auto take = [&](int type) -> std::uint32_t {
        static constexpr std::size_t kWidth[] = {0, 1, 2, 4};
        const std::size_t width = kWidth[type & 3];
        if (i + width > p.size()) {
            fits = false;
            return 0;
        }
        const std::uint32_t v = width == 1   ? p[i]
                                : width == 2 ? GST_READ_UINT16_LE(&p[i])
                                : width == 4 ? GST_READ_UINT32_LE(&p[i])
                                             : 0;
        i += width;
        return v;
    };
    if (p.empty())
        return std::nullopt;
    if (p[0] & 0x80)
        i += 1 + (p[0] & 0x0F);  // error correction data
    const std::uint32_t flags = take(1), properties = take(1);
    const std::uint32_t length = take(static_cast<int>(flags >> 5));
    take(static_cast<int>(flags >> 1));  // sequence
    const std::uint32_t padding = take(static_cast<int>(flags >> 3));
    take(3);  // send time
    take(2);  // duration
    const bool several = flags & 1;
    std::uint32_t payloads = 1, payloadLengthType = 0;
    if (several) {
        const std::uint32_t payloadFlags = take(1);
        payloads = payloadFlags & 0x3F;
        payloadLengthType = payloadFlags >> 6;
    }
    std::optional<std::uint32_t> last;
    for (std::uint32_t n = 0; n < payloads && fits; ++n) {
        take(static_cast<int>(properties >> 6));  // stream number
        take(static_cast<int>(properties >> 4));  // media object number
        const std::uint32_t offset = take(static_cast<int>(properties >> 2));
        const std::uint32_t replicated = take(static_cast<int>(properties));
        std::uint32_t at = 0;
        if (replicated == 1) {  // compressed payloads: the offset field is the presentation time
            at = offset;
            take(1);
        } else if (replicated >= 8 && i + replicated <= p.size()) {
            at = GST_READ_UINT32_LE(&p[i + 4]);
            i += replicated;
        } else {
            return std::nullopt;
        }
        const std::size_t bytes = several ? take(static_cast<int>(payloadLengthType))
                                          : (length > i + padding ? length - i - padding : 0);
        if (!fits || i + bytes > p.size())
            return std::nullopt;
        i += bytes;
        last = std::max(last.value_or(0), at);
    }
    return fits ? last : std::nullopt;
}

// An ASF file cut off by a failed write: its header was written first with the broadcast
// flag and no counts (the muxer puts them in when it finishes), then its data packets,
// all of one size. A packet cut part-way is damage to a player ("Input packet size too
// small"): the file is cut back to its last whole packet. The header then gets the
// file's size, its packet count and how long it plays (to the end of the last packet's
// last media object) in place of the broadcast flag, so that a player shows the
// recording's length; the last object is taken to last `lastMs` (a frame's time, the
// picture's last frame shown to its end). What went wrong doing so; empty when nothing did.
std::string EndAsfOnWholePackets(int fd, std::uint32_t lastMs)
{
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        return std::strerror(errno);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // The header object: its GUID, its size, its objects; the file properties object
    // among them gives the packet size. The data object follows, 50 bytes before its packets.
    static constexpr std::uint8_t kHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                                 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    static constexpr std::uint8_t kFileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                                         0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
    static constexpr std::uint8_t kData[16] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                               0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    // The largest packet a muxer makes is far below this.
    constexpr std::uint64_t kMostPacket = 1 << 20;
    std::uint8_t object[24];
    if (size < 30 || !ReadAt(fd, 0, object, sizeof object) || std::memcmp(object, kHeader, 16) != 0)
        return " (the file ends before its header)";
    const std::uint64_t headerEnd = GST_READ_UINT64_LE(object + 16);
    std::uint64_t packet = 0, properties = 0;
    for (std::uint64_t at = 30; at + 24 <= headerEnd && at + 24 <= size && packet == 0;) {
        if (!ReadAt(fd, at, object, sizeof object))
            break;
        const std::uint64_t length = GST_READ_UINT64_LE(object + 16);
        if (length < 24)
            break;
        std::uint8_t sizes[8];
        if (std::memcmp(object, kFileProperties, 16) == 0 && length >= 104 && ReadAt(fd, at + 92, sizes, sizeof sizes) &&
            GST_READ_UINT32_LE(sizes) == GST_READ_UINT32_LE(sizes + 4)) {
            packet = GST_READ_UINT32_LE(sizes);
            properties = at;
        }
        at += length;
    }
    const std::uint64_t packets = headerEnd + 50;
    if (size < packets || packet == 0 || packet > kMostPacket || !ReadAt(fd, headerEnd, object, 16) ||
        std::memcmp(object, kData, 16) != 0)
        return " (the file ends before its header)";
    const std::uint64_t count = (size - packets) / packet;
    const std::uint64_t whole = packets + count * packet;
    std::string error = whole < size ? CutAt(fd, whole) : std::string();
    std::vector<std::uint8_t> last(static_cast<std::size_t>(packet));
    std::uint8_t timing[28];  // send duration, preroll, flags (file properties from +72)
    std::optional<std::uint32_t> plays;
    if (error.empty() && count > 0 && ReadAt(fd, whole - packet, last.data(), last.size()) &&
        ReadAt(fd, properties + 72, timing, sizeof timing))
        if (const auto begins = LastPresentation(last))
            plays = *begins + lastMs;
    if (error.empty() && plays) {
        constexpr std::uint64_t kMs = 10000;  // the header counts in 100 ns
        const std::uint64_t preroll = GST_READ_UINT64_LE(timing + 8);
        const std::uint32_t flags = GST_READ_UINT32_LE(timing + 16);
        for (const auto& [at, value, width] : {std::tuple{properties + 40, whole, 8}, std::tuple{properties + 56, count, 8},
                                               std::tuple{properties + 64, std::uint64_t{*plays} * kMs, 8},
                                               std::tuple{properties + 72, (std::uint64_t{*plays} - std::min<std::uint64_t>(*plays, preroll)) * kMs, 8},
                                               std::tuple{headerEnd + 16, whole - headerEnd, 8},
                                               std::tuple{headerEnd + 40, count, 8},
                                               // broadcast (1) off, seekable (2) on: the counts hold
                                               std::tuple{properties + 88, std::uint64_t{(flags & ~1u) | 2u}, 4}})
            if (error.empty())
                error = PutCount(fd, at, value, width);
    }
    return error.empty() ? std::string() : " (the file could not be ended on its last whole packet: " + error + ")";
}

// The recording's file: what the muxer hands on is kept in memory and written by a
// thread of its own in large pieces, so that the muxer never waits for the disk (up to
// kMostUnwritten). The muxer's byte segments (it goes back to complete the header) move
// where the following bytes go. The first write error is kept and ends the writing.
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
    ~FileWriter() { Close(std::chrono::steady_clock::time_point::max()); }

    // Bytes for where the file stands, holding the recording up to `mediaEnd` (none:
    // no media of their own, a header); waits while too much waits to be written (the
    // time waited is counted).
    void Append(const std::uint8_t* data, std::size_t size, GstClockTime mediaEnd)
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
    // The bytes appended next begin a fragment of an MP4 (a "moof" box): a write that
    // fails cuts the file back to the last fragment that begins before it, so that the
    // file ends on a whole fragment, which every player opens.
    void FragmentBegins()
    {
        std::lock_guard lock(m_mutex);
        m_nextIsFragment = true;
    }
    void MoveTo(std::uint64_t at)
    {
        std::lock_guard lock(m_mutex);
        m_at = at;
    }
    // Writes what waits and closes the file, waiting until `deadline` at most; true when
    // everything was written.
    bool Close(std::chrono::steady_clock::time_point deadline)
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
    // How long the muxer waited for the disk, and when it first did.
    std::chrono::steady_clock::duration Waited()
    {
        std::lock_guard lock(m_mutex);
        return m_waited;
    }
    std::optional<std::chrono::steady_clock::time_point> FirstWait()
    {
        std::lock_guard lock(m_mutex);
        return m_firstWait;
    }
    std::uint64_t Writes()
    {
        std::lock_guard lock(m_mutex);
        return m_writes;
    }
    // Whether a write failed (a full disk): nothing is written after it.
    bool WriteFailed()
    {
        std::lock_guard lock(m_mutex);
        return !m_error.empty();
    }
    // How far into the recording the bytes written to the file reach, and its picture:
    // a muxer that writes the sound ahead of the picture (AVI) leaves the picture's end
    // short of the sound's when the file is cut.
    GstClockTime WrittenUpTo()
    {
        std::lock_guard lock(m_mutex);
        return m_writtenUpTo;
    }
    GstClockTime PictureWrittenUpTo()
    {
        std::lock_guard lock(m_mutex);
        return GST_CLOCK_TIME_IS_VALID(m_pictureWrittenUpTo) ? std::min(m_pictureWrittenUpTo, m_writtenUpTo)
                                                             : m_writtenUpTo;
    }
    // Whether the write that failed found no room for the file (a full disk).
    bool Full()
    {
        std::lock_guard lock(m_mutex);
        return m_full;
    }

private:
    struct Piece {
        std::uint64_t at = 0;
        std::vector<std::uint8_t> bytes;
        std::chrono::steady_clock::time_point since;
        GstClockTime mediaEnd = 0;
        std::vector<std::uint64_t> fragments;  // where fragments of an MP4 begin in it
    };
    FileWriter(int fd, Container container, GstClockTime frame, Failed failed)
        : m_fd(fd), m_container(container), m_frame(frame), m_failed(std::move(failed))
    {
    }

    void Run()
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

    std::string WriteAll(const Piece& piece, std::uint64_t& writes, std::uint64_t& failedAt)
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

    // A write of `piece` failed at `failedAt` (a full disk): the file is ended where every
    // player opens it, on the last whole piece of its container (a shorter file always
    // fits the disk, and what is put right in it takes no room). What went wrong doing so,
    // to go with the write's error; empty when nothing did.
    std::string EndOnWholeUnits(const Piece& piece, std::uint64_t failedAt)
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
        case Container::Asf:
            return EndAsfOnWholePackets(m_fd, static_cast<std::uint32_t>((m_frame + GST_MSECOND - 1) / GST_MSECOND));
        }
        return {};
    }

    // A write of `piece` failed at `failedAt`: the fragment it was writing is cut off,
    // so the file ends after the last whole one. A shorter file always fits the disk.
    // What went wrong doing so, to go with the write's error; empty when nothing did.
    std::string CutToWholeFragments(const Piece& piece, std::uint64_t failedAt)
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
enum TextVAlign { kBottom = 1, kTop = 2, kMiddle = 4 };

// The stretches of running time spent paused. Every source's buffers pass through
// Map: a buffer made while paused is dropped, a later one is moved back by the time
// paused before it, so the streams stay continuous and in step with each other. A
// screen recording starts with its first frame: until it comes every buffer is dropped,
// and the time before it counts as paused, so the sound starts with the picture.
class PauseTimeline {
public:
    void AwaitStart()
    {
        std::lock_guard lock(m_mutex);
        m_awaitingStart = true;
    }
    void Start(GstClockTime at)
    {
        std::lock_guard lock(m_mutex);
        if (!m_awaitingStart)
            return;
        m_awaitingStart = false;
        if (at > 0)
            m_closed.emplace_back(0, at);
    }
    void Begin(GstClockTime now)
    {
        std::lock_guard lock(m_mutex);
        if (!m_openStart)
            m_openStart = now;
    }
    void End(GstClockTime now)
    {
        std::lock_guard lock(m_mutex);
        if (m_openStart) {
            m_closed.emplace_back(*m_openStart, std::max(now, *m_openStart));
            m_openStart.reset();
        }
    }
    // Where a recording stopped at running time `now` ends: the running time of its last
    // moment (the start of a pause still open) and that moment on the file's time line.
    std::pair<GstClockTime, GstClockTime> EndAt(GstClockTime now)
    {
        std::lock_guard lock(m_mutex);
        if (m_awaitingStart)
            return {now, 0};
        const GstClockTime last = m_openStart ? std::min(now, *m_openStart) : now;
        GstClockTime shift = 0;
        for (const auto& [start, end] : m_closed)
            if (last >= end)
                shift += end - start;
        return {last, last - shift};
    }
    // Where running time `t` lies on the file's time line: a moment while paused at the
    // pause's start, one before the recording began at 0.
    GstClockTime FileTime(GstClockTime t)
    {
        std::lock_guard lock(m_mutex);
        if (m_awaitingStart)
            return 0;
        if (m_openStart && t > *m_openStart)
            t = *m_openStart;
        GstClockTime shift = 0;
        for (const auto& [start, end] : m_closed) {
            if (t >= end)
                shift += end - start;
            else if (t >= start)
                t = start;
        }
        return t > shift ? t - shift : 0;
    }
    // The buffer's new time, or nullopt to drop it.
    std::optional<GstClockTime> Map(GstClockTime pts)
    {
        std::lock_guard lock(m_mutex);
        if (m_awaitingStart || (m_openStart && pts >= *m_openStart))
            return std::nullopt;
        GstClockTime shift = 0;
        for (const auto& [start, end] : m_closed) {
            if (pts >= end)
                shift += end - start;
            else if (pts >= start)
                return std::nullopt;
        }
        return pts - shift;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<GstClockTime, GstClockTime>> m_closed;
    std::optional<GstClockTime> m_openStart;
    bool m_awaitingStart = false;
};

std::pair<gint, gint> FrameRate(double fps)
{
    gint num = 0, den = 1;
    gst_util_double_to_fraction(fps > 0 ? fps : 25.0, &num, &den);
    return {num, den};
}

std::string Fraction(double fps)
{
    const auto [num, den] = FrameRate(fps);
    return std::to_string(num) + "/" + std::to_string(den);
}

int Even(int v) { return std::max(2, v & ~1); }

// Where a buffer ends: its start when it gives no duration.
GstClockTime EndOf(const GstBuffer* buffer)
{
    return GST_BUFFER_PTS(buffer) + (GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 0);
}

// The sound format a pad carries; nullopt while it has none.
std::optional<GstAudioInfo> AudioInfoOf(GstPad* pad)
{
    GstAudioInfo audio;
    GstCaps* caps = gst_pad_get_current_caps(pad);
    const bool known = caps && gst_audio_info_from_caps(&audio, caps);
    if (caps)
        gst_caps_unref(caps);
    return known ? std::optional(audio) : std::nullopt;
}

std::string ScreenSource(const RecordingSettings& s, int& width, int& height)
{
    std::string desc = "ximagesrc name=video use-damage=false show-pointer=true";
    const RECT& a = s.area;
    if (a.right > a.left && a.bottom > a.top) {
        // x264 needs whole chroma samples: an odd width or height loses its last column or row.
        width = Even(a.Width());
        height = Even(a.Height());
        desc += " startx=" + std::to_string(std::max(0, static_cast<int>(a.left))) +
                " starty=" + std::to_string(std::max(0, static_cast<int>(a.top))) +
                " endx=" + std::to_string(a.left + width - 1) + " endy=" + std::to_string(a.top + height - 1);
    }
    return desc + " ! video/x-raw,framerate=" + Fraction(s.fps);
}

std::string PushedSource(const RecordingSettings& s, const FrameInput& f)
{
    const std::string format = f.bitCount == 24 ? "BGR" : "BGRx";
    return "appsrc name=video is-live=true do-timestamp=true format=time block=false"
           " caps=video/x-raw,format=" + format + ",width=" + std::to_string(f.width) +
           ",height=" + std::to_string(std::abs(f.height)) + ",framerate=" + Fraction(s.fps) +
           (f.height > 0 ? " ! videoflip method=vertical-flip" : "");
}

std::string VideoBranch(const RecordingSettings& s)
{
    int width = 0, height = 0;
    std::string desc;
    if (s.frames) {
        desc = PushedSource(s, *s.frames);
        width = Even(s.frames->width);
        height = Even(std::abs(s.frames->height));
    } else {
        desc = ScreenSource(s, width, height);
    }
    if (s.outputSize.cx > 0 && s.outputSize.cy > 0) {
        width = Even(s.outputSize.cx);
        height = Even(s.outputSize.cy);
    }
    // A slow encoder drops frames at the queue rather than holding up the grabs. The
    // frames then go out on an even grid of the frame rate: the gaps are filled with
    // the frame before (AVI keeps no times, only a frame count), and a grab that comes
    // early or late cannot give two frames one decode time in the file's time scale.
    desc += " ! queue name=vqueue max-size-buffers=8 max-size-bytes=0 max-size-time=0 leaky=downstream";
    desc += " ! videorate name=vrate ! videoconvert ! videoscale ! video/x-raw,format=I420,pixel-aspect-ratio=1/1";
    desc += ",framerate=" + Fraction(s.fps);
    if (width > 0)
        desc += ",width=" + std::to_string(width) + ",height=" + std::to_string(height);
    if (s.overlay)
        desc += " ! textoverlay name=overlay auto-resize=false";
    if (s.video == VideoCodec::Wmv2) {
        desc += " ! avenc_wmv2 name=venc bitrate=" + std::to_string(s.videoKbps > 0 ? s.videoKbps * 1000 : 2000000);
    } else {
        const int keyEvery = std::max(1, static_cast<int>(s.fps * 2));
        desc += " ! x264enc name=venc speed-preset=veryfast key-int-max=" + std::to_string(keyEvery);
        // x264enc takes a quality factor up to 50; 51 is encoded as 50. In quality mode
        // no bit-rate cap applies (x264enc would cap it at its default bit rate).
        desc += s.videoKbps > 0 ? " pass=cbr bitrate=" + std::to_string(s.videoKbps)
                                : " pass=qual vbv-buf-capacity=0 quantizer=" + std::to_string(std::clamp(s.crf, 0, 50));
        // AVI has no presentation times: frames go in display order.
        if (s.container == Container::Avi)
            desc += " bframes=0";
        desc += " ! h264parse";
    }
    return desc + " ! queue max-size-buffers=0 max-size-bytes=0 max-size-time=0 ! mux.";
}

std::string AudioBranch(const RecordingSettings& s)
{
    const std::string queue = " ! queue max-size-buffers=0 max-size-bytes=0 max-size-time=" + std::to_string(kAudioQueueNs);
    std::string desc;
    const bool mixed = s.audioSources.size() > 1;
    const int channels = std::clamp(s.channels, 1, 2);
    const int rate = std::clamp(s.sampleRate, 8000, 96000);
    // The sound is read by SoundReader and handed in, stamped with when it was heard.
    const std::string format = "audio/x-raw,format=S16LE,layout=interleaved,rate=" + std::to_string(rate) +
                               ",channels=" + std::to_string(channels);
    for (std::size_t i = 0; i < s.audioSources.size(); ++i)
        desc += "appsrc name=audio" + std::to_string(i) + " is-live=true format=time do-timestamp=false max-bytes=0" +
                " block=false caps=" + format + queue + " ! audioconvert ! audioresample" +
                (mixed ? " ! amix. " : " ");
    // The mixer waits for sound that comes late (its reader held up) before it mixes
    // without it.
    if (mixed)
        desc += "audiomixer name=amix latency=" + std::to_string(kMixWaitNs) + " ! audioconvert";
    desc += " ! audio/x-raw,rate=" + std::to_string(rate) + ",channels=" + std::to_string(channels);
    // A sound device that starts late or drops data would leave the sound ahead of the
    // picture: the time before its first sample and every gap are filled with silence.
    desc += " ! audiorate name=afill skip-to-first=false tolerance=" + std::to_string(kAudioGapNs) + " ! audioconvert";
    desc += " ! audio/x-raw,rate=" + std::to_string(rate) + ",channels=" + std::to_string(channels);
    switch (s.audio) {
    case AudioCodec::Pcm:
        desc += ",format=S16LE,layout=interleaved";
        break;
    case AudioCodec::Aac:
        desc += " ! audioconvert ! avenc_aac bitrate=" + std::to_string(s.audioBitrate > 0 ? s.audioBitrate : 128000);
        break;
    case AudioCodec::Wma:
        desc += " ! audioconvert ! avenc_wmav2 name=aenc bitrate=" + std::to_string(s.audioBitrate > 0 ? s.audioBitrate : 128000);
        break;
    }
    return desc + queue + " ! mux.";
}

std::string Describe(const RecordingSettings& s)
{
    // MP4 is written in fragments, each playable once written: a recording cut short by
    // a kill, a crash or a full disk keeps everything up to its last fragment. A
    // finished file also carries the whole length and a fragment index.
    std::string mux = s.container == Container::Mp4 ? "mp4mux fragment-duration=" + std::to_string(kFragmentMs)
                      : s.container == Container::Avi ? "avimux"
                                                      : "asfmux";
    // What the muxer hands on is written by FileWriter, behind the sink.
    std::string desc = mux + " name=mux ! fakesink name=file sync=false async=false " + VideoBranch(s);
    if (!s.audioSources.empty())
        desc += " " + AudioBranch(s);
    return desc;
}

guint ArgbOf(COLORREF c)
{
    return 0xFF000000u | (static_cast<guint>(GetRValue(c)) << 16) | (static_cast<guint>(GetGValue(c)) << 8) |
           static_cast<guint>(GetBValue(c));
}

}  // namespace

OverlayPlacement PlaceOverlay(const OverlayAnchor& anchor)
{
    struct Align {
        int h;
        int v;
    };
    static constexpr Align kAnchors[] = {{kLeft, kTop},     {kCentre, kTop},    {kRight, kTop},
                                         {kRight, kMiddle}, {kRight, kBottom},  {kCentre, kBottom},
                                         {kLeft, kBottom},  {kLeft, kMiddle},   {kCentre, kMiddle}};
    const Align a = anchor.code >= 0 && anchor.code <= 8 ? kAnchors[anchor.code] : kAnchors[0];
    return {a.h, a.v, std::max(0, anchor.marginX), std::max(0, anchor.marginY)};
}

bool InitGStreamer()
{
    static const bool ok = gst_init_check(nullptr, nullptr, nullptr);
    return ok;
}

struct RecordingPipeline::State {
    GstElement* pipeline = nullptr;
    // The first error any element reported while the stack ran (a full disk, a device
    // gone), kept as it happens; the streams have stopped by then.
    std::atomic<bool> failed{false};
    std::string failure;  // under `mutex`
    GstElement* appsrc = nullptr;
    std::size_t frameBytes = 0;
    PauseTimeline timeline;
    gint fpsNum = 25;
    gint fpsDen = 1;
    std::mutex mutex;
    std::condition_variable firstFrame;
    bool hasFrame = false;
    SIZE firstSize{};  // of the first frame the screen gave
    bool paused = false;
    // Frames handed in (FrameInput): when the last came, on the running time (none while
    // paused), and the picture missing where none came for longer than kFramesHeld (the
    // recorder held up while its client went on): how long in all and from where.
    GstClockTime lastPushed = GST_CLOCK_TIME_NONE;
    GstClockTime framesHeld = 0;
    GstClockTime firstHeld = GST_CLOCK_TIME_NONE;
    bool stopped = false;

    // Where the recording ends, set by the stop (under `mutex`): the running time of its
    // last moment, and the end of the file on its time line. The file ends on the frame
    // grid, at the last grid point not after the recorded time (a frame at least), so
    // that the picture does not outrun the recording and the sound ends with the last
    // frame.
    struct End {
        GstClockTime stopAt = 0;
        GstClockTime at = 0;
    };
    std::optional<End> end;
    std::condition_variable endReached;
    // Under `mutex`: the stack is stopping; no source keeps a frame and nothing waits
    // for the recording's time any more.
    bool released = false;
    std::condition_variable endSet;  // the end is set, or the stack released

    // One source's stream against the end of the recording; its fields under `mutex`.
    struct Source {
        ~Source()
        {
            if (next)
                gst_object_unref(next);
        }
        State* state = nullptr;
        // Where the next element takes the source's stream.
        GstPad* next = nullptr;
        bool video = false;
        // Frames handed in: what comes is all there is, nothing is still on its way.
        bool pushed = false;
        // The source has delivered what it took up to the stop.
        bool reached = false;
        // The end of the last sound passed on, on the file's time line.
        GstClockTime soundEnd = GST_CLOCK_TIME_NONE;
        // The last frame passed on (a reference the source's pool waits for).
        GstBuffer* lastFrame = nullptr;
        bool filled = false;  // the stream has been filled up to the end

        // A sound source: its element (the pipeline keeps it) and the format handed in.
        GstElement* appsrc = nullptr;
        int rate = 0;
        int frameBytes = 0;
        // Where the sound handed in so far ends, in running time.
        GstClockTime nextPts = GST_CLOCK_TIME_NONE;
        // The sound server went away and has not come back: nothing more is on its way.
        bool lost = false;
        // The device is suspended and gives nothing (the last of `muted` open meanwhile):
        // nothing is on its way either until it resumes.
        bool silent = false;
        // Where the silence handed in while the server was away ends, in running time:
        // sound that comes again is never placed before it.
        GstClockTime filledTo = GST_CLOCK_TIME_NONE;
        // The stretches of running time without sound for that, or for sound the server
        // dropped; the last one open (GST_CLOCK_TIME_NONE) while the server is away.
        std::vector<std::pair<GstClockTime, GstClockTime>> unheard;
        // The stretches the device gave nothing (suspended); the last one open
        // (GST_CLOCK_TIME_NONE) while it is suspended.
        std::vector<std::pair<GstClockTime, GstClockTime>> muted;
        GstClockTime dropped = 0;  // sound the stack could not take, in time
        GstClockTime firstDropped = GST_CLOCK_TIME_NONE;  // where, in running time, it began
        SoundReader* reader = nullptr;  // under readersMutex, until the readers stop
        bool suspendedAtEnd = false;    // the device was suspended when the stop came
    };
    std::vector<std::unique_ptr<Source>> sources;
    // Hands in silence while a source's server is away or its device is suspended
    // (StartFilling).
    std::thread filler;
    std::condition_variable fillerWake;
    bool fillerStop = false;  // under `mutex`
    // Writes the file; made before the stack runs, closed by the stop.
    std::unique_ptr<FileWriter> writer;
    // The sound sources' readers, stopped before the stack (under `readersMutex`).
    std::mutex readersMutex;
    std::vector<std::unique_ptr<SoundReader>> readers;

    ~State()
    {
        StopFilling();
        StopReaders();
        Release();
        if (pipeline) {
            GstBus* bus = gst_element_get_bus(pipeline);
            gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
            gst_object_unref(bus);
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
        }
    }

    std::string Failure()
    {
        std::lock_guard lock(mutex);
        return failure;
    }

    // A moment of the steady clock in the stack's running time; none before the stack
    // ran. The stack runs on the system clock, the steady clock's own.
    std::optional<GstClockTime> RunningTimeOf(SoundReader::Clock::time_point at) const
    {
        const GstClockTime base = gst_element_get_base_time(pipeline);
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
        if (base == 0 || ns < 0 || static_cast<GstClockTime>(ns) < base)
            return std::nullopt;
        return static_cast<GstClockTime>(ns) - base;
    }

    // Hands in silence for every source that sends nothing (its server away, its device
    // suspended), up to kLostFillLag behind the recording's time, until the stop: the
    // file's streams go on together, and a kill leaves the picture up to it.
    void StartFilling()
    {
        filler = std::thread([this] {
            std::unique_lock lock(mutex);
            while (!fillerStop) {
                FillLost();
                fillerWake.wait_for(lock, kLostFillEvery, [&] { return fillerStop; });
            }
        });
    }
    void StopFilling()
    {
        {
            std::lock_guard lock(mutex);
            fillerStop = true;
        }
        fillerWake.notify_all();
        if (filler.joinable())
            filler.join();
    }
    // Under `mutex`. Pushing into an appsrc that does not block takes no other lock of
    // ours, and keeps the silence in order with the sound OnSound hands in.
    void FillLost()
    {
        if (end || released || stopped)
            return;
        const GstClockTime now = RunningTime();
        if (now < kLostFillLag)
            return;
        const GstClockTime upTo = now - kLostFillLag;
        for (auto& source : sources) {
            if (source->video || !(source->lost || source->silent) || !source->appsrc || source->frameBytes <= 0 ||
                source->rate <= 0)
                continue;
            const auto& open = source->lost ? source->unheard : source->muted;
            GstClockTime from = GST_CLOCK_TIME_IS_VALID(source->nextPts) ? source->nextPts
                                : !open.empty()                          ? open.back().first
                                                                         : upTo;
            while (from < upTo) {
                const GstClockTime to = std::min(upTo, from + kSilencePiece);
                const guint64 samples = gst_util_uint64_scale(to - from, source->rate, GST_SECOND);
                if (samples == 0)
                    break;
                const GstClockTime duration = gst_util_uint64_scale(samples, GST_SECOND, source->rate);
                GstBuffer* silence = gst_buffer_new_allocate(nullptr, samples * source->frameBytes, nullptr);
                gst_buffer_memset(silence, 0, 0, samples * source->frameBytes);  // S16LE silence
                GST_BUFFER_PTS(silence) = from;
                GST_BUFFER_DURATION(silence) = duration;
                gst_app_src_push_buffer(GST_APP_SRC(source->appsrc), silence);
                from += duration;
                source->nextPts = from;
                source->filledTo = from;
            }
        }
    }

    // Opens the readers of the sound sources, once the stack runs; false with the
    // reason in `error` when one cannot be read.
    bool StartReaders(const RecordingSettings& s, std::string& error)
    {
        for (auto& source : sources) {
            if (source->video)
                continue;
            Source* src = source.get();
            const std::size_t index = readers.size();
            auto reader = SoundReader::Start(
                index < s.audioSources.size() ? s.audioSources[index] : std::string(), src->rate,
                src->frameBytes / 2,
                [this, src](const std::uint8_t* data, std::size_t size, SoundReader::Clock::time_point heard) {
                    OnSound(*src, data, size, heard);
                },
                [this, src](SoundReader::Event event, SoundReader::Clock::time_point from,
                            SoundReader::Clock::time_point to) { OnSoundNotice(*src, event, from, to); },
                error);
            if (!reader)
                return false;
            std::lock_guard lock(readersMutex);
            src->reader = reader.get();
            readers.push_back(std::move(reader));
        }
        return true;
    }

    void StopReaders()
    {
        std::vector<std::unique_ptr<SoundReader>> stopping;
        {
            std::lock_guard lock(readersMutex);
            stopping.swap(readers);
            for (auto& source : sources)
                source->reader = nullptr;
        }
        stopping.clear();
    }

    // A piece of sound heard at `heard`: handed in at its time. Within kSoundSlack of
    // where the source's sound runs it goes on from there, sample by sample.
    void OnSound(Source& source, const std::uint8_t* data, std::size_t size, SoundReader::Clock::time_point heard)
    {
        const std::optional<GstClockTime> at = RunningTimeOf(heard);
        if (!at || source.frameBytes <= 0)
            return;  // heard before the stack ran
        std::size_t samples = size / static_cast<std::size_t>(source.frameBytes);
        if (samples == 0)
            return;
        GstClockTime duration = gst_util_uint64_scale(samples, GST_SECOND, source.rate);
        GstClockTime pts = *at;
        {
            std::lock_guard lock(mutex);
            if (released)
                return;
            // Sound came: a device said suspended gives again (its Muted said where).
            if (source.silent)
                EndSilence(source, pts, pts);
            // What the silence stood in for while the server was away is not sound come
            // again (a server that runs again sends what it made up meanwhile).
            if (GST_CLOCK_TIME_IS_VALID(source.filledTo) && pts < source.filledTo) {
                const guint64 skip = gst_util_uint64_scale_round(source.filledTo - pts, source.rate, GST_SECOND);
                if (skip >= samples)
                    return;
                data += skip * static_cast<std::size_t>(source.frameBytes);
                samples -= skip;
                duration = gst_util_uint64_scale(samples, GST_SECOND, source.rate);
                pts = source.filledTo;
            }
            if (GST_CLOCK_TIME_IS_VALID(source.nextPts) && pts + kSoundSlack >= source.nextPts &&
                pts <= source.nextPts + kSoundSlack)
                pts = source.nextPts;
            source.nextPts = pts + duration;
            // The stack does not take the sound (the file's disk stalls): it waits here
            // up to a bound; beyond it the sound is dropped, and counted.
            const guint64 queued = gst_app_src_get_current_level_bytes(GST_APP_SRC(source.appsrc));
            if (queued > gst_util_uint64_scale(kMostQueuedSound, source.rate, GST_SECOND) * source.frameBytes) {
                source.dropped += duration;
                if (!GST_CLOCK_TIME_IS_VALID(source.firstDropped))
                    source.firstDropped = pts;
                return;
            }
        }
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, samples * source.frameBytes, nullptr);
        gst_buffer_fill(buffer, 0, data, samples * source.frameBytes);
        GST_BUFFER_PTS(buffer) = pts;
        GST_BUFFER_DURATION(buffer) = duration;
        gst_app_src_push_buffer(GST_APP_SRC(source.appsrc), buffer);
    }

    // The source's sound server went away or its sound came again; the server dropped
    // sound, or the device gave none for a while.
    void OnSoundNotice(Source& source, SoundReader::Event event, SoundReader::Clock::time_point from,
                       SoundReader::Clock::time_point to)
    {
        const GstClockTime running = RunningTimeOf(from).value_or(0);
        const GstClockTime until = std::max(running, RunningTimeOf(to).value_or(0));
        const bool lost = event == SoundReader::Event::Lost;
        {
            std::lock_guard lock(mutex);
            if (event == SoundReader::Event::Dropped) {
                source.unheard.emplace_back(running, until);
            } else if (event == SoundReader::Event::Silent) {
                if (!source.silent && !source.lost) {
                    source.silent = true;
                    source.muted.emplace_back(running, GST_CLOCK_TIME_NONE);
                }
            } else if (event == SoundReader::Event::Muted) {
                if (source.silent)
                    EndSilence(source, running, until);
                else
                    source.muted.emplace_back(running, until);
            } else if (lost && !source.lost) {
                if (source.silent)
                    EndSilence(source, running, running);
                source.lost = true;
                source.unheard.emplace_back(running, GST_CLOCK_TIME_NONE);
            } else if (!lost && source.silent) {
                EndSilence(source, running, running);
            } else if (!lost && source.lost) {
                source.lost = false;
                source.unheard.back().second = std::max(running, source.unheard.back().first);
                // The sound that comes now is on the new stream's clock. What a server
                // that stood still sends for the time it stood is made up: none of it
                // goes in before the sound came back.
                source.nextPts = GST_CLOCK_TIME_NONE;
                source.filledTo = GST_CLOCK_TIME_IS_VALID(source.filledTo)
                                      ? std::max(source.filledTo, source.unheard.back().second)
                                      : source.unheard.back().second;
            }
        }
        endReached.notify_all();
    }

    // Under `mutex`: the suspended device of `source` gave nothing from `from` (or from
    // where it was said suspended, if sooner) to `to`, and gives again. The sound that
    // comes now is on its resumed stream's clock, and never goes in before the silence
    // handed in meanwhile ends.
    static void EndSilence(Source& source, GstClockTime from, GstClockTime to)
    {
        source.silent = false;
        auto& open = source.muted.back();
        open.first = std::min(open.first, from);
        open.second = std::max(open.first, to);
        source.nextPts = GST_CLOCK_TIME_NONE;
    }

    GstClockTime RunningTime() const
    {
        GstClock* clock = gst_pipeline_get_clock(GST_PIPELINE(pipeline));
        const GstClockTime now = clock ? gst_clock_get_time(clock) : 0;
        if (clock)
            gst_object_unref(clock);
        const GstClockTime base = gst_element_get_base_time(pipeline);
        return now > base ? now - base : 0;
    }

    // Runs on the thread of the element that posts. Errors are noted at once and stay
    // on the bus with the end of stream for Start and Stop; everything else is dropped,
    // so a long recording gathers no messages.
    static GstBusSyncReply OnBusMessage(GstBus*, GstMessage* msg, gpointer data)
    {
        auto* self = static_cast<State*>(data);
        switch (GST_MESSAGE_TYPE(msg)) {
        case GST_MESSAGE_ERROR: {
            GError* err = nullptr;
            gst_message_parse_error(msg, &err, nullptr);
            self->Fail(std::string(GST_OBJECT_NAME(GST_MESSAGE_SRC(msg))) + ": " + (err ? err->message : "error"));
            g_clear_error(&err);
            return GST_BUS_PASS;
        }
        case GST_MESSAGE_EOS:
            return GST_BUS_PASS;
        default:
            gst_message_unref(msg);
            return GST_BUS_DROP;
        }
    }

    // The first failure of any part (an element, the file's writes): noted at once.
    void Fail(const std::string& why)
    {
        {
            std::lock_guard lock(mutex);
            if (failure.empty())
                failure = why;
            failed = true;
        }
        firstFrame.notify_all();
        endReached.notify_all();
    }

    // What the muxer hands on goes to the writer; its byte segments move where the
    // following bytes go, and it is told the file can be gone back over.
    static GstPadProbeReturn ToFile(GstPad*, GstPadProbeInfo* info, gpointer data)
    {
        auto* self = static_cast<State*>(data);
        if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM) {
            GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
            if (GST_QUERY_TYPE(query) != GST_QUERY_SEEKING)
                return GST_PAD_PROBE_OK;
            GstFormat format = GST_FORMAT_UNDEFINED;
            gst_query_parse_seeking(query, &format, nullptr, nullptr, nullptr);
            gst_query_set_seeking(query, format, format == GST_FORMAT_BYTES, 0, -1);
            return GST_PAD_PROBE_HANDLED;
        }
        if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
            GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
            if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
                const GstSegment* segment = nullptr;
                gst_event_parse_segment(event, &segment);
                if (segment->format == GST_FORMAT_BYTES)
                    self->writer->MoveTo(segment->start);
            }
            return GST_PAD_PROBE_OK;
        }
        const auto append = [self](GstBuffer* buffer) {
            GstMapInfo map;
            if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
                return;
            // A fragment of an MP4 begins with its "moof" box.
            if (map.size >= 8 && std::memcmp(map.data + 4, "moof", 4) == 0)
                self->writer->FragmentBegins();
            // A media sample's bytes carry its time: once written, the file plays to there.
            GstClockTime at = GST_BUFFER_PTS_IS_VALID(buffer) ? GST_BUFFER_PTS(buffer) : GST_BUFFER_DTS(buffer);
            if (GST_CLOCK_TIME_IS_VALID(at) && GST_BUFFER_DURATION_IS_VALID(buffer))
                at += GST_BUFFER_DURATION(buffer);
            self->writer->Append(map.data, map.size, at);
            gst_buffer_unmap(buffer, &map);
        };
        if (GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info); buffer && (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER)) {
            append(buffer);
        } else if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER_LIST) {
            GstBufferList* list = GST_PAD_PROBE_INFO_BUFFER_LIST(info);
            for (guint i = 0; list && i < gst_buffer_list_length(list); ++i)
                append(gst_buffer_list_get(list, i));
        }
        return GST_PAD_PROBE_DROP;
    }

    GstClockTime FrameDuration() const { return gst_util_uint64_scale(GST_SECOND, fpsDen, fpsNum); }

    // Under `mutex`: a frame handed in at `now` (running time). A pause is no hold; nor
    // is a caller that hands in nothing more before the stop (the last frame holds).
    void NoteFrame(GstClockTime now)
    {
        if (!paused && GST_CLOCK_TIME_IS_VALID(lastPushed) && now > lastPushed + kFramesHeld) {
            framesHeld += now - lastPushed - FrameDuration();
            if (!GST_CLOCK_TIME_IS_VALID(firstHeld))
                firstHeld = lastPushed + FrameDuration();
        }
        lastPushed = paused ? GST_CLOCK_TIME_NONE : now;
    }

    // Under `mutex`: the recording ends now, or where its open pause began.
    void SetEnd()
    {
        const auto [stopAt, recorded] = timeline.EndAt(RunningTime());
        const guint64 frames = std::max<guint64>(1, gst_util_uint64_scale(recorded, fpsNum, GST_SECOND * fpsDen));
        end = End{stopAt, gst_util_uint64_scale(frames, GST_SECOND * fpsDen, fpsNum)};
        for (auto& source : sources)
            source->reached = source->reached || source->pushed;
        endSet.notify_all();
    }

    // The stop's work: the streams are ended at the end of the recording and the file
    // is finished. What it found.
    RecordingResult Finish()
    {
        StopFilling();
        {
            std::unique_lock lock(mutex);
            // The streams end where the recording ends, not where each source happens
            // to be when told: sound reaches the stack later than the picture, and on a
            // busy machine either may lag. Woken by the last source that delivers past
            // the stop.
            SetEnd();
            endReached.wait_for(lock, kEndWait, [&] { return failed || AllReached(); });
        }
        // A source that has not delivered up to the stop by now gave nothing since its
        // last sound: its device is suspended, or its server stopped.
        {
            std::lock_guard readersLock(readersMutex);
            for (auto& source : sources)
                if (source->reader) {
                    const bool suspended = source->reader->Suspended();
                    std::lock_guard lock(mutex);
                    source->suspendedAtEnd = suspended;
                }
        }
        StopReaders();
        {
            std::lock_guard lock(mutex);
            for (auto& source : sources) {
                if (source->video || source->reached || source->lost || source->silent)
                    continue;
                const GstClockTime from = GST_CLOCK_TIME_IS_VALID(source->nextPts) ? source->nextPts : 0;
                if (end->stopAt > from + kShortAtEnd)
                    (source->suspendedAtEnd ? source->muted : source->unheard).emplace_back(from, end->stopAt);
            }
        }
        // Each stream is ended where its source hands it on, not at the source: what
        // the sources make after it is refused.
        std::vector<GstPad*> ends;
        {
            std::lock_guard lock(mutex);
            for (const auto& source : sources)
                if (source->next)
                    ends.push_back(GST_PAD(gst_object_ref(source->next)));
        }
        for (GstPad* pad : ends) {
            gst_pad_send_event(pad, gst_event_new_eos());
            gst_object_unref(pad);
        }
        GstBus* bus = gst_element_get_bus(pipeline);
        GstMessage* msg =
            gst_bus_timed_pop_filtered(bus, kFinishWait, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        bool ended = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS && !failed;
        if (msg)
            gst_message_unref(msg);
        gst_object_unref(bus);
        Release();
        gst_element_set_state(pipeline, GST_STATE_NULL);
        // The last pieces of the file, and the header the muxer completed at the end.
        ended = writer->Close(std::chrono::steady_clock::time_point::max()) && ended;
        // A write that failed (a full disk) ended the file where it stood: what was
        // recorded after it never reached it, and is counted as dropped.
        RecordingResult result = Partial(writer->WriteFailed());
        result.diskFull = writer->Full();
        result.finished = ended && result.soundDropped == 0 && result.pictureDropped == 0;
        if (!ended && result.failure.empty())
            result.failure = "the file was not finished";
        return result;
    }

    // What is known of the recording without its file: its length, the sound it lacks.
    // When the stop gave up on the file (`gaveUp`: it does not finish, or a write
    // failed), what was not written by then never reaches it, and is counted as dropped.
    RecordingResult Partial(bool gaveUp = false)
    {
        RecordingResult result;
        std::lock_guard lock(mutex);
        result.failure = failure;
        const GstClockTime endAt = end ? end->at : timeline.EndAt(RunningTime()).second;
        const GstClockTime stopAt = end ? end->stopAt : RunningTime();
        result.length = static_cast<double>(endAt) / GST_SECOND;
        GstClockTime dropped = 0;
        // Where the first of a kind of stretch lies in the file, and how long they are
        // together (two that overlap, a stopped server whose sound the reader also found
        // dropped, count once).
        const auto onFile = [&](auto stretches, double& at, double& length,
                                std::vector<std::pair<double, double>>* each = nullptr) {
            std::vector<std::pair<GstClockTime, GstClockTime>> onFile;
            for (const auto& source : sources)
                for (const auto& [from, to] : (*source).*stretches) {
                    const GstClockTime a = std::min(timeline.FileTime(from), endAt);
                    const GstClockTime b =
                        std::min(timeline.FileTime(GST_CLOCK_TIME_IS_VALID(to) ? to : stopAt), endAt);
                    if (a < endAt)  // else after the end of the recording
                        onFile.emplace_back(a, std::max(a, b));
                }
            if (onFile.empty())
                return;
            std::sort(onFile.begin(), onFile.end());
            GstClockTime total = 0, reached = 0;
            std::vector<std::pair<GstClockTime, GstClockTime>> merged;
            for (const auto& [a, b] : onFile) {
                total += b > std::max(a, reached) ? b - std::max(a, reached) : 0;
                if (!merged.empty() && a <= merged.back().second)
                    merged.back().second = std::max(merged.back().second, b);
                else
                    merged.emplace_back(a, b);
                reached = std::max(reached, b);
            }
            at = static_cast<double>(onFile.front().first) / GST_SECOND;
            length = static_cast<double>(total) / GST_SECOND;
            if (each)
                for (const auto& [a, b] : merged)
                    if (b > a)
                        each->emplace_back(static_cast<double>(a) / GST_SECOND, static_cast<double>(b - a) / GST_SECOND);
        };
        onFile(&Source::unheard, result.soundLostAt, result.soundLostFor, &result.soundLostStretches);
        onFile(&Source::muted, result.soundMutedAt, result.soundMutedFor, &result.soundMutedStretches);
        // Where the first of what the disk could not take lies.
        std::optional<GstClockTime> droppedAt;
        const auto droppedFrom = [&](GstClockTime running) {
            droppedAt = std::min(droppedAt.value_or(endAt), std::min(timeline.FileTime(running), endAt));
        };
        for (const auto& source : sources) {
            dropped = std::max(dropped, source->dropped);
            if (GST_CLOCK_TIME_IS_VALID(source->firstDropped))
                droppedFrom(source->firstDropped);
        }
        result.soundDropped = static_cast<double>(dropped) / GST_SECOND;
        // While the muxer waited for the disk, the picture's queue dropped what came.
        if (writer) {
            const double waited = std::chrono::duration<double>(writer->Waited()).count();
            result.pictureDropped = std::min(waited, result.length);
            if (framesHeld > 0) {
                result.pictureDropped =
                    std::min(result.pictureDropped + static_cast<double>(framesHeld) / GST_SECOND, result.length);
                droppedFrom(firstHeld);
            }
            if (const auto firstWait = writer->FirstWait(); firstWait && waited > 0)
                droppedFrom(RunningTimeOf(*firstWait).value_or(0));
            if (gaveUp) {
                // Each stream's loss from its own end in the file.
                const GstClockTime written = std::min(writer->WrittenUpTo(), endAt);
                const GstClockTime pictureWritten = std::min(writer->PictureWrittenUpTo(), endAt);
                const double unwritten = static_cast<double>(endAt - written) / GST_SECOND;
                const double pictureUnwritten = static_cast<double>(endAt - pictureWritten) / GST_SECOND;
                if (pictureUnwritten > 0) {
                    result.pictureDropped = std::max(result.pictureDropped, pictureUnwritten);
                    droppedAt = std::min(droppedAt.value_or(pictureWritten), pictureWritten);
                }
                if (unwritten > 0 &&
                    std::any_of(sources.begin(), sources.end(), [](const auto& s) { return !s->video; })) {
                    result.soundDropped = std::max(result.soundDropped, unwritten);
                    droppedAt = std::min(droppedAt.value_or(written), written);
                }
            }
        }
        if (droppedAt && (result.soundDropped > 0 || result.pictureDropped > 0))
            result.droppedAt = static_cast<double>(*droppedAt) / GST_SECOND;
        return result;
    }

    bool AllReached() const
    {
        return std::all_of(sources.begin(), sources.end(),
                           [](const auto& s) { return s->reached || s->lost || s->silent; });
    }

    // Before the stack stops: the frames the sources keep go back (a screen source's
    // frames live in its own images), and no stream waits for the recording's time.
    void Release()
    {
        std::vector<GstBuffer*> frames;
        {
            std::lock_guard lock(mutex);
            released = true;
            for (auto& source : sources)
                if (source->lastFrame)
                    frames.push_back(std::exchange(source->lastFrame, nullptr));
        }
        endSet.notify_all();
        for (GstBuffer* frame : frames)
            gst_buffer_unref(frame);
    }

    // Every buffer of a source: moved onto the file's time line; after the stop, what
    // lies past the end of the recording is dropped.
    static GstPadProbeReturn OnBuffer(GstPad*, GstPadProbeInfo* info, gpointer data)
    {
        auto* source = static_cast<Source*>(data);
        State* self = source->state;
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        if (!buffer || !GST_BUFFER_PTS_IS_VALID(buffer))
            return GST_PAD_PROBE_OK;
        const GstClockTime taken = GST_BUFFER_PTS(buffer);
        std::optional<GstClockTime> endAt;
        {
            std::lock_guard lock(self->mutex);
            if (self->end) {
                endAt = self->end->at;
                if (!source->reached && EndOf(buffer) >= self->end->stopAt) {
                    source->reached = true;
                    self->endReached.notify_all();
                }
            }
        }
        const std::optional<GstClockTime> pts = self->timeline.Map(taken);
        if (!pts || (endAt && *pts >= *endAt))
            return GST_PAD_PROBE_DROP;
        if (*pts != taken) {
            buffer = gst_buffer_make_writable(buffer);
            GST_BUFFER_PTS(buffer) = *pts;
            GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
            GST_PAD_PROBE_INFO_DATA(info) = buffer;
        }
        return GST_PAD_PROBE_OK;
    }

    // What the next element has taken of a source's stream: its last frame, or where its
    // sound ends. Noted there, under the stream lock the end of stream takes too, so the
    // filling starts right after the last buffer that went in.
    static GstPadProbeReturn OnTaken(GstPad*, GstPadProbeInfo* info, gpointer data)
    {
        auto* source = static_cast<Source*>(data);
        State* self = source->state;
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        if (!buffer || !GST_BUFFER_PTS_IS_VALID(buffer))
            return GST_PAD_PROBE_OK;
        GstBuffer* before = nullptr;
        {
            std::lock_guard lock(self->mutex);
            if (source->video) {
                if (!self->released)
                    before = std::exchange(source->lastFrame, gst_buffer_ref(buffer));
            } else {
                source->soundEnd = EndOf(buffer);
            }
        }
        if (before)
            gst_buffer_unref(before);
        return GST_PAD_PROBE_OK;
    }

    // The end of a source's stream, on the element after it: what the source did not
    // deliver up to the end of the recording is filled in before the stream ends, the
    // picture with its last frame and the sound with silence, so both end together.
    static GstPadProbeReturn OnSourceEnd(GstPad* pad, GstPadProbeInfo* info, gpointer data)
    {
        if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS)
            static_cast<Source*>(data)->state->FillToEnd(*static_cast<Source*>(data), pad);
        return GST_PAD_PROBE_OK;
    }

    void FillToEnd(Source& source, GstPad* pad)
    {
        GstClockTime endAt = 0, soundEnd = GST_CLOCK_TIME_NONE;
        GstBuffer* frame = nullptr;
        {
            std::lock_guard lock(mutex);
            if (!end || source.filled)
                return;
            source.filled = true;
            endAt = end->at;
            soundEnd = source.soundEnd;  // may lie past the end: passed on before the stop
            frame = std::exchange(source.lastFrame, nullptr);
        }
        if (source.video) {
            if (!frame)
                return;
            // videorate gives every slot of the grid the frame nearest to it, and the
            // last frame it gets only one slot: a copy of the last frame at the end and
            // another a frame later fill every slot before the end. What it makes at or
            // past the end is dropped behind it (OnFramesOut).
            GstBuffer* closing = gst_buffer_copy_deep(frame);
            gst_buffer_unref(frame);
            GstFlowReturn flow = GST_FLOW_OK;
            for (GstClockTime at : {endAt, endAt + FrameDuration()}) {
                GstBuffer* copy = gst_buffer_copy(closing);
                GST_BUFFER_PTS(copy) = at;
                GST_BUFFER_DTS(copy) = GST_CLOCK_TIME_NONE;
                GST_BUFFER_DURATION(copy) = FrameDuration();
                GST_BUFFER_FLAG_UNSET(copy, GST_BUFFER_FLAG_DISCONT);
                if (flow == GST_FLOW_OK)
                    flow = gst_pad_chain(pad, copy);
                else
                    gst_buffer_unref(copy);
            }
            gst_buffer_unref(closing);
            return;
        }
        const std::optional<GstAudioInfo> audio = AudioInfoOf(pad);
        if (!audio)
            return;
        // A source that gave nothing at all is silent from the start.
        const int rate = GST_AUDIO_INFO_RATE(&*audio);
        guint64 sample = gst_util_uint64_scale_round(GST_CLOCK_TIME_IS_VALID(soundEnd) ? soundEnd : 0, rate, GST_SECOND);
        const guint64 last = gst_util_uint64_scale_round(endAt, rate, GST_SECOND);
        const guint64 piece = gst_util_uint64_scale(kSilencePiece, rate, GST_SECOND);
        while (sample < last) {
            const guint64 samples = std::min(last - sample, piece);
            GstBuffer* silence = gst_buffer_new_allocate(nullptr, samples * GST_AUDIO_INFO_BPF(&*audio), nullptr);
            GstMapInfo map;
            gst_buffer_map(silence, &map, GST_MAP_WRITE);
            gst_audio_format_info_fill_silence(audio->finfo, map.data, map.size);
            gst_buffer_unmap(silence, &map);
            GST_BUFFER_PTS(silence) = gst_util_uint64_scale_round(sample, GST_SECOND, rate);
            sample += samples;
            GST_BUFFER_DURATION(silence) = gst_util_uint64_scale_round(sample, GST_SECOND, rate) - GST_BUFFER_PTS(silence);
            if (gst_pad_chain(pad, silence) != GST_FLOW_OK)
                break;
        }
    }

    // Behind videorate and audiorate, before the encoders, a buffer waits until the
    // recording's time has passed its start by a frame; the end, set by the stop, lies
    // at most a frame before it, so nothing past the end has gone on when the stop
    // comes. Sound can be stamped ahead of the clock, by up to its device's buffer. After
    // the stop: the end of the recording, where the streams are cut.
    std::optional<GstClockTime> AwaitTime(GstClockTime pts)
    {
        std::unique_lock lock(mutex);
        for (;;) {
            if (end)
                return end->at;
            if (released)
                return std::nullopt;
            const GstClockTime recorded = timeline.EndAt(RunningTime()).second;
            const GstClockTime due = pts + FrameDuration();
            if (recorded >= due)
                return std::nullopt;
            endSet.wait_for(lock, std::chrono::nanoseconds(due - recorded));
        }
    }

    // The frames videorate makes at or past the end: those of the closing frames.
    static GstPadProbeReturn OnFramesOut(GstPad*, GstPadProbeInfo* info, gpointer data)
    {
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        if (!buffer || !GST_BUFFER_PTS_IS_VALID(buffer))
            return GST_PAD_PROBE_OK;
        const std::optional<GstClockTime> endAt = static_cast<State*>(data)->AwaitTime(GST_BUFFER_PTS(buffer));
        return endAt && GST_BUFFER_PTS(buffer) >= *endAt ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
    }

    // Sound is cut to the sample.
    static GstPadProbeReturn OnSoundOut(GstPad* pad, GstPadProbeInfo* info, gpointer data)
    {
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        if (!buffer || !GST_BUFFER_PTS_IS_VALID(buffer))
            return GST_PAD_PROBE_OK;
        const std::optional<GstClockTime> endAt = static_cast<State*>(data)->AwaitTime(GST_BUFFER_PTS(buffer));
        if (!endAt || !GST_BUFFER_DURATION_IS_VALID(buffer))
            return GST_PAD_PROBE_OK;
        const GstClockTime pts = GST_BUFFER_PTS(buffer);
        if (pts >= *endAt)
            return GST_PAD_PROBE_DROP;
        if (pts + GST_BUFFER_DURATION(buffer) <= *endAt)
            return GST_PAD_PROBE_OK;
        const std::optional<GstAudioInfo> audio = AudioInfoOf(pad);
        if (!audio)
            return GST_PAD_PROBE_OK;
        const guint64 keep = gst_util_uint64_scale_round(*endAt - pts, GST_AUDIO_INFO_RATE(&*audio), GST_SECOND);
        if (keep == 0)
            return GST_PAD_PROBE_DROP;
        buffer = gst_audio_buffer_truncate(buffer, GST_AUDIO_INFO_BPF(&*audio), 0, keep);
        GST_BUFFER_DURATION(buffer) = *endAt - pts;
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
        return GST_PAD_PROBE_OK;
    }

    static GstPadProbeReturn OnFirstVideo(GstPad* pad, GstPadProbeInfo* info, gpointer data)
    {
        auto* self = static_cast<State*>(data);
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        self->timeline.Start(buffer && GST_BUFFER_PTS_IS_VALID(buffer) ? GST_BUFFER_PTS(buffer) : 0);
        int width = 0, height = 0;
        if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
            const GstStructure* st = gst_caps_get_structure(caps, 0);
            gst_structure_get_int(st, "width", &width);
            gst_structure_get_int(st, "height", &height);
            gst_caps_unref(caps);
        }
        {
            std::lock_guard lock(self->mutex);
            self->hasFrame = true;
            self->firstSize = SIZE{width, height};
        }
        self->firstFrame.notify_all();
        return GST_PAD_PROBE_REMOVE;
    }

    // The encoders move their output by 1000 hours (room for decode times before the
    // presentation times) and say so in their segment; the ASF muxer writes the raw
    // times. Here the encoder's output is turned into running time from 0.
    static GstPadProbeReturn ToRunningTime(GstPad*, GstPadProbeInfo* info, gpointer data)
    {
        auto* segment = static_cast<GstSegment*>(data);
        if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
            GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
            if (GST_EVENT_TYPE(event) != GST_EVENT_SEGMENT)
                return GST_PAD_PROBE_OK;
            const GstSegment* incoming = nullptr;
            gst_event_parse_segment(event, &incoming);
            gst_segment_copy_into(incoming, segment);
            GstSegment zero;
            gst_segment_init(&zero, GST_FORMAT_TIME);
            gst_event_unref(event);
            GST_PAD_PROBE_INFO_DATA(info) = gst_event_new_segment(&zero);
            return GST_PAD_PROBE_OK;
        }
        GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
        if (segment->format == GST_FORMAT_TIME) {
            if (GST_BUFFER_PTS_IS_VALID(buffer))
                GST_BUFFER_PTS(buffer) = gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
            if (GST_BUFFER_DTS_IS_VALID(buffer))
                GST_BUFFER_DTS(buffer) = gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_DTS(buffer));
        }
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
        return GST_PAD_PROBE_OK;
    }

    // The output of the element `name`; null when the stack has no such element.
    GstPad* OutputOf(const char* name) const
    {
        GstElement* element = gst_bin_get_by_name(GST_BIN(pipeline), name);
        if (!element)
            return nullptr;
        GstPad* pad = gst_element_get_static_pad(element, "src");
        gst_object_unref(element);
        return pad;
    }

    void RestampOutput(const char* name)
    {
        GstPad* pad = OutputOf(name);
        if (!pad)
            return;
        auto* segment = gst_segment_new();
        gst_pad_add_probe(pad, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                          &State::ToRunningTime, segment, reinterpret_cast<GDestroyNotify>(gst_segment_free));
        gst_object_unref(pad);
    }

    void WatchSource(const char* name, bool video, bool pushed)
    {
        GstPad* pad = OutputOf(name);
        if (!pad)
            return;
        auto source = std::make_unique<Source>();
        source->state = this;
        source->video = video;
        source->pushed = pushed;
        // Probes run in the order they were added: the first frame starts the timeline
        // before it is mapped itself.
        if (video && !pushed) {
            timeline.AwaitStart();
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &State::OnFirstVideo, this, nullptr);
        }
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &State::OnBuffer, source.get(), nullptr);
        // The stream is ended, and filled up to the end, where the next element takes
        // it (Stop).
        source->next = gst_pad_get_peer(pad);
        if (source->next) {
            gst_pad_add_probe(source->next, GST_PAD_PROBE_TYPE_BUFFER, &State::OnTaken, source.get(), nullptr);
            gst_pad_add_probe(source->next, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &State::OnSourceEnd, source.get(), nullptr);
        }
        gst_object_unref(pad);
        sources.push_back(std::move(source));
    }

    void WatchOutput(const char* name, GstPadProbeCallback probe)
    {
        GstPad* pad = OutputOf(name);
        if (!pad)
            return;
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, probe, this, nullptr);
        gst_object_unref(pad);
    }
};

namespace {

void ApplyOverlay(GstElement* pipeline, const OverlayText& overlay)
{
    GstElement* e = gst_bin_get_by_name(GST_BIN(pipeline), "overlay");
    if (!e)
        return;
    const OverlayPlacement p = PlaceOverlay(overlay.anchor);
    g_object_set(e, "text", overlay.text.c_str(), "color", ArgbOf(overlay.colour), "halignment", p.halign,
                 "valignment", p.valign, "xpad", p.xpad, "ypad", p.ypad, nullptr);
    if (!overlay.fontDesc.empty())
        g_object_set(e, "font-desc", overlay.fontDesc.c_str(), nullptr);
    gst_object_unref(e);
}

}  // namespace

RecordingPipeline::RecordingPipeline(std::shared_ptr<State> state) : m_state(std::move(state)) {}

RecordingPipeline::~RecordingPipeline() { Stop(); }

std::unique_ptr<RecordingPipeline> RecordingPipeline::Start(const RecordingSettings& settings, std::string& error)
{
    if (!InitGStreamer()) {
        error = "GStreamer cannot be set up";
        return nullptr;
    }
    if (settings.path.empty()) {
        error = "no output path";
        return nullptr;
    }
    if (settings.frames && (settings.frames->width <= 0 || settings.frames->height == 0 ||
                            (settings.frames->bitCount != 24 && settings.frames->bitCount != 32))) {
        error = "unsupported frame layout";
        return nullptr;
    }
    const std::string desc = Describe(settings);
    GError* err = nullptr;
    GstElement* pipeline = gst_parse_launch(desc.c_str(), &err);
    if (!pipeline || err) {
        error = std::string("cannot build the recorder: ") + (err ? err->message : "unknown element");
        g_clear_error(&err);
        if (pipeline)
            gst_object_unref(pipeline);
        return nullptr;
    }
    auto state = std::make_shared<State>();
    state->pipeline = pipeline;
    // The screen is paced by the system clock: a sound device's clock stops while its
    // data comes late, and the grabs would stop with it. The sound is timed against it.
    GstClock* clock = gst_system_clock_obtain();
    gst_pipeline_use_clock(GST_PIPELINE(pipeline), clock);
    gst_object_unref(clock);
    std::string path = settings.path;
    const auto [rate, per] = FrameRate(settings.fps);
    state->writer = FileWriter::Open(path, settings.container, gst_util_uint64_scale(GST_SECOND, per, rate),
                                     [s = state.get()](const std::string& why) { s->Fail(why); }, error);
    if (!state->writer)
        return nullptr;
    // A start that fails takes away the file it made (nothing was recorded into it): a
    // stray empty file would hold the name for the next start.
    struct MadeFile {
        const std::string& path;
        bool kept = false;
        ~MadeFile()
        {
            if (!kept)
                ::unlink(path.c_str());
        }
    } made{path};
    if (GstElement* file = gst_bin_get_by_name(GST_BIN(pipeline), "file")) {
        GstPad* pad = gst_element_get_static_pad(file, "sink");
        gst_pad_add_probe(pad,
                          static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST |
                                                       GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                                       GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM),
                          &State::ToFile, state.get(), nullptr);
        gst_object_unref(pad);
        gst_object_unref(file);
    }
    if (settings.overlay)
        ApplyOverlay(pipeline, *settings.overlay);
    if (settings.frames) {
        state->appsrc = gst_bin_get_by_name(GST_BIN(pipeline), "video");
        gst_object_unref(state->appsrc);  // the pipeline keeps it
        const FrameInput& f = *settings.frames;
        state->frameBytes = static_cast<std::size_t>((f.width * f.bitCount + 31) / 32 * 4) * std::abs(f.height);
    }
    if (settings.container == Container::Asf) {
        state->RestampOutput("venc");
        state->RestampOutput("aenc");
    }
    std::tie(state->fpsNum, state->fpsDen) = FrameRate(settings.fps);
    state->WatchSource("video", true, settings.frames.has_value());
    for (std::size_t i = 0; i < settings.audioSources.size(); ++i) {
        const std::string name = "audio" + std::to_string(i);
        state->WatchSource(name.c_str(), false, false);
        if (GstElement* appsrc = gst_bin_get_by_name(GST_BIN(pipeline), name.c_str())) {
            State::Source& source = *state->sources.back();
            source.appsrc = appsrc;
            gst_object_unref(appsrc);  // the pipeline keeps it
            source.rate = std::clamp(settings.sampleRate, 8000, 96000);
            source.frameBytes = 2 * std::clamp(settings.channels, 1, 2);
        }
    }
    state->WatchOutput("vrate", &State::OnFramesOut);
    state->WatchOutput("afill", &State::OnSoundOut);

    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, &State::OnBusMessage, state.get(), nullptr);
    gst_object_unref(bus);

    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        error = state->Failure();
        if (error.empty())
            error = "the recorder does not start";
        return nullptr;
    }
    if (!state->StartReaders(settings, error))
        return nullptr;
    state->StartFilling();
    if (!settings.frames) {
        // Woken by the first frame or by an error on the bus.
        std::unique_lock lock(state->mutex);
        const bool woken = state->firstFrame.wait_for(lock, kFirstFrameWait,
                                                      [&] { return state->hasFrame || state->failed.load(); });
        if (!state->failure.empty()) {
            error = state->failure;
            return nullptr;
        }
        if (!woken) {
            error = "no frame from the screen";
            return nullptr;
        }
        // The X source clips an area to the screen: a clipped area is not what was asked for.
        const RECT& a = settings.area;
        if (a.right > a.left && a.bottom > a.top &&
            (state->firstSize.cx != Even(a.Width()) || state->firstSize.cy != Even(a.Height()))) {
            error = "the area lies outside the screen";
            return nullptr;
        }
    }
    made.kept = true;
    std::unique_ptr<RecordingPipeline> recording(new RecordingPipeline(std::move(state)));
    recording->m_path = path;
    return recording;
}

void RecordingPipeline::Pause()
{
    if (!m_state)
        return;
    std::lock_guard lock(m_state->mutex);
    if (m_state->stopped || m_state->paused)
        return;
    m_state->paused = true;
    m_state->timeline.Begin(m_state->RunningTime());
}

void RecordingPipeline::Resume()
{
    if (!m_state)
        return;
    std::lock_guard lock(m_state->mutex);
    if (m_state->stopped || !m_state->paused)
        return;
    m_state->paused = false;
    m_state->lastPushed = GST_CLOCK_TIME_NONE;
    m_state->timeline.End(m_state->RunningTime());
}

bool RecordingPipeline::Paused() const
{
    if (!m_state)
        return false;
    std::lock_guard lock(m_state->mutex);
    return m_state->paused;
}

RecordingLossMs::RecordingLossMs(const RecordingResult& r)
{
    const auto ms = [](double seconds) { return static_cast<int>(std::lround(seconds * 1000)); };
    const auto place = [&](double seconds) { return seconds < 0 ? -1 : ms(seconds); };
    soundLostAt = place(r.soundLostAt);
    soundLost = ms(r.soundLostFor);
    soundMutedAt = place(r.soundMutedAt);
    soundMuted = ms(r.soundMutedFor);
    soundDropped = ms(r.soundDropped);
    pictureDropped = ms(r.pictureDropped);
    droppedAt = place(r.droppedAt);
    for (const auto& [at, length] : r.soundLostStretches)
        soundLostStretches.emplace_back(ms(at), ms(length));
    std::vector<std::pair<double, double>> missing = r.soundLostStretches;
    missing.insert(missing.end(), r.soundMutedStretches.begin(), r.soundMutedStretches.end());
    std::sort(missing.begin(), missing.end());
    std::vector<std::pair<double, double>> merged;  // from, to
    for (const auto& [at, length] : missing) {
        if (!merged.empty() && at <= merged.back().second)
            merged.back().second = std::max(merged.back().second, at + length);
        else
            merged.emplace_back(at, at + length);
    }
    for (const auto& [from, to] : merged)
        soundMissingStretches.emplace_back(ms(from), ms(to - from));
}

RecordingResult RecordingPipeline::SoFar() const { return m_state ? m_state->Partial() : m_result; }

bool RecordingPipeline::Failed() const { return m_state ? m_state->failed.load() : !m_result.finished; }

std::string RecordingPipeline::Failure() const { return m_state ? m_state->Failure() : m_result.failure; }

bool RecordingPipeline::PushFrame(const BYTE* data, std::size_t size)
{
    if (!m_state || !m_state->appsrc || !data || size < m_state->frameBytes)
        return false;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->stopped)
            return false;
        m_state->NoteFrame(m_state->RunningTime());
    }
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, m_state->frameBytes, nullptr);
    gst_buffer_fill(buffer, 0, data, m_state->frameBytes);
    return gst_app_src_push_buffer(GST_APP_SRC(m_state->appsrc), buffer) == GST_FLOW_OK;
}

RecordingResult RecordingPipeline::Result() const { return m_result; }

bool RecordingPipeline::Stop()
{
    if (!m_state)
        return m_result.finished;
    {
        std::unique_lock lock(m_state->mutex);
        if (m_state->stopped)
            return m_result.finished;
        m_state->stopped = true;
    }
    // The stack finishes on a thread of its own: a stream held up where nothing bounds
    // it (a write that does not return) must not hold the caller. When it has not
    // finished by kStopWait, it is left to finish (or not) without the caller, and the
    // file holds what was written by then.
    struct Done {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        RecordingResult result;
    };
    auto done = std::make_shared<Done>();
    std::thread finishing([state = m_state, done] {
        RecordingResult result = state->Finish();
        std::lock_guard lock(done->mutex);
        done->result = std::move(result);
        done->done = true;
        done->finished.notify_all();
    });
    std::unique_lock lock(done->mutex);
    if (done->finished.wait_for(lock, kStopWait, [&] { return done->done; })) {
        m_result = done->result;
        lock.unlock();
        finishing.join();
        return m_result.finished;
    }
    lock.unlock();
    finishing.detach();
    // No sound is read for a stack that does not finish.
    m_state->StopReaders();
    m_result = m_state->Partial(true);
    m_result.unfinished = true;
    m_result.finished = false;
    if (m_result.failure.empty())
        m_result.failure = "the file could not be finished: the disk does not take what is written";
    m_state.reset();
    return false;
}

}  // namespace scnlib
