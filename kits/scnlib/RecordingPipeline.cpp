#include "kits/scnlib/RecordingPipeline.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>

#include "kits/scnlib/RecordingState.h"

namespace scnlib {
namespace {

// The screen source must have taken its first frame within this time, or the start
// fails (a bad area, no X server).
constexpr auto kFirstFrameWait = std::chrono::seconds(5);
// Sound waits in its queue while the video encoder looks ahead.
constexpr guint64 kAudioQueueNs = 10 * GST_SECOND;
// Sound from two sources is mixed once both have come, or this much after its time.
constexpr guint64 kMixWaitNs = 3 * GST_SECOND;
// Gaps in the sound up to this long are left to the encoder; longer ones become silence.
constexpr guint64 kAudioGapNs = 20 * GST_MSECOND;
// An MP4 recording is written in pieces of this length (ms).
constexpr int kFragmentMs = 500;

enum TextAlign { kLeft = 0, kCentre = 1, kRight = 2 };
enum TextVAlign { kBottom = 1, kTop = 2, kMiddle = 4 };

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
    for (const auto& [at, length] : r.soundMutedStretches)
        soundMutedStretches.emplace_back(ms(at), ms(length));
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
