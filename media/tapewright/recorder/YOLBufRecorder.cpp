// YOLBufRecorder: the recorder program of the facade's recorder client. Started with
// "<client window>,<type>,", it reports its window and status 0 to the client, then on
// the client's start reads the frames the client writes into the shared section of its
// type, 30 times a second, and encodes them into the start record's path (H.264 in
// AVI). It ends when the client's window is gone or it is told to end; SIGTERM, SIGINT
// and SIGHUP end it too, always after the running recording's file is finished.
// Each command is answered 1 when it was carried out (a start that records, a pause or
// resume of a running recording, a stop that finished the file) and 0 otherwise: the
// client takes only that 1 as the recorder's confirmation. Before it answers a stop it
// sends the client what the stop found (a kLossReport: picture dropped and where, an
// unfinished file), so that a stop answered 0 says what the file lacks.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "kits/scnlib/RecordingPipeline.h"
#include "media/tapewright/ExRecordProtocol.h"
#include "platform/SharedSection.h"
#include "platform/TextCodec.h"
#include "platform/ui/QuitSignals.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kFrameIntervalMs = 1000 / exrecord::kFramesPerSecond;
constexpr int kClientCheckMs = 1000;
constexpr int kStatusReady = 0;
// The client takes the loss report inside its wait for the stop's answer; one that has
// gone is not waited for past this.
constexpr std::chrono::milliseconds kReportWait{5000};

class Recorder : public QWidget, public platform::MessageWindow {
public:
    Recorder(HWND client, int type) : MessageWindow(this), m_client(client), m_sectionName(exrecord::SectionName(type))
    {
        bool existed = false;
        if (!m_sectionName.empty())
            m_section.Open(m_sectionName, exrecord::kSectionSize, existed);
        connect(&m_frameTimer, &QTimer::timeout, this, [this] { PushFrame(); });
        connect(&m_clientTimer, &QTimer::timeout, this, [this] {
            if (!platform::IsWindow(m_client))
                QApplication::quit();
        });
        m_clientTimer.start(kClientCheckMs);
    }

    void Report()
    {
        const bool ready = m_section.Mapped();
        Send({ready ? exrecord::kInitOk : exrecord::kInitFailed, 0, GetSafeHwnd().Value()});
        if (ready)
            Send({exrecord::kStatus, kStatusReady, GetSafeHwnd().Value()});
    }

    // True when a recording ran and its file was finished whole. With `report`, what the
    // stop found goes to the client first (a kLossReport block): the client asked for
    // the stop and is waiting for its answer, so it takes the report in that wait.
    bool Stop(bool report = false)
    {
        m_frameTimer.stop();
        if (!m_recording)
            return false;
        const bool finished = m_recording->Stop();
        const scnlib::RecordingResult result = m_recording->Result();
        if (!finished)
            std::fprintf(stderr, "YOLBufRecorder: the recording failed: %s%s\n", result.failure.c_str(),
                         result.unfinished ? " (the file holds what was written up to the stop)" : "");
        if (result.pictureDropped > 0)
            std::fprintf(stderr,
                         "YOLBufRecorder: %.1f s of picture dropped from %.1f s (the disk could not keep up, or the "
                         "recorder was held up while frames came)\n",
                         result.pictureDropped, result.droppedAt);
        m_recording.reset();
        if (report) {
            const scnlib::RecordingLossMs ms(result);
            exrecord::LossReport loss;
            loss.lengthMs = static_cast<int>(std::lround(result.length * 1000));
            loss.pictureDroppedMs = ms.pictureDropped;
            loss.droppedAtMs = ms.droppedAt;
            loss.unfinished = result.unfinished;
            loss.finished = finished;
            if (exrecord::SendBlock(m_client, GetSafeHwnd(), exrecord::MakeLossBlock(GetSafeHwnd().Value(), loss),
                                    kReportWait) == 0)
                std::fprintf(stderr, "YOLBufRecorder: the client did not take the stop's loss report\n");
        }
        return finished;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_COPYDATA)
            return MessageWindow::WindowProc(message, wParam, lParam);
        const auto block = exrecord::ReadCopyData(lParam);
        if (!block)
            return 0;
        switch (block->command) {
        case exrecord::kStart: {
            const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            return Start(copy->lpData, copy->cbData) ? 1 : 0;
        }
        case exrecord::kPause:
            if (!Running())
                return 0;
            m_recording->Pause();
            return 1;
        case exrecord::kResume:
            if (!Running())
                return 0;
            m_recording->Resume();
            return 1;
        case exrecord::kStop:
            return Stop(true) ? 1 : 0;
        default:
            return 0;
        }
    }

private:
    void Send(const exrecord::Block& head) { exrecord::SendBlock(m_client, GetSafeHwnd(), exrecord::MakeBlock(head)); }

    bool Running() const { return m_recording && !m_recording->Failed(); }

    bool Start(const void* data, std::size_t size)
    {
        Stop();
        const auto record = exrecord::ReadStartRecord(data, size);
        if (!record || !m_section.Mapped())
            return false;
        const BITMAPINFOHEADER& h = record->header;
        m_frameBytes = exrecord::FrameBytes(h);
        // Only what fits the section is read from it.
        if (h.biWidth <= 0 || h.biHeight == 0 || (h.biBitCount != 24 && h.biBitCount != 32) ||
            m_frameBytes > m_section.Size())
            return false;
        scnlib::RecordingSettings settings;
        settings.container = scnlib::Container::Avi;
        settings.frames = scnlib::FrameInput{h.biWidth, h.biHeight, h.biBitCount};
        settings.fps = exrecord::kFramesPerSecond;
        settings.path = platform::ToUtf8(record->path);
        std::string error;
        m_recording = scnlib::RecordingPipeline::Start(settings, error);
        if (!m_recording) {
            std::fprintf(stderr, "YOLBufRecorder: %s\n", error.c_str());
            return false;
        }
        // A file that was there is never written over: the recording took the next free name.
        if (m_recording->Path() != settings.path)
            std::fprintf(stderr, "YOLBufRecorder: %s is taken, recording into %s\n", settings.path.c_str(),
                         m_recording->Path().c_str());
        m_frame.resize(m_frameBytes);
        m_frameTimer.start(kFrameIntervalMs);
        return true;
    }

    void PushFrame()
    {
        if (!m_recording)
            return;
        {
            const exrecord::FrameLock lock(m_sectionName, exrecord::kFrameLockWait);
            if (!lock.Held())
                return;
            std::copy_n(m_section.Data(), m_frameBytes, m_frame.data());
        }
        m_recording->PushFrame(m_frame.data(), m_frame.size());
    }

    const HWND m_client;
    const std::string m_sectionName;
    platform::SharedSection m_section;
    std::unique_ptr<scnlib::RecordingPipeline> m_recording;
    std::size_t m_frameBytes = 0;
    std::vector<BYTE> m_frame;
    QTimer m_frameTimer;
    QTimer m_clientTimer;
};

}  // namespace

int main(int argc, char** argv)
{
    // The command line is "<client window>,<type>,".
    long long window = 0;
    int type = -1;
    if (argc < 2 || std::sscanf(argv[1], "%lld,%d,", &window, &type) != 2) {
        std::fprintf(stderr, "usage: YOLBufRecorder <window>,<type>,\n");
        return 2;
    }
    QApplication app(argc, argv);
    Recorder recorder(HWND::FromNumber(window), type);
    QTimer::singleShot(0, &recorder, [&recorder] { recorder.Report(); });
    platform::HandleQuitSignals(&recorder, [&recorder](int) {
        recorder.Stop();
        QApplication::quit();
    });
    return app.exec();
}
