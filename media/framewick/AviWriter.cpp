#include "media/framewick/AviWriter.h"

#include "platform/FileOps.h"

#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace framewick {

namespace {

constexpr std::uint32_t FourCC(const char (&s)[5])
{
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[0])) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[1])) << 8) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[2])) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[3])) << 24);
}

// How many names a new recording tries before it gives up: "x.avi", "x_2.avi" ...
constexpr int kMostNames = 1000;
// Seconds of video between checkpoints: a kill loses at most this much.
constexpr std::uint64_t kCheckpointSeconds = 2;
constexpr std::uint32_t kSuperEntryBytes = 16;
constexpr std::uint32_t kIndexHeadBytes = 24;
constexpr std::uint32_t kAviifKeyframe = 0x10;
constexpr std::uint32_t kAvifHasIndex = 0x10;
constexpr std::uint32_t kNotKeyFrame = 0x80000000u;
constexpr std::uint32_t kDmlhBytes = 248;
constexpr std::uint32_t kStrhLengthAt = 32, kStrhBufferAt = 36;

class Bytes {
public:
    Bytes& U8(std::uint8_t v)
    {
        m_b.push_back(v);
        return *this;
    }
    Bytes& U16(std::uint16_t v) { return U8(static_cast<std::uint8_t>(v)).U8(static_cast<std::uint8_t>(v >> 8)); }
    Bytes& U32(std::uint32_t v) { return U16(static_cast<std::uint16_t>(v)).U16(static_cast<std::uint16_t>(v >> 16)); }
    Bytes& U64(std::uint64_t v) { return U32(static_cast<std::uint32_t>(v)).U32(static_cast<std::uint32_t>(v >> 32)); }
    Bytes& Zeros(std::size_t n)
    {
        m_b.insert(m_b.end(), n, 0);
        return *this;
    }
    const std::vector<std::uint8_t>& Data() const { return m_b; }

private:
    std::vector<std::uint8_t> m_b;
};

}  // namespace

std::unique_ptr<AviWriter> AviWriter::Create(const std::string& path, const AviVideoFormat& video,
                                             const std::optional<AviAudioFormat>& audio, AviLimits limits)
{
    std::string made = path;
    const int fd = platform::CreateUnderFreeName(made, kMostNames, platform::FileModeIn(made, 0644));
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        const int why = errno;
        ::close(fd);
        errno = why;
        return nullptr;
    }
    std::unique_ptr<AviWriter> writer(new AviWriter(file, limits));
    writer->m_path = std::move(made);
    if (const char* delay = std::getenv("VARSK_FRAMEWICK_WRITE_DELAY_MS"); delay && std::atoi(delay) > 0)
        writer->m_writeDelay = std::chrono::milliseconds(std::atoi(delay));
    if (const char* stall = std::getenv("VARSK_FRAMEWICK_WRITE_STALL_MS"); stall && std::atoi(stall) > 0)
        writer->m_writeStall = std::chrono::milliseconds(std::atoi(stall));
    if (!writer->WriteHeaders(video, audio) || !writer->BeginPiece() || !writer->Checkpoint()) {
        writer->Discard();
        return nullptr;
    }
    return writer;
}

AviWriter::~AviWriter()
{
    if (!m_closed)
        Close();
}

namespace {

bool Put(std::FILE* f, const void* data, std::size_t size) { return size == 0 || std::fwrite(data, 1, size, f) == size; }
bool Put(std::FILE* f, const Bytes& b) { return Put(f, b.Data().data(), b.Data().size()); }
std::uint64_t Tell(std::FILE* f) { return static_cast<std::uint64_t>(ftello(f)); }

bool Patch32(std::FILE* f, std::uint64_t at, std::uint32_t v)
{
    const off_t here = ftello(f);
    Bytes b;
    b.U32(v);
    const bool ok = fseeko(f, static_cast<off_t>(at), SEEK_SET) == 0 && Put(f, b);
    return fseeko(f, here, SEEK_SET) == 0 && ok;
}

// Writes a LIST or RIFF head with a size to patch; returns the head's position.
std::uint64_t BeginList(std::FILE* f, std::uint32_t id, std::uint32_t type)
{
    const std::uint64_t at = Tell(f);
    Bytes b;
    b.U32(id).U32(0).U32(type);
    Put(f, b);
    return at;
}

bool EndList(std::FILE* f, std::uint64_t at) { return Patch32(f, at + 4, static_cast<std::uint32_t>(Tell(f) - at - 8)); }

Bytes StreamHeader(std::uint32_t type, std::uint32_t handler, std::uint32_t scale, std::uint32_t rate,
                   std::uint32_t sampleSize, std::int16_t width, std::int16_t height)
{
    Bytes b;
    b.U32(type).U32(handler).U32(0).U16(0).U16(0).U32(0).U32(scale).U32(rate).U32(0);
    b.U32(0).U32(0).U32(0xFFFFFFFFu).U32(sampleSize);  // length, buffer (patched), quality, sample size
    b.U16(0).U16(0).U16(static_cast<std::uint16_t>(width)).U16(static_cast<std::uint16_t>(height));
    return b;
}

}  // namespace

bool AviWriter::WriteHeaders(const AviVideoFormat& video, const std::optional<AviAudioFormat>& audio)
{
    std::FILE* f = m_file;
    m_videoRate = video.rate ? video.rate : 1;
    m_video.chunkId = FourCC(video.handler ? "00dc" : "00db");
    m_audioFormat = audio;
    if (audio) {
        m_audio = Stream{};
        m_audio->chunkId = FourCC("01wb");
    }
    m_riffAt = BeginList(f, FourCC("RIFF"), FourCC("AVI "));
    const std::uint64_t hdrl = BeginList(f, FourCC("LIST"), FourCC("hdrl"));
    Bytes avih;
    // The flags claim the old index once it is written (PatchHeaders).
    avih.U32(FourCC("avih")).U32(56).U32(1000000u / m_videoRate).U32(0).U32(0).U32(0);
    avih.U32(0).U32(0).U32(audio ? 2 : 1).U32(video.suggestedBuffer);
    avih.U32(static_cast<std::uint32_t>(video.header.biWidth)).U32(static_cast<std::uint32_t>(std::abs(video.header.biHeight)));
    avih.Zeros(16);
    m_avihAt = Tell(f) + 8;
    Put(f, avih);

    const auto writeStrl = [&](Stream& stream, const Bytes& strh, const Bytes& strf) {
        const std::uint64_t strl = BeginList(f, FourCC("LIST"), FourCC("strl"));
        Bytes head;
        head.U32(FourCC("strh")).U32(static_cast<std::uint32_t>(strh.Data().size()));
        Put(f, head);
        stream.strhAt = Tell(f);
        Put(f, strh);
        Bytes fh;
        fh.U32(FourCC("strf")).U32(static_cast<std::uint32_t>(strf.Data().size()));
        Put(f, fh);
        Put(f, strf);
        if (strf.Data().size() % 2)
            Put(f, "\0", 1);
        Bytes indx;
        indx.U32(FourCC("indx")).U32(kIndexHeadBytes + kSuperEntryBytes * m_superSlots);
        Put(f, indx);
        stream.indxAt = Tell(f);
        Put(f, Bytes().Zeros(kIndexHeadBytes + kSuperEntryBytes * m_superSlots));
        EndList(f, strl);
    };

    const BITMAPINFOHEADER& h = video.header;
    Bytes strf;
    strf.U32(40).U32(static_cast<std::uint32_t>(h.biWidth)).U32(static_cast<std::uint32_t>(h.biHeight)).U16(1);
    strf.U16(h.biBitCount).U32(h.biCompression).U32(h.biSizeImage).U32(0).U32(0).U32(0).U32(0);
    writeStrl(m_video,
              StreamHeader(FourCC("vids"), video.handler, 1, m_videoRate, 0, static_cast<std::int16_t>(h.biWidth),
                           static_cast<std::int16_t>(std::abs(h.biHeight))),
              strf);
    if (audio) {
        const WaveFormat& w = audio->wave;
        Bytes wave;
        wave.U16(w.formatTag).U16(w.channels).U32(w.samplesPerSec).U32(w.avgBytesPerSec).U16(w.blockAlign);
        wave.U16(w.bitsPerSample).U16(w.extraSize);
        if (audio->formatBytes >= 20)
            wave.U16(w.samplesPerBlock);
        writeStrl(*m_audio, StreamHeader(FourCC("auds"), 0, audio->scale, audio->rate, w.blockAlign, 0, 0), wave);
    }
    const std::uint64_t odml = BeginList(f, FourCC("LIST"), FourCC("odml"));
    Bytes dmlh;
    dmlh.U32(FourCC("dmlh")).U32(kDmlhBytes);
    Put(f, dmlh);
    m_dmlhAt = Tell(f);
    Put(f, Bytes().Zeros(kDmlhBytes));
    EndList(f, odml);
    EndList(f, hdrl);
    return !std::ferror(f);
}

bool AviWriter::BeginPiece()
{
    if (m_pieces > 0)
        m_riffAt = BeginList(m_file, FourCC("RIFF"), FourCC("AVIX"));
    m_moviAt = BeginList(m_file, FourCC("LIST"), FourCC("movi"));
    ++m_pieces;
    for (Stream* s : {&m_video, m_audio ? &*m_audio : nullptr}) {
        if (!s)
            continue;
        s->piece.clear();
        s->indexed = 0;
        s->pieceFirstSuper = s->superCount;
    }
    return !std::ferror(m_file);
}

bool AviWriter::WriteStandardIndex(Stream& stream, std::size_t first)
{
    if (first >= stream.piece.size())
        return true;
    if (stream.superCount >= m_superSlots)
        return false;
    const std::uint64_t at = Tell(m_file);
    const auto count = static_cast<std::uint32_t>(stream.piece.size() - first);
    const std::uint32_t payload = kIndexHeadBytes + 8 * count;
    const bool video = &stream == &m_video;
    Bytes ix;
    ix.U32(FourCC(video ? "ix00" : "ix01")).U32(payload);
    ix.U16(2).U8(0).U8(1).U32(count).U32(stream.chunkId);
    ix.U64(m_moviAt).U32(0);
    std::uint64_t bytes = 0;
    for (std::size_t i = first; i < stream.piece.size(); ++i) {
        const Entry& e = stream.piece[i];
        ix.U32(static_cast<std::uint32_t>(e.offset + 8 - m_moviAt)).U32(e.size | (e.key ? 0 : kNotKeyFrame));
        bytes += e.size;
    }
    const std::uint32_t duration =
        video ? count : static_cast<std::uint32_t>(bytes / std::max<WORD>(1, m_audioFormat->wave.blockAlign));
    Bytes super;
    super.U64(at).U32(8 + payload).U32(duration);
    stream.superEntries.insert(stream.superEntries.end(), super.Data().begin(), super.Data().end());
    ++stream.superCount;
    stream.indexed = stream.piece.size();
    return Put(m_file, ix);
}

bool AviWriter::ReindexWholePiece(Stream& stream)
{
    // What stays must leave an entry free for the next piece or the close.
    if (stream.pieceFirstSuper + 1 >= m_superSlots)
        return false;
    stream.superEntries.resize(static_cast<std::size_t>(kSuperEntryBytes) * stream.pieceFirstSuper);
    stream.superCount = stream.pieceFirstSuper;
    return WriteStandardIndex(stream, 0);
}

bool AviWriter::IndexPiece(Stream& stream, IndexAt when)
{
    const bool pending = stream.indexed < stream.piece.size();
    if (when == IndexAt::PieceEnd) {
        // A finished piece keeps one entry of the super index.
        if (!pending && stream.superCount - stream.pieceFirstSuper <= 1)
            return true;
        return ReindexWholePiece(stream);
    }
    if (!pending)
        return true;
    const std::uint32_t room = when == IndexAt::Close ? m_superSlots : m_superSlots - 1;
    return stream.superCount < room ? WriteStandardIndex(stream, stream.indexed) : ReindexWholePiece(stream);
}

bool AviWriter::EndPiece(IndexAt when)
{
    bool ok = IndexPiece(m_video, when) && (!m_audio || IndexPiece(*m_audio, when));
    ok = EndList(m_file, m_moviAt) && ok;
    if (m_pieces == 1) {
        Bytes head;
        head.U32(FourCC("idx1")).U32(static_cast<std::uint32_t>(m_idx1.size()));
        m_hasIdx1 = Put(m_file, head) && Put(m_file, m_idx1.data(), m_idx1.size());
        ok = m_hasIdx1 && ok;
        m_idx1.clear();
        m_idx1.shrink_to_fit();
        m_firstPieceFrames = static_cast<std::uint32_t>(m_video.length);
    }
    return EndList(m_file, m_riffAt) && ok;
}

bool AviWriter::WriteChunk(Stream& stream, const void* data, std::uint32_t size, bool key)
{
    const std::size_t entries = m_video.piece.size() + (m_audio ? m_audio->piece.size() : 0);
    const std::uint64_t indexes = 2 * (8 + kIndexHeadBytes) + 8 * (entries + 1) + (m_pieces == 1 ? m_idx1.size() + 24 : 0);
    if (entries > 0 && Tell(m_file) - m_riffAt + 8 + size + indexes > m_pieceLimit) {
        m_changingPiece = true;
        if (!EndPiece(IndexAt::PieceEnd) || !BeginPiece() || !Checkpoint())
            return false;
        m_changingPiece = false;
    }
    const std::uint64_t at = Tell(m_file);
    Bytes head;
    head.U32(stream.chunkId).U32(size);
    bool ok = Put(m_file, head) && Put(m_file, data, size);
    if (size % 2)
        ok = Put(m_file, "\0", 1) && ok;
    // Each chunk goes to the file at once: what the file holds is known to the chunk.
    if (!ok || std::fflush(m_file) != 0)
        return false;
    Delay(&stream != &m_video);
    m_goodEnd = Tell(m_file);
    stream.piece.push_back(Entry{at, size, key});
    stream.maxChunk = std::max(stream.maxChunk, size);
    if (m_pieces == 1) {
        Bytes e;
        e.U32(stream.chunkId).U32(key ? kAviifKeyframe : 0).U32(static_cast<std::uint32_t>(at - (m_moviAt + 8))).U32(size);
        m_idx1.insert(m_idx1.end(), e.Data().begin(), e.Data().end());
    }
    return ok;
}

void AviWriter::Delay(bool sound)
{
    if (m_writeDelay.count() > 0)
        std::this_thread::sleep_for(m_writeDelay);
    if (sound && m_writeStall.count() > 0 && std::chrono::steady_clock::now() - m_created >= std::chrono::seconds(1)) {
        std::this_thread::sleep_for(m_writeStall);
        m_writeStall = {};
    }
}

bool AviWriter::WriteEmptyChunks(Stream& stream, std::uint64_t count)
{
    while (count > 0) {
        const std::size_t entries = m_video.piece.size() + (m_audio ? m_audio->piece.size() : 0);
        const std::uint64_t indexes =
            2 * (8 + kIndexHeadBytes) + 8 * (entries + count) + (m_pieces == 1 ? m_idx1.size() + 8 + 16 * count : 0);
        if (count == 1 || entries == 0 || Tell(m_file) - m_riffAt + 8 * count + indexes > m_pieceLimit) {
            // The last one, or the piece ends among them: one at a time, as WriteChunk
            // begins the next piece.
            if (!WriteChunk(stream, nullptr, 0, false))
                return false;
            ++stream.length;
            ++m_emptyFrames;
            --count;
            continue;
        }
        const std::uint64_t at = Tell(m_file);
        Bytes heads;
        for (std::uint64_t i = 0; i < count; ++i)
            heads.U32(stream.chunkId).U32(0);
        if (!Put(m_file, heads) || std::fflush(m_file) != 0)
            return false;
        Delay(false);
        m_goodEnd = Tell(m_file);
        for (std::uint64_t i = 0; i < count; ++i) {
            stream.piece.push_back(Entry{at + 8 * i, 0, false});
            if (m_pieces == 1) {
                Bytes e;
                e.U32(stream.chunkId).U32(0).U32(static_cast<std::uint32_t>(at + 8 * i - (m_moviAt + 8))).U32(0);
                m_idx1.insert(m_idx1.end(), e.Data().begin(), e.Data().end());
            }
        }
        stream.length += count;
        m_emptyFrames += static_cast<std::int64_t>(count);
        count = 0;
    }
    return true;
}

bool AviWriter::WriteVideo(std::int64_t index, const void* data, std::size_t size, bool keyFrame)
{
    std::lock_guard lock(m_mutex);
    if (m_closed || m_failed || index < static_cast<std::int64_t>(m_video.length) || size > 0x7FFFFFFF)
        return false;
    // Skipped indexes keep their place as empty entries, written together: a disk
    // that has fallen behind pays one write for them, not one each.
    const auto gap = static_cast<std::uint64_t>(index - static_cast<std::int64_t>(m_video.length));
    if (size == 0) {
        m_failed = !WriteEmptyChunks(m_video, gap + 1);
    } else {
        m_failed = gap > 0 && !WriteEmptyChunks(m_video, gap);
        m_failed = m_failed || !WriteChunk(m_video, data, static_cast<std::uint32_t>(size), keyFrame);
        m_video.length += m_failed ? 0 : 1;
    }
    if (!m_failed && CheckpointDue())
        m_failed = !Checkpoint();
    return !m_failed;
}

bool AviWriter::WriteAudio(const void* data, std::size_t size)
{
    std::lock_guard lock(m_mutex);
    if (m_closed || m_failed || !m_audio || size > 0x7FFFFFFF)
        return false;
    m_failed = !WriteChunk(*m_audio, data, static_cast<std::uint32_t>(size), true);
    m_audio->length += m_failed ? 0 : size;
    return !m_failed;
}

std::int64_t AviWriter::VideoFrames() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<std::int64_t>(m_video.length);
}

std::int64_t AviWriter::EmptyFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_emptyFrames;
}

bool AviWriter::PatchHeaders()
{
    bool ok = Patch32(m_file, m_avihAt + 12, m_hasIdx1 ? kAvifHasIndex : 0);
    ok = Patch32(m_file, m_avihAt + 16, m_firstPieceFrames) && ok;
    const std::uint32_t videoMax = m_video.maxChunk;
    ok = Patch32(m_file, m_avihAt + 28, videoMax) && ok;
    ok = Patch32(m_file, m_dmlhAt, static_cast<std::uint32_t>(m_video.length)) && ok;
    const auto patchStream = [&](Stream& s, std::uint64_t length) {
        bool good = Patch32(m_file, s.strhAt + kStrhLengthAt, static_cast<std::uint32_t>(length)) &&
                    Patch32(m_file, s.strhAt + kStrhBufferAt, s.maxChunk);
        Bytes head;
        head.U16(4).U8(0).U8(0).U32(s.superCount).U32(s.chunkId).Zeros(12);
        const off_t here = ftello(m_file);
        good = fseeko(m_file, static_cast<off_t>(s.indxAt), SEEK_SET) == 0 && Put(m_file, head) &&
               Put(m_file, s.superEntries.data(), s.superEntries.size()) && good;
        return fseeko(m_file, here, SEEK_SET) == 0 && good;
    };
    ok = patchStream(m_video, m_video.length) && ok;
    if (m_audio)
        ok = patchStream(*m_audio, m_audio->length / std::max<WORD>(1, m_audioFormat->wave.blockAlign)) && ok;
    return ok;
}

bool AviWriter::CheckpointDue() const
{
    return m_video.length - m_framesAtCheckpoint >= kCheckpointSeconds * m_videoRate;
}

bool AviWriter::Checkpoint()
{
    bool ok = IndexPiece(m_video, IndexAt::Checkpoint) && (!m_audio || IndexPiece(*m_audio, IndexAt::Checkpoint));
    ok = ok && EndList(m_file, m_moviAt) && EndList(m_file, m_riffAt);
    if (m_pieces == 1)
        m_firstPieceFrames = static_cast<std::uint32_t>(m_video.length);
    ok = ok && PatchHeaders() && std::fflush(m_file) == 0;
    if (!ok)
        return false;
    m_framesAtCheckpoint = m_video.length;
    m_goodEnd = Tell(m_file);
    m_saved = Saved{Tell(m_file), m_video,  m_audio, m_riffAt, m_moviAt, m_pieces, m_firstPieceFrames,
                    m_idx1.size(), m_hasIdx1};
    return true;
}

bool AviWriter::Rollback()
{
    if (!m_saved)
        return false;
    // What stdio still holds was never written: it goes, and the file is cut back.
    __fpurge(m_file);
    std::clearerr(m_file);
    const Saved& s = *m_saved;
    if (::ftruncate(fileno(m_file), static_cast<off_t>(s.fileEnd)) != 0 ||
        fseeko(m_file, static_cast<off_t>(s.fileEnd), SEEK_SET) != 0)
        return false;
    m_video = s.video;
    m_audio = s.audio;
    m_riffAt = s.riffAt;
    m_moviAt = s.moviAt;
    m_pieces = s.pieces;
    m_firstPieceFrames = s.firstPieceFrames;
    m_idx1.resize(s.idx1Bytes);
    m_hasIdx1 = s.hasIdx1;
    return true;
}

bool AviWriter::CutToWholeChunks()
{
    if (m_changingPiece)
        return false;
    __fpurge(m_file);
    std::clearerr(m_file);
    // The file reached at least the end of the last whole chunk: the indexes must fit
    // below that. The last chunks give way to them when they do not.
    // Only the chunks since the last checkpoint can go: what a standard index lists stays.
    const auto pending = [](const Stream* s) { return s && s->piece.size() > s->indexed; };
    const auto indexBytes = [&] {
        std::uint64_t n = 0;
        for (const Stream* s : {&m_video, m_audio ? &*m_audio : nullptr})
            if (pending(s))
                n += 8 + kIndexHeadBytes + 8 * (s->piece.size() - s->indexed);
        return n + (m_pieces == 1 ? 8 + m_idx1.size() : 0);
    };
    std::uint64_t end = m_goodEnd;
    while (end + indexBytes() > m_goodEnd) {
        Stream* last = nullptr;
        for (Stream* s : {&m_video, m_audio ? &*m_audio : nullptr})
            if (pending(s) && (!last || s->piece.back().offset > last->piece.back().offset))
                last = s;
        if (!last)
            return false;
        const Entry dropped = last->piece.back();
        last->piece.pop_back();
        last->length -= last == &m_video ? 1 : dropped.size;
        if (m_pieces == 1 && m_idx1.size() >= 16)
            m_idx1.resize(m_idx1.size() - 16);
        end = dropped.offset;
    }
    return ::ftruncate(fileno(m_file), static_cast<off_t>(end)) == 0 &&
           fseeko(m_file, static_cast<off_t>(end), SEEK_SET) == 0;
}

bool AviWriter::Close()
{
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return !m_failed;
    m_closed = true;
    // After a failed write the file is cut after its last whole chunk (fewer when the
    // indexes need the room) and finished there; failing that it goes back to its last
    // checkpoint, whose headers are whole.
    const bool failed = m_failed;
    bool whole = !failed || CutToWholeChunks() || Rollback();
    if (whole && !EndPiece(IndexAt::Close)) {
        whole = false;
        if (Rollback()) {
            EndList(m_file, m_moviAt);
            EndList(m_file, m_riffAt);
        }
    }
    bool ok = PatchHeaders() && whole && !failed;
    ok = std::fflush(m_file) == 0 && ::fsync(fileno(m_file)) == 0 && ok;
    ok = std::fclose(m_file) == 0 && ok;
    m_failed = !ok;
    return ok;
}

void AviWriter::Discard()
{
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return;
    m_closed = true;
    struct stat own {}, named {};
    if (::fstat(fileno(m_file), &own) == 0 && ::lstat(m_path.c_str(), &named) == 0 && own.st_dev == named.st_dev &&
        own.st_ino == named.st_ino)
        ::unlink(m_path.c_str());
    std::fclose(m_file);
}

}  // namespace framewick
