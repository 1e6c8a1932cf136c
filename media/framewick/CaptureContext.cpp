#include "media/framewick/CaptureContext.h"

#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <filesystem>

#include "media/framewick/AudioCapture.h"
#include "media/framewick/AviWriter.h"
#include "media/framewick/FrameEncoder.h"
#include "media/framewick/ScreenGrabber.h"
#include "platform/ModuleLog.h"
#include "platform/TextCodec.h"
#include "platform/ThreadName.h"
#include "platform/ThreadPriority.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"

namespace framewick {

namespace {
constexpr int kPoolFrames = 30;
// A stop gives the writer this long to write the frames still queued.
constexpr auto kWriterStopWait = std::chrono::milliseconds(3000);
using MonoClock = std::chrono::steady_clock;
constexpr std::size_t kPathChars = 260;
constexpr int kMinBitsPerPixel = 16;
constexpr int kFrameBits = 32;
// Sound the writer has not written yet is kept up to this much (then the sound thread
// waits for room, looking at the state this often).
constexpr std::size_t kSoundQueueSeconds = 10;
constexpr auto kSoundRoomWait = std::chrono::milliseconds(50);
// At the stop the sound is read on until what was heard up to the stop is in; a stream
// that gives nothing for this long has no more (a silent device, a server gone).
constexpr auto kSoundStopIdle = std::chrono::milliseconds(1000);
// From the stop on, the sound is written in stretches of up to this many seconds: the
// stop costs a few writes however far the disk fell behind.
constexpr std::uint64_t kStopSoundWriteSeconds = 30;

int Ms(MonoClock::duration d)
{
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

// Blocks of a sound format in a second: sample frames for PCM, 320 samples for GSM.
double BlocksPerSecond(const WaveFormat& wave)
{
    return wave.formatTag == kGsmTag ? static_cast<double>(wave.samplesPerSec) / kGsmSamplesPerBlock
                                     : static_cast<double>(wave.samplesPerSec);
}

}  // namespace

POINT LogoPosition(int width, int height, int logoWidth, int logoHeight, unsigned position)
{
    const int right = logoWidth < width ? width - logoWidth : 0;
    const int centreX = logoWidth < width ? (width - logoWidth) / 2 : 0;
    const int bottom = logoHeight < height ? height - logoHeight : 0;
    const int middleY = logoHeight < height ? (height - logoHeight) / 2 : 0;
    switch (position) {
    case 1: return {0, 0};
    case 2: return {centreX, 0};
    case 4: return {0, middleY};
    case 5: return {centreX, middleY};
    case 6: return {right, middleY};
    case 7: return {0, bottom};
    case 8: return {centreX, bottom};
    case 9: return {right, bottom};
    default: return {right, 0};
    }
}

CaptureContext::CaptureContext(QImage* sourceImage, int cx, int cy, std::unique_ptr<ScreenGrabber> grabber)
    : m_source(sourceImage), m_memorySize{cx, cy}, m_grabber(std::move(grabber))
{
    audio = FixedAudio(audio.type);
    if (m_grabber)
        m_area = RECT{0, 0, m_grabber->ScreenSize().cx, m_grabber->ScreenSize().cy};
}

CaptureContext::~CaptureContext() { Stop(); }

bool CaptureContext::SetInput(int type, HWND window, const RECT* area)
{
    if (type < 0 || type > 2 || (type == 1 && !area))
        return false;
    m_inputType = type;
    m_window = 0;
    if (type == 1) {
        // The window's own X window, asked on the caller's thread (the window's).
        if (QWidget* w = platform::FromHandle(window))
            m_window = static_cast<std::uint32_t>(w->winId());
        origin = POINT{area->left, area->top};
        m_area = *area;
    } else if (area) {
        m_area = *area;
        if (type == 2)
            origin = POINT{area->left, area->top};
    } else if (m_grabber) {
        m_area = RECT{0, 0, m_grabber->ScreenSize().cx, m_grabber->ScreenSize().cy};
    }
    return true;
}

bool CaptureContext::SetFileName(const wchar_t* path)
{
    if (!path || std::wcslen(path) >= kPathChars)
        return false;
    m_path = platform::ToUtf8(path);
    return true;
}

bool CaptureContext::FillMemoryFrame()
{
    const int width = m_area.Width(), height = m_area.Height();
    if (m_source) {
        // The caller's image, from its top left corner, as bottom-up 32-bit rows.
        const QImage rgb = m_source->convertToFormat(QImage::Format_RGB32);
        if (rgb.width() < width || rgb.height() < height)
            return false;
        const std::size_t row = static_cast<std::size_t>(width) * 4;
        for (int y = 0; y < height; ++y)
            std::memcpy(m_memory.data() + static_cast<std::size_t>(height - 1 - y) * row, rgb.constScanLine(y), row);
        return true;
    }
    if (!m_grabber)
        return false;
    const bool window = m_inputType == 1 && m_window != 0;
    return m_grabber->Grab(window ? m_window : 0, window ? 0 : m_area.left, window ? 0 : m_area.top, width, height,
                           m_memory.data());
}

bool CaptureContext::CaptureFrame(std::int64_t index)
{
    if (m_area.Width() < 1 || m_area.Height() < 1)
        return false;
    if (!IsState(m_state, CaptureState::ResumePending) && !FillMemoryFrame())
        return false;
    if (m_firstFrame) {
        m_firstFrame = false;
        return true;
    }
    std::unique_ptr<FrameBuffer> buffer;
    {
        std::lock_guard lock(m_freeMutex);
        if (m_free.empty())
            return false;
        buffer = std::move(m_free.back());
        m_free.pop_back();
    }
    std::copy(m_memory.begin(), m_memory.end(), buffer->data.begin());
    buffer->index = index;
    {
        std::lock_guard lock(m_queueMutex);
        m_queue.push_back(std::move(buffer));
    }
    m_queued.notify_one();
    return true;
}

void CaptureContext::WriterLoop()
{
    platform::NameCurrentThread("fw-writer");
    platform::RaiseCurrentThreadPriority();
    std::vector<std::uint8_t> sample;
    for (;;) {
        std::deque<std::unique_ptr<FrameBuffer>> batch;
        bool running = true;
        {
            std::unique_lock lock(m_queueMutex);
            m_queued.wait(lock, [&] { return !m_queue.empty() || !m_soundQueue.empty() || !m_writerRunning; });
            batch.swap(m_queue);
            running = m_writerRunning;
        }
        WriteQueuedSound();
        // Frames queued before a stop are still written, for as long as the stop waits.
        for (auto& buffer : batch) {
            const auto deadline = m_writerDeadline.load();
            const bool late = deadline != 0 && MonoClock::now().time_since_epoch().count() > deadline;
            bool key = false;
            if (!late && (!m_encoder->Encode(buffer->data.data(), sample, key) ||
                          !m_writer->WriteVideo(buffer->index, sample.data(), sample.size(), key)))
                FailWrite(kVideoWrite, errno);  // a full disk: the file keeps what was written
            std::lock_guard lock(m_freeMutex);
            m_free.push_back(std::move(buffer));
        }
        if (batch.empty() && !running)
            return;
    }
}

void CaptureContext::WriteQueuedSound()
{
    const std::uint64_t most =
        m_writerDeadline.load() != 0 ? SoundWriteBlocks() * kStopSoundWriteSeconds : SoundWriteBlocks();
    std::vector<SoundChunk> sound;
    {
        std::lock_guard lock(m_queueMutex);
        TakeSound(sound, most);
    }
    if (sound.empty())
        return;
    m_soundRoom.notify_one();
    // Written outside the queue's lock: a write that stalls does not hold the sound
    // thread, which queues under it.
    for (const SoundChunk& chunk : sound)
        if (!WriteSound(chunk, most))
            FailWrite(kAudioWrite, errno);
}

void CaptureContext::NoteWriteFailure(Error code, int why)
{
    // The first failure is the cause; the writes after it fail for it (the writer
    // takes nothing more), and their codes would hide it.
    if (m_writeFailed.exchange(true))
        return;
    error = code;
    platform::LogWriteln(FALSE, L"Framewick: writing %s to %s failed (%s, error %d): the recording stops, the file keeps "
                                L"what was written before",
                         code == kAudioWrite ? L"the sound" : code == kVideoWrite ? L"a frame" : L"the indexes",
                         m_fileName.c_str(), platform::FromUtf8(std::strerror(why)).c_str(),
                         static_cast<int>(code));
}

void CaptureContext::FailWrite(Error code, int why)
{
    NoteWriteFailure(code, why);
    int recording = static_cast<int>(CaptureState::Recording);
    int paused = static_cast<int>(CaptureState::Paused);
    if (!m_state.compare_exchange_strong(recording, static_cast<int>(CaptureState::Stopping)))
        m_state.compare_exchange_strong(paused, static_cast<int>(CaptureState::Stopping));
}

void CaptureContext::OnSound(const std::uint8_t* data, std::size_t size, MonoClock::time_point heard)
{
    // Whether sound belongs to the recording is decided by when it was heard, not by
    // the state when it comes: sound heard before a pause or the stop is kept however
    // late the sound thread got to it.
    const std::size_t align = std::max<WORD>(1, audio.wave.blockAlign);
    const std::uint64_t blocks = size / align;
    const double perSecond = BlocksPerSecond(audio.wave);
    for (std::uint64_t from = 0; from < blocks;) {
        const MonoClock::time_point at = heard + std::chrono::duration_cast<MonoClock::duration>(
                                                     std::chrono::duration<double>(static_cast<double>(from) / perSecond));
        SoundTimeline::Placement placement;
        {
            std::lock_guard lock(m_soundMutex);
            placement = m_timeline.Place(at, blocks - from);
        }
        placement.skip += from;
        QueueSound(placement, data);
        from = blocks - placement.rest;
    }
}

void CaptureContext::OnSoundNotice(bool lost, MonoClock::time_point at, const std::string& why)
{
    std::lock_guard lock(m_soundMutex);
    const double seconds = std::chrono::duration<double>(m_timeline.TimeAt(at)).count();
    if (lost && !m_soundGoneAt) {
        m_soundGoneAt = at;
        platform::LogWriteln(FALSE, L"Framewick: the sound stopped at %.1f s of the recording: the sound server went "
                                    L"away or stood still, or the microphone was suspended (%s)",
                             seconds, platform::FromUtf8(why).c_str());
    } else if (!lost && m_soundGoneAt) {
        m_soundGone.emplace_back(m_timeline.TimeAt(*m_soundGoneAt), m_timeline.TimeAt(at));
        m_soundGoneAt.reset();
        platform::LogWriteln(FALSE, L"Framewick: the sound came back at %.1f s of the recording", seconds);
    }
}

void CaptureContext::OnSoundDropped(MonoClock::time_point from, MonoClock::time_point to)
{
    std::lock_guard lock(m_soundMutex);
    const MonoClock::duration dropped = m_timeline.TimeAt(to) - m_timeline.TimeAt(from);
    if (dropped <= MonoClock::duration::zero())
        return;
    m_soundDropped.emplace_back(m_timeline.TimeAt(from), m_timeline.TimeAt(to));
    platform::LogWriteln(FALSE, L"Framewick: the sound server dropped %.1f s of sound at %.1f s of the recording: "
                                L"the recording fell behind what it keeps",
                         std::chrono::duration<double>(dropped).count(),
                         std::chrono::duration<double>(m_timeline.TimeAt(from)).count());
}

void CaptureContext::QueueSound(const SoundTimeline::Placement& placement, const std::uint8_t* data)
{
    const std::size_t align = std::max<WORD>(1, audio.wave.blockAlign);
    const std::size_t bound = kSoundQueueSeconds * audio.wave.avgBytesPerSec;
    {
        std::unique_lock lock(m_queueMutex);
        const auto silence = [&](std::uint64_t blocks) {
            if (blocks == 0)
                return;
            if (!m_soundQueue.empty() && m_soundQueue.back().data.empty())
                m_soundQueue.back().blocks += blocks;
            else
                m_soundQueue.push_back(SoundChunk{blocks, {}});
        };
        silence(placement.silence);
        const std::size_t bytes = static_cast<std::size_t>(placement.keep) * align;
        // A disk that has fallen this far behind holds the sound thread: the sound
        // server keeps the sound meanwhile, and the stream's clock its time. Paused or
        // stopping, the writer still takes the sound heard before.
        while (bytes > 0 && m_soundQueuedBytes + bytes > bound && m_writerRunning)
            m_soundRoom.wait_for(lock, kSoundRoomWait);
        if (bytes > 0 && m_soundQueuedBytes + bytes > bound) {
            silence(placement.keep);  // the writer has ended: only its place is kept
        } else if (bytes > 0) {
            const std::uint8_t* from = data + static_cast<std::size_t>(placement.skip) * align;
            m_soundQueue.push_back(SoundChunk{placement.keep, std::vector<std::uint8_t>(from, from + bytes)});
            m_soundQueuedBytes += bytes;
        }
    }
    m_queued.notify_one();
}

void CaptureContext::TakeSound(std::vector<SoundChunk>& out, std::uint64_t most)
{
    for (SoundChunk& chunk : m_soundQueue) {
        SoundChunk* last = out.empty() ? nullptr : &out.back();
        if (last && last->data.empty() == chunk.data.empty() && last->blocks + chunk.blocks <= most) {
            last->blocks += chunk.blocks;
            last->data.insert(last->data.end(), chunk.data.begin(), chunk.data.end());
        } else {
            out.push_back(std::move(chunk));
        }
    }
    m_soundQueue.clear();
    m_soundQueuedBytes = 0;
}

std::uint64_t CaptureContext::SoundWriteBlocks() const
{
    return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(BlocksPerSecond(audio.wave)));
}

bool CaptureContext::WriteSound(const SoundChunk& chunk, std::uint64_t most)
{
    if (!chunk.data.empty())
        return m_writer->WriteAudio(chunk.data.data(), chunk.data.size());
    const bool gsm = audio.wave.formatTag == kGsmTag;
    if (gsm && m_silentBlock.empty()) {
        const std::vector<std::int16_t> zeros(kGsmSamplesPerBlock, 0);
        GsmEncoder encoder;
        encoder.Encode(zeros.data(), zeros.size(), m_silentBlock);
    }
    // 8-bit PCM is unsigned: its silence is the middle value.
    const std::size_t align = std::max<WORD>(1, audio.wave.blockAlign);
    std::vector<std::uint8_t> silence(static_cast<std::size_t>(std::min(chunk.blocks, most)) * align,
                                      !gsm && audio.wave.bitsPerSample == 8 ? 0x80 : 0);
    if (gsm)
        for (std::size_t at = 0; at + m_silentBlock.size() <= silence.size(); at += m_silentBlock.size())
            std::copy(m_silentBlock.begin(), m_silentBlock.end(), silence.begin() + static_cast<std::ptrdiff_t>(at));
    for (std::uint64_t left = chunk.blocks; left > 0;) {
        const std::uint64_t n = std::min(left, most);
        if (!m_writer->WriteAudio(silence.data(), static_cast<std::size_t>(n) * align))
            return false;
        left -= n;
    }
    return true;
}

bool CaptureContext::OpenFile()
{
    AviVideoFormat video;
    video.header = m_encoder->Format();
    video.handler = m_encoder->Handler();
    video.rate = static_cast<DWORD>(fps);
    video.suggestedBuffer = m_frameFormat.biSizeImage;
    m_writer = AviWriter::Create(m_path, video, StreamFormatOf(audio));
    if (!m_writer) {
        error = kFileOpen;
        return false;
    }
    m_fileName = platform::FromUtf8(m_writer->Path());
    if (m_writer->Path() != m_path)
        platform::LogWriteln(FALSE, L"Framewick: %s is there already: the recording goes to %s",
                             platform::FromUtf8(m_path).c_str(), m_fileName.c_str());
    return true;
}

void CaptureContext::FailStart(bool discardFile)
{
    if (m_writerThread.joinable()) {
        m_writerRunning = false;
        m_queued.notify_one();
        m_writerThread.join();
    }
    m_free.clear();
    m_soundQueue.clear();
    m_soundQueuedBytes = 0;
    // A recording that never began leaves no file: the next start may take its name.
    if (discardFile && m_writer)
        m_writer->Discard();
    m_fileName.clear();
    m_writer.reset();
    m_encoder.reset();
    m_state = static_cast<int>(CaptureState::Stopped);
}

bool CaptureContext::Start()
{
    m_firstFrame = true;
    if (!IsState(m_state, CaptureState::Stopped))
        return false;
    m_state = static_cast<int>(CaptureState::Starting);
    m_fileName.clear();
    audio = FixedAudio(audio.type);

    const int bits = m_source ? kFrameBits : (m_grabber ? m_grabber->BitsPerPixel() : 0);
    const int width = m_area.Width(), height = m_area.Height();
    // The grabs go into a bitmap of the size given at create: an area past it cannot be taken.
    if (bits < kMinBitsPerPixel || bits != kFrameBits || width < 1 || height < 1 || width > m_memorySize.cx ||
        height > m_memorySize.cy) {
        error = kUnsupported;
        FailStart(false);
        return false;
    }
    m_frameFormat = BITMAPINFOHEADER{};
    m_frameFormat.biWidth = width;
    m_frameFormat.biHeight = height;
    m_frameFormat.biBitCount = static_cast<WORD>(bits);
    m_frameFormat.biCompression = BI_RGB;
    m_frameFormat.biSizeImage = DibRowBytes(width, static_cast<WORD>(bits)) * static_cast<DWORD>(height);
    const CompressOptions options = compress.value_or(CompressOptions{});
    m_encoder = FrameEncoder::Create(options.handler, m_frameFormat, options.keyFrames);
    if (!m_encoder) {
        error = kUnsupported;
        FailStart(false);
        return false;
    }
    if (!OpenFile()) {
        FailStart(false);
        return false;
    }
    m_memory.assign(m_frameFormat.biSizeImage, 0);
    m_free.clear();
    for (int i = 0; i < kPoolFrames; ++i) {
        auto buffer = std::make_unique<FrameBuffer>();
        buffer->data.resize(m_frameFormat.biSizeImage);
        m_free.push_back(std::move(buffer));
    }
    {
        std::lock_guard lock(m_soundMutex);
        // The recording's time begins with the picture's pacing (the capture thread
        // starts it): the sound heard before, while the sound server is connected and
        // the threads start, is not the recording's and has no place yet.
        m_timeline = SoundTimeline(BlocksPerSecond(audio.wave));
        m_soundGoneAt.reset();
        m_soundGone.clear();
        m_soundDropped.clear();
    }
    m_writeFailed = false;
    m_droppedFrames = 0;
    m_soundLostMs = 0;
    m_soundEndedMs = -1;
    m_soundQueue.clear();
    m_soundQueuedBytes = 0;
    m_writerRunning = true;
    m_writerThread = std::thread([this] { WriterLoop(); });

    std::string why;
    m_sound = AudioCapture::Start(
        audio, audioDevice,
        [this](const std::uint8_t* d, std::size_t n, MonoClock::time_point heard) { OnSound(d, n, heard); }, why,
        [this](bool lost, MonoClock::time_point at, const std::string& reason) { OnSoundNotice(lost, at, reason); },
        [this](MonoClock::time_point from, MonoClock::time_point to) { OnSoundDropped(from, to); });
    if (!m_sound) {
        error = kAudioOpen;
        platform::MessageBox(nullptr, platform::FromUtf8(why), L"Audio Error", MB_OK | MB_ICONWARNING);
        FailStart(true);
        return false;
    }
    m_writerDeadline = 0;
    m_captureThread = std::thread([this] {
        platform::NameCurrentThread("fw-capture");
        platform::RaiseCurrentThreadPriority();
        {
            // The picture's time begins with the pacing: so does the sound's.
            std::lock_guard lock(m_soundMutex);
            m_timeline.Start(MonoClock::now());
        }
        RunCapturePacing(
            m_state, fps, RealClock(), [this](std::int64_t index) { return CaptureFrame(index); },
            [this] { return m_writerRunning.load(); }, m_frameIndex, m_framesGrabbed, m_duration);
    });
    return true;
}

bool CaptureContext::Pause()
{
    std::lock_guard lock(m_soundMutex);
    int expected = static_cast<int>(CaptureState::Recording);
    if (!m_state.compare_exchange_strong(expected, static_cast<int>(CaptureState::Paused)))
        return false;
    m_timeline.Pause(MonoClock::now());
    return true;
}

bool CaptureContext::Resume()
{
    std::lock_guard lock(m_soundMutex);
    int expected = static_cast<int>(CaptureState::Paused);
    if (!m_state.compare_exchange_strong(expected, static_cast<int>(CaptureState::Recording))) {
        expected = static_cast<int>(CaptureState::ResumePending);
        if (!m_state.compare_exchange_strong(expected, static_cast<int>(CaptureState::Recording)))
            return false;
    }
    m_timeline.Resume(MonoClock::now());
    return true;
}

bool CaptureContext::Stop()
{
    if (IsState(m_state, CaptureState::Stopped))
        return false;
    m_state = static_cast<int>(CaptureState::Stopping);
    const MonoClock::time_point stoppedAt = MonoClock::now();
    {
        std::lock_guard lock(m_soundMutex);
        m_timeline.Stop(stoppedAt);
    }
    const bool recorded = m_captureThread.joinable();
    if (m_captureThread.joinable())
        m_captureThread.join();
    m_writerDeadline = (MonoClock::now() + kWriterStopWait).time_since_epoch().count();
    // The sound heard up to the stop is read and queued, the sound server's backlog
    // included, while the writer still runs.
    if (m_sound)
        m_sound->Finish(stoppedAt, kSoundStopIdle);
    m_sound.reset();
    // Where the sound that came ends: short of the stop, the rest never came.
    std::uint64_t soundPlaced = 0;
    {
        std::lock_guard lock(m_soundMutex);
        soundPlaced = m_timeline.Placed();
    }
    {
        // Under the queue's lock, so the writer cannot miss the wake-up between its
        // check and its wait.
        std::lock_guard lock(m_queueMutex);
        m_writerRunning = false;
    }
    m_queued.notify_one();
    if (m_writerThread.joinable())
        m_writerThread.join();
    m_free.clear();
    // The picture lasts until the stop, as the sound does: frames the grabber did not
    // take at the end (it or the writer fell behind on a busy machine) stand as empty
    // entries, which players show as the frame before; they are written together.
    // Sound that runs past its time (its clock was found to run sooner, and no heard
    // sound is dropped for that) may run past the stop by more than the slack: the
    // picture lasts as long, its last frame held.
    if (m_writer && error == kNoError && fps > 0 && recorded) {
        MonoClock::duration time;
        double soundSeconds = 0;
        {
            std::lock_guard lock(m_soundMutex);
            time = m_timeline.TimeAt(stoppedAt);
            const auto slack = static_cast<std::uint64_t>(m_timeline.BlocksIn(SoundTimeline::kSlack));
            if (m_timeline.Placed() > m_timeline.BlocksIn(time) + slack)
                soundSeconds = static_cast<double>(m_timeline.Placed()) / BlocksPerSecond(audio.wave);
        }
        const double seconds = std::chrono::duration<double>(time).count();
        const auto due = std::max(static_cast<std::int64_t>(seconds * fps) + 1,  // the frame showing at the stop
                                  static_cast<std::int64_t>(std::ceil(soundSeconds * fps)));
        if (seconds > 0 && due > m_writer->VideoFrames() && !m_writer->WriteVideo(due - 1, nullptr, 0, false))
            NoteWriteFailure(kVideoWrite, errno);
    }
    // The sound ends with the picture: what is queued is written (all that was heard
    // up to the stop), and the picture's last frame is filled up with silence.
    const std::uint64_t most = SoundWriteBlocks() * kStopSoundWriteSeconds;
    std::vector<SoundChunk> rest;
    {
        std::lock_guard lock(m_queueMutex);
        TakeSound(rest, most);
    }
    if (m_writer && error == kNoError && fps > 0) {
        const auto pictureTime = std::chrono::duration_cast<MonoClock::duration>(
            std::chrono::duration<double>(static_cast<double>(m_writer->VideoFrames()) / fps));
        std::lock_guard lock(m_soundMutex);
        const SoundTimeline::Placement pad = m_timeline.PadTo(m_timeline.BlocksIn(pictureTime));
        if (pad.silence > 0)
            rest.push_back(SoundChunk{pad.silence, {}});
    }
    for (const SoundChunk& chunk : rest)
        if (m_writer && error == kNoError && !WriteSound(chunk, most))
            NoteWriteFailure(kAudioWrite, errno);
    if (m_writer && recorded)
        ReportLosses(stoppedAt, soundPlaced);
    if (m_writer && !m_writer->Close() && error == kNoError)
        NoteWriteFailure(kFileWrite, errno);
    m_writer.reset();
    m_encoder.reset();
    m_state = static_cast<int>(CaptureState::Stopped);
    return true;
}

void CaptureContext::ReportLosses(MonoClock::time_point stoppedAt, std::uint64_t soundPlaced)
{
    // The first grab of a start writes nothing: its entry is no loss.
    const auto dropped = std::max<std::int64_t>(0, m_writer->EmptyFrames() - 1);
    const std::int64_t frames = m_writer->VideoFrames();
    std::lock_guard lock(m_soundMutex);
    const MonoClock::duration stopTime = m_timeline.TimeAt(stoppedAt);
    std::vector<SoundTimeline::Stretch> gone = m_soundGone;
    if (m_soundGoneAt) {
        gone.emplace_back(m_timeline.TimeAt(*m_soundGoneAt), stopTime);
        m_soundEndedMs = Ms(m_timeline.TimeAt(*m_soundGoneAt));
    }
    m_droppedFrames = static_cast<int>(dropped);
    const int goneMs = Ms(SoundTimeline::Together(gone));
    const int droppedMs = Ms(SoundTimeline::Together(m_soundDropped));
    std::vector<SoundTimeline::Stretch> said = gone;
    said.insert(said.end(), m_soundDropped.begin(), m_soundDropped.end());
    // Every gap between the sound that came and the moment the sound after it was heard
    // is missing too, whether the reader said it or not.
    const SoundTimeline::Missing missing = m_timeline.MissingUpTo(stopTime, soundPlaced, std::move(said));
    m_soundLostMs = Ms(missing.all);
    if (dropped > 0)
        platform::LogWriteln(FALSE, L"Framewick: %I64d of %I64d frames were dropped (shown as the frame before)",
                             static_cast<long long>(dropped), static_cast<long long>(frames));
    if (m_soundEndedMs >= 0)
        platform::LogWriteln(FALSE, L"Framewick: the sound stopped at %.1f s of the recording and did not come back",
                             m_soundEndedMs / 1000.0);
    if (goneMs > 0)
        platform::LogWriteln(FALSE, L"Framewick: %.1f s of sound were lost while the sound server was away or the "
                                    L"microphone sent nothing",
                             goneMs / 1000.0);
    if (droppedMs > 0)
        platform::LogWriteln(FALSE, L"Framewick: %.1f s of sound were dropped by the sound server while the "
                                    L"recording was held up", droppedMs / 1000.0);
    if (missing.firstUnsaid)
        platform::LogWriteln(FALSE, L"Framewick: %.1f s of sound never came from the microphone, the first at %.1f s "
                                    L"of the recording: the file has silence there",
                             std::chrono::duration<double>(missing.unsaid).count(),
                             std::chrono::duration<double>(*missing.firstUnsaid).count());
    if (m_soundLostMs > 0)
        platform::LogWriteln(FALSE, L"Framewick: %.1f s of sound were lost in all, each moment counted once",
                             m_soundLostMs / 1000.0);
}

}  // namespace framewick
