// YOLBufRecorder: the recorder program of the facade's recorder client. Started with
// "<client window>,<type>,", it reports its window and status 0 to the client, then on
// the client's start reads the frames the client writes into the shared section of its
// type, 30 times a second, and encodes them into the start record's path (H.264 in
// AVI). It ends when the client's window is gone or it is told to end; SIGTERM, SIGINT
// and SIGHUP end it too, always after the running recording's file is finished.
#include <QApplication>
#include <QTimer>
#include <QWidget>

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

    void Stop()
    {
        m_frameTimer.stop();
        if (m_recording && !m_recording->Stop())
            std::fprintf(stderr, "YOLBufRecorder: the recording failed: %s\n", m_recording->Failure().c_str());
        m_recording.reset();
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
            Start(copy->lpData, copy->cbData);
            break;
        }
        case exrecord::kPause:
            if (m_recording)
                m_recording->Pause();
            break;
        case exrecord::kResume:
            if (m_recording)
                m_recording->Resume();
            break;
        case exrecord::kStop:
            Stop();
            break;
        default:
            break;
        }
        return 1;
    }

private:
    void Send(const exrecord::Block& head) { exrecord::SendBlock(m_client, GetSafeHwnd(), exrecord::MakeBlock(head)); }

    void Start(const void* data, std::size_t size)
    {
        Stop();
        const auto record = exrecord::ReadStartRecord(data, size);
        if (!record || !m_section.Mapped())
            return;
        const BITMAPINFOHEADER& h = record->header;
        m_frameBytes = exrecord::FrameBytes(h);
        // Only what fits the section is read from it.
        if (h.biWidth <= 0 || h.biHeight == 0 || (h.biBitCount != 24 && h.biBitCount != 32) ||
            m_frameBytes > m_section.Size())
            return;
        scnlib::RecordingSettings settings;
        settings.container = scnlib::Container::Avi;
        settings.frames = scnlib::FrameInput{h.biWidth, h.biHeight, h.biBitCount};
        settings.fps = exrecord::kFramesPerSecond;
        settings.path = platform::ToUtf8(record->path);
        std::string error;
        m_recording = scnlib::RecordingPipeline::Start(settings, error);
        if (!m_recording) {
            std::fprintf(stderr, "YOLBufRecorder: %s\n", error.c_str());
            return;
        }
        m_frame.resize(m_frameBytes);
        m_frameTimer.start(kFrameIntervalMs);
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
