#pragma once
// The recording stack's sound: a thread that reads one PulseAudio source (16-bit PCM at
// the recording's rate and channels) and hands each piece on with the moment its first
// sample was heard.
//
// That moment comes from the stream's own count of samples, not from when the piece
// was read: the server keeps what the source records while the reader is held up (a
// busy machine, a stopped process), up to kBacklog, and sound read late keeps its
// place. Within one stream the samples run on without gaps; the soonest any piece came,
// against its position in the stream, marks the stream's clock (a sample reaches the
// reader no sooner than it was heard, often later; platform/audio/StreamClock.h). After
// a hold-up, at the start and after a break the server is asked how far it has recorded
// (its own count, however long the hold): when that count runs behind the clock, the
// server dropped sound that did not fit its backlog, and the reader says where and how
// much (Notice Dropped); the sound after the gap keeps its place. The gap lies where the
// server's count restarted: the client library's thread asks for the count as soon as
// sound comes again after it was held up, before it reads on, when the server cannot
// yet have taken any (it takes sound again only once the library has read most of what
// waited in the socket). That thread also takes the sound out of the library's own
// buffer as it comes, so a reader that is behind loses nothing there. Where the stream
// breaks off (its device resumed after a suspend, the stream moved to another device)
// the sound after it has a clock of its own; a hole the server reports is silence in
// its place. A device that is suspended is said at once (Notice Silent), so that the
// recording goes on without its sound meanwhile, and the time it gave nothing once its
// sound comes again (Notice Muted).
//
// Sound that comes late (the server stood still while its device kept what it captured,
// a reader held up) is dated by its place in the stream all the same, and handed on
// whole: nothing waits for it or guesses at it. What the stream lacks shows on the
// recording's time line as a gap between the sound that came and the time it was
// captured, as long as it is, wherever it lies.
//
// When the sound server goes away, or sends nothing and does not answer while its device
// is not suspended (a hung or stopped server), the reader says so (Notice Lost) and
// connects again every kReconnectEvery to the source chosen, by its name, and to no
// other (the default would be read only when none was chosen), until it reads again or
// is stopped. A chosen source that goes (a microphone unplugged) ends its stream rather
// than moving it to another. It never fails the recording: a recording without sound
// goes on.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace scnlib {

class SoundReader {
public:
    using Clock = std::chrono::steady_clock;
    // A piece of interleaved S16LE samples and when its first sample was heard.
    using Sink = std::function<void(const std::uint8_t* data, std::size_t size, Clock::time_point heard)>;
    enum class Event {
        Lost,     // the server went away or stopped: the sound ended at `from`
        Back,     // the sound came again, heard from `from`
        Dropped,  // the server dropped the sound heard from `from` to `to`
        Muted,    // the device was suspended: it gave nothing from `from` to `to`
        Silent,   // the device is suspended: it gives nothing from `from` on, until the
                  // Muted (or Back) that says where its sound came again
    };
    // On the reading thread; `to` is `from` where it does not apply.
    using Notice = std::function<void(Event event, Clock::time_point from, Clock::time_point to)>;
    static constexpr auto kReconnectEvery = std::chrono::milliseconds(500);
    static constexpr auto kBacklog = std::chrono::seconds(20);
    // A stream that gives nothing this long, its device not suspended, has its server
    // asked for its timing; a server that does not answer within kServerAnswer has
    // stopped, as good as gone.
    static constexpr auto kServerSilent = std::chrono::seconds(2);
    static constexpr auto kServerAnswer = std::chrono::seconds(3);

    // Connects and starts reading `source` ("" the server's default); null with the
    // server's reason in `error` when no server answers or the source cannot be read.
    static std::unique_ptr<SoundReader> Start(const std::string& source, int rate, int channels, Sink sink,
                                              Notice notice, std::string& error);
    // Stops reading: nothing is handed on once it returns. A silent source or a server
    // that does not answer does not hold it.
    ~SoundReader();
    SoundReader(const SoundReader&) = delete;
    SoundReader& operator=(const SoundReader&) = delete;

    // Whether the reader is connected and reading now.
    bool Reading() const { return m_reading; }
    // Whether the device read is suspended now (it gives nothing meanwhile).
    bool Suspended();

private:
    struct Pulse;
    SoundReader() = default;
    void Run();
    // Reads the connected stream until it is stopped or the stream fails; true when stopped.
    bool Read(Pulse& pulse);

    std::string m_source;
    int m_rate = 0;
    int m_channels = 0;
    Sink m_sink;
    Notice m_notice;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::unique_ptr<Pulse> m_pulse;  // replaced under m_mutex
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_reading{false};
    std::thread m_thread;
};

}  // namespace scnlib
