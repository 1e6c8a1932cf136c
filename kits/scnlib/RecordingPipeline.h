#pragma once
// The suite's one recording stack: a screen area (X server) or frames handed in, with
// sound from PulseAudio, encoded and written into one file, over GStreamer:
//   screen: ximagesrc | frames: appsrc  → videoconvert → [videoscale] → [textoverlay]
//       → x264enc + h264parse | avenc_wmv2
//   SoundReader → appsrc (one or several, mixed) → audioconvert → audioresample
//       → avenc_aac | raw PCM | avenc_wmav2
//   → mp4mux (fragmented) | avimux | asfmux → the file's own writer thread
// Sound is stamped with when it was heard (SoundReader.h), so sound read late keeps its
// place; a sound server that goes away leaves the recording running without sound until
// it comes back. The file is written in large pieces behind the muxer.
// Pause keeps the pipeline running and drops what the sources make meanwhile; the time
// paused is taken out of every later timestamp, so the file plays straight through.
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Rect.h"
#include "platform/WinTypes.h"

namespace scnlib {

enum class Container { Mp4, Avi, Asf };
enum class VideoCodec { H264, Wmv2 };
enum class AudioCodec { Aac, Pcm, Wma };

// Where the overlay text sits: the anchor codes 0-7 run clockwise from the top left
// corner (0 top left, 1 top centre, 2 top right, 3 right middle, 4 bottom right,
// 5 bottom centre, 6 bottom left, 7 left middle), 8 is the centre. `marginX` and
// `marginY` keep the text that far from the edges it is anchored to.
struct OverlayAnchor {
    int code = 0;
    int marginX = 0;
    int marginY = 0;
};

struct OverlayText {
    std::string text;      // UTF-8
    std::string fontDesc;  // Pango font description, e.g. "DejaVu Sans Bold 24px"
    COLORREF colour = RGB(255, 255, 255);
    OverlayAnchor anchor;
};

// textoverlay's placement of an anchor: its horizontal and vertical alignment values
// and the pads.
struct OverlayPlacement {
    int halign = 0;  // 0 left, 1 centre, 2 right
    int valign = 2;  // 2 top, 4 centre, 1 bottom
    int xpad = 0;
    int ypad = 0;
    friend bool operator==(const OverlayPlacement&, const OverlayPlacement&) = default;
};
OverlayPlacement PlaceOverlay(const OverlayAnchor& anchor);

// Frames handed in by PushFrame instead of the screen: uncompressed DIB rows.
struct FrameInput {
    int width = 0;
    int height = 0;   // positive: bottom-up rows, as a DIB stores them
    int bitCount = 32;  // 24 or 32
};

struct RecordingSettings {
    Container container = Container::Mp4;
    VideoCodec video = VideoCodec::H264;
    AudioCodec audio = AudioCodec::Aac;
    RECT area{};                        // screen area; empty = the whole screen
    std::optional<FrameInput> frames;   // set: frames are pushed, the area is unused
    SIZE outputSize{};                  // 0 × 0 = the source's size
    double fps = 25.0;
    int crf = 23;                       // H.264 constant rate factor 0 (best) to 51
    int videoKbps = 0;                  // > 0: that average bit rate instead of the CRF
    std::vector<std::string> audioSources;  // PulseAudio source names ("" = default); none = no sound
    int channels = 2;
    int sampleRate = 44100;
    int audioBitrate = 128000;          // bits per second, AAC and WMA
    std::optional<OverlayText> overlay;
    std::string path;                   // UTF-8
};

// What a stop found, on the file's time line (seconds, paused time not counted).
struct RecordingResult {
    // The file was finished and holds the whole recording: nothing the disk could not
    // take is missing. A sound server that went away does not make it false.
    bool finished = false;
    // The stop could not finish the file within kStopWait (a disk that does not take
    // what is written): the file holds what was written by then, in fragments that play.
    bool unfinished = false;
    double length = 0;          // how long the recording ran
    // Where the sound first stopped because its server went away, stopped answering or
    // dropped sound (-1 never), and how long the recording is without sound for that.
    double soundLostAt = -1;
    double soundLostFor = 0;
    // Each stretch without sound for that, in order, where it begins and how long it
    // is (stretches that touch or overlap are one); soundLostAt is the first's place,
    // soundLostFor all of them together.
    std::vector<std::pair<double, double>> soundLostStretches;
    // Where the microphone first gave nothing (suspended; -1 never), and how long; each
    // stretch it gave nothing, as soundLostStretches.
    double soundMutedAt = -1;
    double soundMutedFor = 0;
    std::vector<std::pair<double, double>> soundMutedStretches;
    double soundDropped = 0;    // sound the disk could not take, dropped
    double pictureDropped = 0;  // picture the disk could not take, dropped
    double droppedAt = -1;      // where the first of that lies; -1 nothing was
    // A write found no room for the file (a full disk): the file ends there.
    bool diskFull = false;
    std::string failure;        // what failed, in the failing part's words
};

// The result as the kits' loss calls give it: whole milliseconds, a place -1 for never.
struct RecordingLossMs {
    int soundLostAt = -1, soundLost = 0, soundMutedAt = -1, soundMuted = 0;
    int soundDropped = 0, pictureDropped = 0, droppedAt = -1;
    std::vector<std::pair<int, int>> soundLostStretches;  // place and length of each
    std::vector<std::pair<int, int>> soundMutedStretches;  // each the device gave nothing
    // Every stretch without sound, for any reason (lost, dropped by the server, the
    // device suspended), in order; those that touch or overlap are one.
    std::vector<std::pair<int, int>> soundMissingStretches;
    explicit RecordingLossMs(const RecordingResult& r);
};

class RecordingPipeline {
public:
    // Builds and starts the stack; for a screen source it returns once the first
    // frame has been taken. Null with the reason in `error` when it does not run.
    static std::unique_ptr<RecordingPipeline> Start(const RecordingSettings& settings, std::string& error);
    ~RecordingPipeline();
    RecordingPipeline(const RecordingPipeline&) = delete;
    RecordingPipeline& operator=(const RecordingPipeline&) = delete;

    void Pause();
    void Resume();
    bool Paused() const;
    // The longest a stop takes: what the stack has not finished by then is left.
    static constexpr auto kStopWait = std::chrono::seconds(15);

    // Ends the streams and finishes the file; true when the file was completed. False
    // after a failure: the file holds what was written before it. Picture and sound end
    // together at the last point of the frame grid not after the stop (or the pause the
    // recording is in): the stop waits up to a second for what the sources took before
    // it, and fills what they did not deliver, the picture with its last frame and the
    // sound with silence.
    bool Stop();
    // What the stop found; before it, all zero.
    RecordingResult Result() const;
    // What is known while it records: the stretches without sound found so far (one
    // still going on measured up to now), placed on the file's time line. After the
    // stop, what the stop found. Not while a stop of it runs on another thread.
    RecordingResult SoFar() const;
    // A part failed while recording (a full disk, the screen gone): the streams have
    // stopped, and Stop will answer false. Noticed when it happens, on any thread. A
    // sound server that goes away is no failure (RecordingResult::soundLostAt).
    bool Failed() const;
    // What failed, in the failing element's words; empty without a failure.
    std::string Failure() const;
    // The file the recording is written to: the path asked for, or the next free name
    // when a file was there already (platform::NumberedFileName).
    const std::string& Path() const { return m_path; }
    // One frame of the FrameInput layout (at least width × height rows of DIB bytes);
    // false when it is too short or the stack does not take frames.
    bool PushFrame(const BYTE* data, std::size_t size);

    struct State;

private:
    explicit RecordingPipeline(std::shared_ptr<State> state);
    // Null once a stop gave up on the stack: its last steps go on without it.
    std::shared_ptr<State> m_state;
    RecordingResult m_result;
    std::string m_path;
};

// GStreamer is set up once per process; false when it cannot be.
bool InitGStreamer();

}  // namespace scnlib
