#pragma once
// What a running recording stack keeps: the GStreamer pipeline and its probes, each
// source's stream against the recording's end, the sound readers and what they said,
// the silence handed in while a source gives nothing, the pauses, and the stop's work.
// Used by RecordingPipeline only.
#include <gst/gst.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kits/scnlib/PauseTimeline.h"
#include "kits/scnlib/RecordingFileWriter.h"
#include "kits/scnlib/RecordingPipeline.h"
#include "kits/scnlib/SoundPlacement.h"
#include "kits/scnlib/SoundReader.h"

namespace scnlib {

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
        // The device was suspended or resumed since the last sound: a stretch before
        // the next without sound is its.
        bool resumed = false;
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

    ~State();

    std::string Failure();

    // A moment of the steady clock in the stack's running time; none before the stack
    // ran. The stack runs on the system clock, the steady clock's own.
    std::optional<GstClockTime> RunningTimeOf(SoundReader::Clock::time_point at) const;

    // Hands in silence for every source that sends nothing (its server away, its device
    // suspended), up to kLostFillLag behind the recording's time, until the stop: the
    // file's streams go on together, and a kill leaves the picture up to it.
    void StartFilling();
    void StopFilling();
    // Under `mutex`. Pushing into an appsrc that does not block takes no other lock of
    // ours, and keeps the silence in order with the sound OnSound hands in.
    void FillLost();

    // Opens the readers of the sound sources, once the stack runs; false with the
    // reason in `error` when one cannot be read.
    bool StartReaders(const RecordingSettings& s, std::string& error);

    void StopReaders();

    // A piece of sound heard at `heard`: handed in at its time. Within kSoundSlack of
    // where the source's sound runs it goes on from there, sample by sample.
    void OnSound(Source& source, const std::uint8_t* data, std::size_t size, SoundReader::Clock::time_point heard);

    // The source's sound server went away or its sound came again; the server dropped
    // sound, or the device gave none for a while.
    void OnSoundNotice(Source& source, SoundReader::Event event, SoundReader::Clock::time_point from,
                       SoundReader::Clock::time_point to);

    // Under `mutex`: the suspended device of `source` gave nothing from `from` (or from
    // where it was said suspended, if sooner) to `to`, and gives again. The sound that
    // comes now is on its resumed stream's clock, and never goes in before the silence
    // handed in meanwhile ends.
    static void EndSilence(Source& source, GstClockTime from, GstClockTime to);

    GstClockTime RunningTime() const;

    // Runs on the thread of the element that posts. Errors are noted at once and stay
    // on the bus with the end of stream for Start and Stop; everything else is dropped,
    // so a long recording gathers no messages.
    static GstBusSyncReply OnBusMessage(GstBus*, GstMessage* msg, gpointer data);

    // The first failure of any part (an element, the file's writes): noted at once.
    void Fail(const std::string& why);

    // What the muxer hands on goes to the writer; its byte segments move where the
    // following bytes go, and it is told the file can be gone back over.
    static GstPadProbeReturn ToFile(GstPad*, GstPadProbeInfo* info, gpointer data);

    GstClockTime FrameDuration() const { return gst_util_uint64_scale(GST_SECOND, fpsDen, fpsNum); }

    // Under `mutex`: a frame handed in at `now` (running time). A pause is no hold; nor
    // is a caller that hands in nothing more before the stop (the last frame holds).
    void NoteFrame(GstClockTime now);

    // Under `mutex`: the recording ends now, or where its open pause began.
    void SetEnd();

    // The stop's work: the streams are ended at the end of the recording and the file
    // is finished. What it found.
    RecordingResult Finish();

    // What is known of the recording without its file: its length, the sound it lacks.
    // When the stop gave up on the file (`gaveUp`: it does not finish, or a write
    // failed), what was not written by then never reaches it, and is counted as dropped.
    RecordingResult Partial(bool gaveUp = false);

    bool AllReached() const;

    // Before the stack stops: the frames the sources keep go back (a screen source's
    // frames live in its own images), and no stream waits for the recording's time.
    void Release();

    // Every buffer of a source: moved onto the file's time line; after the stop, what
    // lies past the end of the recording is dropped.
    static GstPadProbeReturn OnBuffer(GstPad*, GstPadProbeInfo* info, gpointer data);

    // What the next element has taken of a source's stream: its last frame, or where its
    // sound ends. Noted there, under the stream lock the end of stream takes too, so the
    // filling starts right after the last buffer that went in.
    static GstPadProbeReturn OnTaken(GstPad*, GstPadProbeInfo* info, gpointer data);

    // The end of a source's stream, on the element after it: what the source did not
    // deliver up to the end of the recording is filled in before the stream ends, the
    // picture with its last frame and the sound with silence, so both end together.
    static GstPadProbeReturn OnSourceEnd(GstPad* pad, GstPadProbeInfo* info, gpointer data);

    void FillToEnd(Source& source, GstPad* pad);

    // Behind videorate and audiorate, before the encoders, a buffer waits until the
    // recording's time has passed its start by a frame; the end, set by the stop, lies
    // at most a frame before it, so nothing past the end has gone on when the stop
    // comes. Sound can be stamped ahead of the clock, by up to its device's buffer. After
    // the stop: the end of the recording, where the streams are cut.
    std::optional<GstClockTime> AwaitTime(GstClockTime pts);

    // The frames videorate makes at or past the end: those of the closing frames.
    static GstPadProbeReturn OnFramesOut(GstPad*, GstPadProbeInfo* info, gpointer data);

    // Sound is cut to the sample.
    static GstPadProbeReturn OnSoundOut(GstPad* pad, GstPadProbeInfo* info, gpointer data);

    static GstPadProbeReturn OnFirstVideo(GstPad* pad, GstPadProbeInfo* info, gpointer data);

    // The encoders move their output by 1000 hours (room for decode times before the
    // presentation times) and say so in their segment; the ASF muxer writes the raw
    // times. Here the encoder's output is turned into running time from 0.
    static GstPadProbeReturn ToRunningTime(GstPad*, GstPadProbeInfo* info, gpointer data);

    // The output of the element `name`; null when the stack has no such element.
    GstPad* OutputOf(const char* name) const;

    void RestampOutput(const char* name);

    void WatchSource(const char* name, bool video, bool pushed);

    void WatchOutput(const char* name, GstPadProbeCallback probe);
};

}  // namespace scnlib
