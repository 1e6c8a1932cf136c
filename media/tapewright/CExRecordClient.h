#pragma once
// The client of one recorder program process (YOLBufRecorder): a hidden child window of
// the host that starts the recorder with "<window>,<type>,", hears its reports
// (WM_COPYDATA tagged 320000001), sends it start, pause, resume and stop, and hands it
// frames through the shared section of its type.
#include <QWidget>

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>

#include "kits/scnlib/RecordingPipeline.h"
#include "media/tapewright/ExRecordProtocol.h"
#include "platform/SharedSection.h"
#include "platform/WinBitmap.h"
#include "platform/ui/Window.h"

// How long the client waits on the recorder program: for its answer to one command
// (start, pause, resume), for its answer to a stop (also the stop when the client goes),
// and for its process to end once asked before it is killed. A recorder that is stopped
// or hangs thus answers within these like one that is gone. A stop finishes the file:
// on a disk that does not take what is written the recorder gives up on that after its
// own bound (15 s), and the client waits that long and a little more, so that it hears
// the stop's answer and loss report rather than taking a slow disk for a gone recorder.
// Process-wide; tests shorten them.
struct RecorderWaits {
    std::chrono::milliseconds command{5000};
    std::chrono::milliseconds exit{5000};
    std::chrono::milliseconds stop{scnlib::RecordingPipeline::kStopWait + std::chrono::seconds(5)};
};
SUITE_EXPORT RecorderWaits GetRecorderWaits();
// RecorderWaits{} restores the values the suite runs with.
SUITE_EXPORT void SetRecorderWaits(const RecorderWaits& waits);

class CMngrProcess {
public:
    ~CMngrProcess() { Terminate(); }
    // Starts `program` with the one argument `commandLine`, detached from the host's
    // session; false when it cannot be started.
    bool Start(const std::string& program, const std::string& commandLine);
    // Asks the process to end (SIGTERM, and SIGCONT so that a stopped one can), kills
    // it when it has not ended within RecorderWaits::exit, and forgets it.
    void Terminate();
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = 0;
};

class SUITE_EXPORT CExRecordClient : public QWidget, public platform::MessageWindow {
public:
    // Null when there is no parent to hold the window.
    static CExRecordClient* Create(QWidget* parent, int type);
    ~CExRecordClient() override;

    // 1 when the recorder confirmed that it records into `outPath`; 0 while it has not
    // reported its window, for a path of 260 characters or more, and when it did not
    // confirm (its process gone or silent past RecorderWaits::command, or the recording
    // could not start).
    int StartRecord(const BITMAPINFO& format, const std::wstring& outPath);
    // Stop, pause or resume: 1 when the recorder confirmed it (for a stop: the file is
    // finished whole, nothing dropped); 0 before its first report, when its process is
    // gone or has not answered within RecorderWaits::command (a stop: ::stop), when it
    // had no recording to act on, and for a stop that lost part of the recording: then
    // LastLoss() says what.
    int SendSimple(int command);
    // What the recorder reported of the last stop sent (the picture dropped and where,
    // an unfinished file); nullopt before a stop and when the last stop brought no
    // report (no recording ran, or the recorder is gone or did not answer).
    const std::optional<exrecord::LossReport>& LastLoss() const { return m_loss; }
    // Copies one frame to the start of the section under the frame lock; nothing before
    // a status of 0 or more, without a section, or for a frame longer than the section.
    void PutFrame(const char* frame, int size);

    int RecorderStatus() const { return m_status; }
    HWND RecorderWindow() const { return m_recorder; }
    // The recorder program's process; 0 when none was started.
    pid_t RecorderProcess() const { return m_process.Pid(); }
    const std::string& SectionName() const { return m_sectionName; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CExRecordClient(QWidget* parent, int type);
    void StartBufRecorderProcess();
    void OpenSharedFrameMemory();
    // True when the recorder handled the block and answered nonzero.
    bool Send(const std::vector<BYTE>& block, std::chrono::milliseconds wait);

    const int m_type;
    CMngrProcess m_process;
    HWND m_recorder;
    int m_status = -1;
    std::string m_sectionName;
    platform::SharedSection m_section;
    std::optional<exrecord::LossReport> m_loss;
};
