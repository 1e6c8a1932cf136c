#include "media/framewick/CaptureContext.h"

#include <QWidget>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <filesystem>

#include "media/framewick/AudioCapture.h"
#include "media/framewick/AviWriter.h"
#include "media/framewick/FrameEncoder.h"
#include "media/framewick/ScreenGrabber.h"
#include "platform/TextCodec.h"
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
    platform::RaiseCurrentThreadPriority();
    std::vector<std::uint8_t> sample;
    for (;;) {
        std::deque<std::unique_ptr<FrameBuffer>> batch;
        {
            std::unique_lock lock(m_queueMutex);
            m_queued.wait(lock, [&] { return !m_queue.empty() || !m_writerRunning; });
            batch.swap(m_queue);
        }
        // Frames queued before a stop are still written, for as long as the stop waits.
        for (auto& buffer : batch) {
            const auto deadline = m_writerDeadline.load();
            const bool late = deadline != 0 && MonoClock::now().time_since_epoch().count() > deadline;
            bool key = false;
            if (!late && (!m_encoder->Encode(buffer->data.data(), sample, key) ||
                          !m_writer->WriteVideo(buffer->index, sample.data(), sample.size(), key))) {
                // A full disk ends the recording; the file keeps what was written.
                error = kVideoWrite;
                int recording = static_cast<int>(CaptureState::Recording);
                int paused = static_cast<int>(CaptureState::Paused);
                if (!m_state.compare_exchange_strong(recording, static_cast<int>(CaptureState::Stopping)))
                    m_state.compare_exchange_strong(paused, static_cast<int>(CaptureState::Stopping));
            }
            std::lock_guard lock(m_freeMutex);
            m_free.push_back(std::move(buffer));
        }
        if (batch.empty() && !m_writerRunning)
            return;
    }
}

void CaptureContext::OnSound(const std::uint8_t* data, std::size_t size)
{
    if (!IsState(m_state, CaptureState::Recording))
        return;  // sound while paused is dropped
    std::lock_guard lock(m_soundMutex);
    // The buffer was heard over the moments before it came: the sound written before
    // it should reach the recorded time less its length. A device that started late or
    // dropped data is more than two buffers behind that: the difference is silence.
    const double recorded =
        std::chrono::duration<double>(MonoClock::now() - m_recordStart - m_pausedFor).count();
    const WORD align = std::max<WORD>(1, audio.wave.blockAlign);
    const double due = recorded * audio.wave.avgBytesPerSec - static_cast<double>(size);
    const double behind = due - static_cast<double>(m_soundBytes);
    const bool ok = behind <= 2.0 * static_cast<double>(size) ||
                    PadSilence(static_cast<std::uint64_t>(behind) / align * align);
    if (!ok || !m_writer->WriteAudio(data, size)) {
        m_state = static_cast<int>(CaptureState::Stopping);
        error = kAudioWrite;
        return;
    }
    m_soundBytes += size;
}

bool CaptureContext::PadSilence(std::uint64_t bytes)
{
    const bool gsm = audio.wave.formatTag == kGsmTag;
    if (gsm && m_silentBlock.empty()) {
        const std::vector<std::int16_t> zeros(kGsmSamplesPerBlock, 0);
        GsmEncoder encoder;
        encoder.Encode(zeros.data(), zeros.size(), m_silentBlock);
    }
    // 8-bit PCM is unsigned: its silence is the middle value.
    const std::uint8_t fill = !gsm && audio.wave.bitsPerSample == 8 ? 0x80 : 0;
    const std::size_t chunk = static_cast<std::size_t>(std::max(audio.bufferBytes, static_cast<int>(audio.wave.blockAlign)));
    std::vector<std::uint8_t> silence(chunk, fill);
    if (gsm)
        for (std::size_t at = 0; at + m_silentBlock.size() <= silence.size(); at += m_silentBlock.size())
            std::copy(m_silentBlock.begin(), m_silentBlock.end(), silence.begin() + static_cast<std::ptrdiff_t>(at));
    while (bytes > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, chunk));
        if (!m_writer->WriteAudio(silence.data(), n))
            return false;
        m_soundBytes += n;
        bytes -= n;
    }
    return true;
}

bool CaptureContext::OpenFile()
{
    std::error_code ec;
    std::filesystem::remove(m_path, ec);
    AviVideoFormat video;
    video.header = m_encoder->Format();
    video.handler = m_encoder->Handler();
    video.rate = static_cast<DWORD>(fps);
    video.suggestedBuffer = m_frameFormat.biSizeImage;
    m_writer = AviWriter::Create(m_path, video, StreamFormatOf(audio));
    if (!m_writer)
        error = kFileOpen;
    return m_writer != nullptr;
}

void CaptureContext::FailStart(bool closeFile)
{
    if (m_writerThread.joinable()) {
        m_writerRunning = false;
        m_queued.notify_one();
        m_writerThread.join();
    }
    m_free.clear();
    if (closeFile && m_writer)
        m_writer->Close();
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
    m_writerRunning = true;
    m_writerThread = std::thread([this] { WriterLoop(); });

    std::string why;
    m_sound = AudioCapture::Start(audio, audioDevice, [this](const std::uint8_t* d, std::size_t n) { OnSound(d, n); },
                                  why);
    if (!m_sound) {
        error = kAudioOpen;
        platform::MessageBox(nullptr, platform::FromUtf8(why), L"Audio Error", MB_OK | MB_ICONWARNING);
        FailStart(true);
        return false;
    }
    {
        std::lock_guard lock(m_soundMutex);
        m_recordStart = MonoClock::now();
        m_pausedFor = {};
        m_pausedAt.reset();
        m_soundBytes = 0;
    }
    m_writerDeadline = 0;
    m_captureThread = std::thread([this] {
        platform::RaiseCurrentThreadPriority();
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
    m_pausedAt = MonoClock::now();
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
    if (m_pausedAt) {
        m_pausedFor += MonoClock::now() - *m_pausedAt;
        m_pausedAt.reset();
    }
    return true;
}

bool CaptureContext::Stop()
{
    if (IsState(m_state, CaptureState::Stopped))
        return false;
    m_state = static_cast<int>(CaptureState::Stopping);
    const MonoClock::time_point stoppedAt = MonoClock::now();
    const bool recorded = m_captureThread.joinable();
    if (m_captureThread.joinable())
        m_captureThread.join();
    m_sound.reset();
    m_writerDeadline = (MonoClock::now() + kWriterStopWait).time_since_epoch().count();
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
    // entries, which players show as the frame before.
    if (m_writer && error == kNoError && fps > 0 && recorded) {
        std::lock_guard lock(m_soundMutex);
        const auto paused = m_pausedFor + (m_pausedAt ? stoppedAt - *m_pausedAt : MonoClock::duration::zero());
        const double seconds = std::chrono::duration<double>(stoppedAt - m_recordStart - paused).count();
        const auto due = static_cast<std::int64_t>(seconds * fps) + 1;  // the frame showing at the stop
        if (seconds > 0 && due > m_writer->VideoFrames() && !m_writer->WriteVideo(due - 1, nullptr, 0, false))
            error = kVideoWrite;
    }
    // The sound ends with the picture: what the device had not delivered by the stop
    // (on a busy machine up to two buffers lag behind) is silence.
    if (m_writer && error == kNoError && fps > 0) {
        std::lock_guard lock(m_soundMutex);
        const WORD align = std::max<WORD>(1, audio.wave.blockAlign);
        const double due = static_cast<double>(m_writer->VideoFrames()) / fps * audio.wave.avgBytesPerSec;
        const double behind = due - static_cast<double>(m_soundBytes);
        if (behind >= align && !PadSilence(static_cast<std::uint64_t>(behind) / align * align))
            error = kAudioWrite;
    }
    if (m_writer && !m_writer->Close() && error == kNoError)
        error = kFileWrite;
    m_writer.reset();
    m_encoder.reset();
    m_state = static_cast<int>(CaptureState::Stopped);
    return true;
}

}  // namespace framewick
