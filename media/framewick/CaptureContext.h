#pragma once
// One capture context of the recorder: its settings, the frame pool and the threads
// of a recording (capture, writer, sound).
#include <QImage>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "media/framewick/AudioFormats.h"
#include "media/framewick/CapturePacer.h"
#include "media/framewick/SoundTimeline.h"
#include "platform/Rect.h"
#include "platform/WinBitmap.h"
#include "platform/ui/WindowHandle.h"

namespace framewick {

class AviWriter;
class AudioCapture;
class FrameEncoder;
class ScreenGrabber;

enum Error : int {
    kNoError = 0,
    kLowColour = 1,
    kNullContext = 3,
    kAudioOpen = 12,
    kAudioWrite = 14,
    kVideoWrite = 15,
    kUnsupported = 16,
    kFileOpen = 17,
    kFileWrite = 18,
    kVersion = 19,
};

// The logo's place in a capture of `width` × `height` (positions 1-9 as on a keypad
// read like text, any other one top right); a side the logo does not fit gets 0.
POINT LogoPosition(int width, int height, int logoWidth, int logoHeight, unsigned position);

struct CompressOptions {
    DWORD type = MAKEFOURCC('v', 'i', 'd', 's');
    DWORD handler = MAKEFOURCC('M', 'S', 'V', 'C');
    int keyFrames = 2;
    int quality = 8500;
    DWORD bytesPerSecond = 0;
    int flags = 4;
};

class CaptureContext {
public:
    // `grabber` may be null (no X server): then only the caller's image can be recorded.
    CaptureContext(QImage* sourceImage, int cx, int cy, std::unique_ptr<ScreenGrabber> grabber);
    ~CaptureContext();

    std::atomic<int> error{kNoError};  // also set by the writer and sound threads
    int audioDevice = -1;
    int videoDevice = -1;
    int recordCursor = 1, recordLogo = 0, customCursor = 0;
    POINT origin{};
    int fps = 2;
    int keyFrames = 2;
    int quality = 8500;
    std::optional<CompressOptions> compress;  // unset: Microsoft Video 1
    AudioSetup audio;
    QImage logo;
    POINT logoAt{};

    bool SetInput(int type, HWND window, const RECT* area);
    bool SetFileName(const wchar_t* path);
    // The file the last start made: the name set, or the next free one ("x_2.avi") when
    // a file was there already; empty before a start made one.
    const std::wstring& FileName() const { return m_fileName; }
    int State() const { return m_state.load(); }
    int Frames() const { return m_framesGrabbed.load(); }
    int Duration() const { return m_duration.load(); }
    // What the last recording lost, known once it has stopped: video entries without a
    // picture of their own (the grabber or the disk fell behind), and the time its sound
    // was missing, in ms of the recording: every stretch the microphone's sound did not
    // come for, as long as it is (the sound server had gone away or stood still past
    // what its device keeps, the microphone was suspended, the server dropped what it
    // recorded while the recording was held up past its backlog, or whatever else left
    // a gap between the sound that came and the moment the sound after it was heard),
    // each counted once. Sound that came late is no loss. When the sound never came
    // back, SoundEndedMs is where it stopped (ms into the recording), else -1.
    int DroppedFrames() const { return m_droppedFrames.load(); }
    int SoundLostMs() const { return m_soundLostMs.load(); }
    int SoundEndedMs() const { return m_soundEndedMs.load(); }
    SIZE CaptureSize() const { return SIZE{m_area.Width(), m_area.Height()}; }

    bool Start();
    bool Pause();
    bool Resume();
    bool Stop();

private:
    struct FrameBuffer {
        std::int64_t index = 0;
        std::vector<BYTE> data;
    };

    // A stretch of the sound track queued for the writer: sound, or silence when it
    // has no bytes.
    struct SoundChunk {
        std::uint64_t blocks = 0;
        std::vector<std::uint8_t> data;
    };

    bool OpenFile();
    bool CaptureFrame(std::int64_t index);
    bool FillMemoryFrame();
    void WriterLoop();
    void OnSound(const std::uint8_t* data, std::size_t size, std::chrono::steady_clock::time_point heard);
    // The sound server went away or stopped sending (`lost`), or the sound came again.
    void OnSoundNotice(bool lost, std::chrono::steady_clock::time_point at, const std::string& why);
    // The sound server dropped the sound heard from `from` to `to`.
    void OnSoundDropped(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to);
    // Queues what a placement puts in the track. Called on the sound thread only.
    void QueueSound(const SoundTimeline::Placement& placement, const std::uint8_t* data);
    // Moves the queued sound to `out`. Stretches of sound, or of silence, that follow
    // each other go together up to `most` blocks, so that a writer that has fallen
    // behind catches up in fewer, larger writes. Called with the queue's lock held.
    void TakeSound(std::vector<SoundChunk>& out, std::uint64_t most);
    // The most blocks one write of the sound holds while recording: a second's worth.
    std::uint64_t SoundWriteBlocks() const;
    // Writes what the sound queue holds. Called on the writer thread only.
    void WriteQueuedSound();
    // Logs what the recording lost and keeps it for its result.
    // `soundPlaced`: the blocks of the track the sound that came reaches, the stop's
    // sound read.
    void ReportLosses(std::chrono::steady_clock::time_point stoppedAt, std::uint64_t soundPlaced);
    // Writes a chunk, silence in writes of up to `most` blocks.
    bool WriteSound(const SoundChunk& chunk, std::uint64_t most);
    // Keeps and logs the first failed write of a recording (`why` its errno).
    void NoteWriteFailure(Error code, int why);
    // Ends the recording after a failed write; the file keeps what was written.
    void FailWrite(Error code, int why);
    void FailStart(bool discardFile);

    QImage* m_source;
    const SIZE m_memorySize;
    std::unique_ptr<ScreenGrabber> m_grabber;
    int m_inputType = 0;
    std::uint32_t m_window = 0;  // X window of a window input, 0 for the screen
    RECT m_area{};
    std::string m_path = "C:/Temp.avi";
    std::wstring m_fileName;

    std::atomic<int> m_state{static_cast<int>(CaptureState::Stopped)};
    std::atomic<std::int64_t> m_frameIndex{0};
    std::atomic<int> m_framesGrabbed{0};
    std::atomic<int> m_duration{0};
    std::atomic<int> m_droppedFrames{0};
    std::atomic<int> m_soundLostMs{0};
    std::atomic<int> m_soundEndedMs{-1};
    std::atomic<bool> m_writeFailed{false};  // a write of this recording failed
    bool m_firstFrame = false;

    BITMAPINFOHEADER m_frameFormat{};
    std::vector<BYTE> m_memory;  // the grab target
    std::unique_ptr<FrameEncoder> m_encoder;
    std::unique_ptr<AviWriter> m_writer;
    std::unique_ptr<AudioCapture> m_sound;

    // The frame pool: free buffers, and the queue the writer thread empties.
    std::mutex m_freeMutex;
    std::vector<std::unique_ptr<FrameBuffer>> m_free;
    std::mutex m_queueMutex;
    std::condition_variable m_queued;
    std::deque<std::unique_ptr<FrameBuffer>> m_queue;
    std::atomic<bool> m_writerRunning{false};
    // Set by a stop: frames still queued after it are dropped, so the stop's wait for
    // the writer is bounded.
    std::atomic<std::chrono::steady_clock::rep> m_writerDeadline{0};
    std::thread m_writerThread;

    // The sound's place against the recording's time (SoundTimeline.h).
    std::mutex m_soundMutex;
    SoundTimeline m_timeline;  // under m_soundMutex
    // The sound waiting for the writer (under m_queueMutex), in the track's order: the
    // sound thread never writes, so a slow disk does not hold it up.
    std::deque<SoundChunk> m_soundQueue;
    std::size_t m_soundQueuedBytes = 0;
    std::condition_variable m_soundRoom;  // the writer has taken sound from the queue
    std::vector<std::uint8_t> m_silentBlock;
    // The stretches of the recording's time without the microphone's sound, from and to
    // (under m_soundMutex): the sound server's absences (it went away or stood still,
    // the microphone was suspended), the last open since m_soundGoneAt (the moment the
    // last sound was heard) while it is gone; and what the server dropped. The gaps
    // between the sound that came and its clock are the timeline's (SoundTimeline::Gaps).
    std::optional<std::chrono::steady_clock::time_point> m_soundGoneAt;
    std::vector<SoundTimeline::Stretch> m_soundGone;
    std::vector<SoundTimeline::Stretch> m_soundDropped;
    std::thread m_captureThread;
};

}  // namespace framewick
