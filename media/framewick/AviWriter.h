#pragma once
// Our AVI writer: one video stream and optionally one audio stream in a RIFF AVI file,
// with the OpenDML extension so that a file can grow past the 1 GB of a RIFF piece
// (long lessons): the file continues in "AVIX" pieces, every piece carries a standard
// index per stream, and a super index in each stream header points at them. The
// first piece also has the old "idx1" index for readers that know nothing else.
//
// Video samples are written at their frame index: indexes skipped since the last
// frame get empty entries (a player shows the frame before), so a slow grab leaves a
// gap instead of shifting the frames after it. Video and audio may be written from
// different threads.
//
// The file stays whole as it grows: every 2 s of video, for the whole recording, the
// chunks since the last time are indexed (OpenDML allows several standard indexes in a
// piece), and the sizes, counts and super indexes in the headers are brought up to
// date. A crash or a kill leaves a file that strict readers open, up to that point; it
// claims the old index (AVIF_HASINDEX) only once the first piece's idx1 is written.
// When a stream's super index runs short of room, the current piece's standard indexes
// give way to one that lists all its chunks, and every finished piece keeps one. After
// a failed write (a full disk) Close goes back to that point when the file cannot be
// finished otherwise, and completes it there.
//
// For tests, VARSK_FRAMEWICK_WRITE_DELAY_MS makes each write of chunks take that many
// milliseconds longer, as on a slow disk, and VARSK_FRAMEWICK_WRITE_STALL_MS makes the
// first write of sound once the file is a second old take that much longer, as a disk
// that stalls once.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/WinBitmap.h"
#include "platform/WinTypes.h"

namespace framewick {

// WAVEFORMATEX and its two extra bytes (GSM 6.10: samples per block).
struct WaveFormat {
    WORD formatTag = 1;  // 1 PCM, 0x31 GSM 6.10
    WORD channels = 1;
    DWORD samplesPerSec = 8000;
    DWORD avgBytesPerSec = 16000;
    WORD blockAlign = 2;
    WORD bitsPerSample = 16;
    WORD extraSize = 0;
    WORD samplesPerBlock = 0;  // the extra bytes, when extraSize is 2
    friend bool operator==(const WaveFormat&, const WaveFormat&) = default;
};

struct AviVideoFormat {
    BITMAPINFOHEADER header;  // as stored in the stream format
    DWORD handler = 0;        // FOURCC of the compressor, 0 for uncompressed frames
    DWORD rate = 2;           // frames per second
    DWORD suggestedBuffer = 0;
};

struct AviAudioFormat {
    WaveFormat wave;
    DWORD scale = 1;
    DWORD rate = 8000;
    DWORD suggestedBuffer = 0;
    int formatBytes = 18;  // 18 (WAVEFORMATEX) or 20 (with the extra bytes)
};

// How large an AVI file's parts may grow. Tests make them small, so that a few seconds
// of video reach a piece's end or fill a super index.
struct AviLimits {
    static constexpr std::uint64_t kPieceBytes = 1ull << 30;  // a RIFF piece stays below 1 GB
    static constexpr std::uint32_t kSuperIndexSlots = 2048;   // standard indexes per stream
    std::uint64_t pieceBytes = kPieceBytes;
    std::uint32_t superIndexSlots = kSuperIndexSlots;  // 3 at least
};

class AviWriter {
public:
    // Creates a new file at `path`, or at the next free name ("x_2.avi", "x_3.avi" ...)
    // when something is there already: an earlier recording of the same name, or a link
    // planted at it, stays as it was. Null (errno saying why) when no file can be made.
    static std::unique_ptr<AviWriter> Create(const std::string& path, const AviVideoFormat& video,
                                             const std::optional<AviAudioFormat>& audio, AviLimits limits = {});
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // Frame `index` (at or after the last one written); false when it cannot be written.
    bool WriteVideo(std::int64_t index, const void* data, std::size_t size, bool keyFrame);
    // Sound bytes appended to the audio stream.
    bool WriteAudio(const void* data, std::size_t size);
    // Writes the indexes and headers; false when the file could not be completed.
    bool Close();
    // Closes the file and removes it while its name still holds it (a link or another
    // file put there meanwhile stays): what a recording that never began had made.
    void Discard();

    // The file written: the path asked for, or the next free name.
    const std::string& Path() const { return m_path; }
    std::int64_t VideoFrames() const;
    // Video entries without a picture of their own (a player shows the one before).
    std::int64_t EmptyFrames() const;

private:
    struct Entry {
        std::uint64_t offset;  // of the chunk header, absolute
        std::uint32_t size;
        bool key;
    };
    struct Stream {
        std::uint32_t chunkId = 0;
        std::uint64_t strhAt = 0;   // absolute offset of the strh data
        std::uint64_t indxAt = 0;   // absolute offset of the indx data
        std::vector<Entry> piece;   // every chunk of the current piece
        std::size_t indexed = 0;    // of them, those that standard indexes list
        std::vector<std::uint8_t> superEntries;  // 16 bytes each
        std::uint32_t superCount = 0;
        std::uint32_t pieceFirstSuper = 0;  // the current piece's first super index entry
        std::uint64_t length = 0;   // frames, or bytes for audio
        std::uint32_t maxChunk = 0;
    };

    // When a piece's chunks are indexed: at a checkpoint, at the end of a piece that
    // another follows, or at the close.
    enum class IndexAt { Checkpoint, PieceEnd, Close };

    AviWriter(std::FILE* file, AviLimits limits)
        : m_file(file), m_pieceLimit(limits.pieceBytes), m_superSlots(std::max<std::uint32_t>(3, limits.superIndexSlots))
    {
    }
    bool WriteHeaders(const AviVideoFormat& video, const std::optional<AviAudioFormat>& audio);
    bool WriteChunk(Stream& stream, const void* data, std::uint32_t size, bool key);
    // `count` empty video chunks (frames), in one write where the piece has room for them.
    bool WriteEmptyChunks(Stream& stream, std::uint64_t count);
    // What a write (of sound or not) costs on the slow disk of the tests.
    void Delay(bool sound);
    bool BeginPiece();
    bool EndPiece(IndexAt when);
    // A standard index of the piece's chunks from `first` on, entered in the super index.
    bool WriteStandardIndex(Stream& stream, std::size_t first);
    // Indexes the chunks not indexed yet. A checkpoint leaves one super index entry free
    // for the close; when it cannot, and at a piece's end, the piece's standard indexes
    // give way to one of all its chunks.
    bool IndexPiece(Stream& stream, IndexAt when);
    bool ReindexWholePiece(Stream& stream);
    bool PatchHeaders();
    // Indexes what was written since the last checkpoint, updates the headers and
    // flushes; what the file holds then is whole.
    bool Checkpoint();
    bool CheckpointDue() const;
    // Back to the last checkpoint: the file is cut there and the state restored.
    bool Rollback();
    // After a failed write: the file is cut after the last whole chunk, or earlier so
    // that the indexes of what stays fit in the room the file had.
    bool CutToWholeChunks();

    std::FILE* m_file;
    std::string m_path;
    const std::uint64_t m_pieceLimit;
    const std::uint32_t m_superSlots;
    mutable std::mutex m_mutex;
    Stream m_video{};
    std::optional<Stream> m_audio;
    std::optional<AviAudioFormat> m_audioFormat;
    DWORD m_videoRate = 1;
    std::uint64_t m_riffAt = 0;     // header of the current RIFF
    std::uint64_t m_moviAt = 0;     // header of the current movi LIST
    int m_pieces = 0;
    std::uint32_t m_firstPieceFrames = 0;
    std::vector<std::uint8_t> m_idx1;  // the first piece's old index
    bool m_hasIdx1 = false;            // written to the file
    std::uint64_t m_avihAt = 0, m_dmlhAt = 0;
    std::uint64_t m_framesAtCheckpoint = 0;
    std::uint64_t m_goodEnd = 0;  // the end of the last chunk known to be in the file
    bool m_changingPiece = false;
    // The writer's state as it was at the last checkpoint, with the file's length then.
    struct Saved {
        std::uint64_t fileEnd = 0;
        Stream video;
        std::optional<Stream> audio;
        std::uint64_t riffAt = 0, moviAt = 0;
        int pieces = 0;
        std::uint32_t firstPieceFrames = 0;
        std::size_t idx1Bytes = 0;
        bool hasIdx1 = false;
    };
    std::optional<Saved> m_saved;
    bool m_failed = false;
    bool m_closed = false;
    std::chrono::milliseconds m_writeDelay{0};
    std::chrono::milliseconds m_writeStall{0};
    std::chrono::steady_clock::time_point m_created = std::chrono::steady_clock::now();
    std::int64_t m_emptyFrames = 0;
};

}  // namespace framewick
