#include "kits/scnlib/RecordingState.h"

#include <gst/app/gstappsrc.h>
#include <gst/audio/audio.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace scnlib {
namespace {

// Stop waits this long for the encoders to drain and the file to be finished.
constexpr GstClockTime kFinishWait = 60 * GST_SECOND;
// Sound waits in its reader's queue (before the stack) for at most this long while the
// stack is held up (a disk that does not keep up); what comes beyond it is dropped and
// counted.
constexpr GstClockTime kMostQueuedSound = 30 * GST_SECOND;
// Sound stamped within this much of where the stream's samples run is placed there, so
// that small steps of the reader's clock do not cut the sound up.
constexpr GstClockTime kSoundSlack = 20 * GST_MSECOND;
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

}  // namespace

RecordingPipeline::State::~State()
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

std::string RecordingPipeline::State::Failure()
{
    std::lock_guard lock(mutex);
    return failure;
}

std::optional<GstClockTime> RecordingPipeline::State::RunningTimeOf(SoundReader::Clock::time_point at) const
{
    const GstClockTime base = gst_element_get_base_time(pipeline);
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
    if (base == 0 || ns < 0 || static_cast<GstClockTime>(ns) < base)
        return std::nullopt;
    return static_cast<GstClockTime>(ns) - base;
}

void RecordingPipeline::State::StartFilling()
{
    filler = std::thread([this] {
        std::unique_lock lock(mutex);
        while (!fillerStop) {
            FillLost();
            fillerWake.wait_for(lock, kLostFillEvery, [&] { return fillerStop; });
        }
    });
}

void RecordingPipeline::State::StopFilling()
{
    {
        std::lock_guard lock(mutex);
        fillerStop = true;
    }
    fillerWake.notify_all();
    if (filler.joinable())
        filler.join();
}

void RecordingPipeline::State::FillLost()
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
        }
    }
}

bool RecordingPipeline::State::StartReaders(const RecordingSettings& s, std::string& error)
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

void RecordingPipeline::State::StopReaders()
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

void RecordingPipeline::State::OnSound(Source& source, const std::uint8_t* data, std::size_t size, SoundReader::Clock::time_point heard)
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
        // Placed where it was captured, late or not (SoundPlacement.h). A stretch
        // before it without the source's sound is said: the device's, when it was
        // suspended or resumed since the sound before; else lost.
        const SoundPlaceOf<GstClockTime> place = PlaceSound<GstClockTime>(
            GST_CLOCK_TIME_IS_VALID(source.nextPts) ? std::optional(source.nextPts) : std::nullopt, pts, kSoundSlack);
        if (place.gap)
            (source.resumed ? source.muted : source.unheard).push_back(*place.gap);
        source.resumed = false;
        if (place.skip > 0) {
            const guint64 skip = gst_util_uint64_scale_round(place.skip, source.rate, GST_SECOND);
            if (skip >= samples)
                return;
            data += skip * static_cast<std::size_t>(source.frameBytes);
            samples -= skip;
            duration = gst_util_uint64_scale(samples, GST_SECOND, source.rate);
        }
        pts = place.at;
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

void RecordingPipeline::State::OnSoundNotice(Source& source, SoundReader::Event event, SoundReader::Clock::time_point from,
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
            source.resumed = true;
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
            // The sound comes again: what was handed in meanwhile was silence, up to
            // where it ends. The sound that came late goes on from there, and any
            // stretch that never came, between, is said as it is placed (OnSound).
            source.lost = false;
            auto& open = source.unheard.back();
            open.second = std::max(open.first, GST_CLOCK_TIME_IS_VALID(source.nextPts) ? source.nextPts : running);
        }
    }
    endReached.notify_all();
}

void RecordingPipeline::State::EndSilence(Source& source, GstClockTime from, GstClockTime to)
{
    source.silent = false;
    source.resumed = true;
    auto& open = source.muted.back();
    open.first = std::min(open.first, from);
    // The silence handed in meanwhile may reach past where the sound came again.
    open.second = std::max({open.first, to, GST_CLOCK_TIME_IS_VALID(source.nextPts) ? source.nextPts : 0});
}

GstClockTime RecordingPipeline::State::RunningTime() const
{
    GstClock* clock = gst_pipeline_get_clock(GST_PIPELINE(pipeline));
    const GstClockTime now = clock ? gst_clock_get_time(clock) : 0;
    if (clock)
        gst_object_unref(clock);
    const GstClockTime base = gst_element_get_base_time(pipeline);
    return now > base ? now - base : 0;
}

GstBusSyncReply RecordingPipeline::State::OnBusMessage(GstBus*, GstMessage* msg, gpointer data)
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

void RecordingPipeline::State::Fail(const std::string& why)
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

GstPadProbeReturn RecordingPipeline::State::ToFile(GstPad*, GstPadProbeInfo* info, gpointer data)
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

void RecordingPipeline::State::NoteFrame(GstClockTime now)
{
    if (!paused && GST_CLOCK_TIME_IS_VALID(lastPushed) && now > lastPushed + kFramesHeld) {
        framesHeld += now - lastPushed - FrameDuration();
        if (!GST_CLOCK_TIME_IS_VALID(firstHeld))
            firstHeld = lastPushed + FrameDuration();
    }
    lastPushed = paused ? GST_CLOCK_TIME_NONE : now;
}

void RecordingPipeline::State::SetEnd()
{
    const auto [stopAt, recorded] = timeline.EndAt(RunningTime());
    const guint64 frames = std::max<guint64>(1, gst_util_uint64_scale(recorded, fpsNum, GST_SECOND * fpsDen));
    end = End{stopAt, gst_util_uint64_scale(frames, GST_SECOND * fpsDen, fpsNum)};
    for (auto& source : sources)
        source->reached = source->reached || source->pushed;
    endSet.notify_all();
}

RecordingResult RecordingPipeline::State::Finish()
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

RecordingResult RecordingPipeline::State::Partial(bool gaveUp)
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

bool RecordingPipeline::State::AllReached() const
{
    return std::all_of(sources.begin(), sources.end(),
                       [](const auto& s) { return s->reached || s->lost || s->silent; });
}

void RecordingPipeline::State::Release()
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

GstPadProbeReturn RecordingPipeline::State::OnBuffer(GstPad*, GstPadProbeInfo* info, gpointer data)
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

GstPadProbeReturn RecordingPipeline::State::OnTaken(GstPad*, GstPadProbeInfo* info, gpointer data)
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

GstPadProbeReturn RecordingPipeline::State::OnSourceEnd(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS)
        static_cast<Source*>(data)->state->FillToEnd(*static_cast<Source*>(data), pad);
    return GST_PAD_PROBE_OK;
}

void RecordingPipeline::State::FillToEnd(Source& source, GstPad* pad)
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

std::optional<GstClockTime> RecordingPipeline::State::AwaitTime(GstClockTime pts)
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

GstPadProbeReturn RecordingPipeline::State::OnFramesOut(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer || !GST_BUFFER_PTS_IS_VALID(buffer))
        return GST_PAD_PROBE_OK;
    const std::optional<GstClockTime> endAt = static_cast<State*>(data)->AwaitTime(GST_BUFFER_PTS(buffer));
    return endAt && GST_BUFFER_PTS(buffer) >= *endAt ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

GstPadProbeReturn RecordingPipeline::State::OnSoundOut(GstPad* pad, GstPadProbeInfo* info, gpointer data)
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

GstPadProbeReturn RecordingPipeline::State::OnFirstVideo(GstPad* pad, GstPadProbeInfo* info, gpointer data)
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

GstPadProbeReturn RecordingPipeline::State::ToRunningTime(GstPad*, GstPadProbeInfo* info, gpointer data)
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

GstPad* RecordingPipeline::State::OutputOf(const char* name) const
{
    GstElement* element = gst_bin_get_by_name(GST_BIN(pipeline), name);
    if (!element)
        return nullptr;
    GstPad* pad = gst_element_get_static_pad(element, "src");
    gst_object_unref(element);
    return pad;
}

void RecordingPipeline::State::RestampOutput(const char* name)
{
    GstPad* pad = OutputOf(name);
    if (!pad)
        return;
    auto* segment = gst_segment_new();
    gst_pad_add_probe(pad, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      &State::ToRunningTime, segment, reinterpret_cast<GDestroyNotify>(gst_segment_free));
    gst_object_unref(pad);
}

void RecordingPipeline::State::WatchSource(const char* name, bool video, bool pushed)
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

void RecordingPipeline::State::WatchOutput(const char* name, GstPadProbeCallback probe)
{
    GstPad* pad = OutputOf(name);
    if (!pad)
        return;
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, probe, this, nullptr);
    gst_object_unref(pad);
}

}  // namespace scnlib
