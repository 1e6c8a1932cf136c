#pragma once
// What the main dialog and its title bar need of the lecture recorder: whether a
// recording runs or is paused, and stopping it. The title bar's recording time runs
// only while a recording runs and is not paused, the window cannot be dragged while a
// recording runs or is paused, and closing the program stops the recording first.
#include <functional>
#include <string>
#include <utility>
#include <vector>

class IRecorderControl {
public:
    virtual ~IRecorderControl() = default;

    // A recording runs (it may be paused).
    virtual bool IsRecording() const = 0;
    // The running recording is paused.
    virtual bool IsPaused() const = 0;
    // Stops a running or paused recording and keeps what was recorded; nothing
    // without a recording. True when the recording was filed: its file has a picture
    // that plays, whatever it lacks (LastStopLoss); false without a recording or when
    // its file holds no picture (nothing is filed then).
    virtual bool StopRecording() = 0;
    // The running recording failed part-way (a full disk) and records
    // nothing more; its stop will answer false.
    virtual bool Failed() const { return false; }
    // Stops as StopRecording does, beside the window: the window goes on answering
    // while the file is finished, and `done` gets what StopRecording would answer, on
    // the window's thread, once the stop has returned (the recorder bounds it).
    virtual void StopRecordingBeside(std::function<void(bool filed)> done) { done(StopRecording()); }
    // A stop runs beside the window.
    virtual bool Stopping() const { return false; }
    // What the last stop lost, for the person: where the sound stopped and for how
    // long, where the microphone gave none, what the disk could not take from where, a
    // file the stop could not finish, a recording that failed part-way. Empty when
    // nothing was lost.
    virtual std::wstring LastStopLoss() const { return {}; }
    // The stretches without sound of the last stop's recording: where each begins and
    // how long it is, in milliseconds of the recording.
    virtual std::vector<std::pair<int, int>> LastStopLostStretches() const { return {}; }
    // The same for the running recording, as found so far (one still going on is as
    // long as up to now).
    virtual std::vector<std::pair<int, int>> LostStretchesSoFar() const { return {}; }
};
