#pragma once
// What the main dialog and its title bar need of the lecture recorder: whether a
// recording runs or is paused, and stopping it. The title bar's recording time runs
// only while a recording runs and is not paused, the window cannot be dragged while a
// recording runs or is paused, and closing the program stops the recording first.
class IRecorderControl {
public:
    virtual ~IRecorderControl() = default;

    // A recording runs (it may be paused).
    virtual bool IsRecording() const = 0;
    // The running recording is paused.
    virtual bool IsPaused() const = 0;
    // Stops a running or paused recording and keeps what was recorded; nothing
    // without a recording. True when the recording's file was finished and filed;
    // false without a recording or when it failed (nothing is filed then).
    virtual bool StopRecording() = 0;
    // The running recording failed part-way (a full disk, a device gone) and records
    // nothing more; its stop will answer false.
    virtual bool Failed() const { return false; }
};
