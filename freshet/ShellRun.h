#pragma once
// Starting programs through the suite's launcher (platform/ProgramLaunch.h). Only a
// file that is executable can be started; downloaded files are made executable only
// when they come from an allowed host (UpdateSettings).
#include <functional>
#include <string>
#include <vector>

#include "freshet/ArchiveSeal.h"
#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"

// Called about every 20 ms while ExecuteSync waits for a program, so that the calling
// UI thread keeps handling its events (the dialogs install one that processes Qt's
// queued events). Without one the wait only sleeps.
void SetShellWaitPump(std::function<void()> pump);

// Starts `file` with `parameters` and waits for it to end. True only when it started
// and ended with exit code 0. Logs "ExecuteSync: start setup" and "ExecuteSync:%d".
bool ExecuteSync(HWND owner, const wchar_t* file, const wchar_t* parameters);

// Starts the downloaded program `file` and waits for it to end, only when it is the very
// file the download received (`received`: its size and SHA-256): it is opened once, not
// through a link and without waiting, checked through that descriptor, and that descriptor
// is what runs, whatever is renamed into its place meanwhile. True when it ran and ended
// with exit code 0. `refused`, when it was not run for not being that file (or not a
// regular file), says why (logged too); empty otherwise.
bool ExecuteDownloaded(const wchar_t* file, const ArchiveSeal& received, std::string& refused);

// Starts `file` with `parameters` without waiting. True when it started.
bool RunProgram(const wchar_t* file, const wchar_t* parameters);

// Starts the program `name` of the open folder `folder` (the file itself, never a link
// there) with `parameters`, without waiting; its working directory is that folder. The
// folder is the one that was opened, whatever its path names now. `shownFile` is the
// program's first argument, as a start by path gives it. Returns once the program runs
// (or has failed to): true when it was started. `error` gets why not.
bool RunProgramInFolder(int folder, const std::string& name, const wchar_t* shownFile, const wchar_t* parameters,
                        std::string& error);

namespace freshet {

// Waits for the process, calling the wait pump meanwhile (with `pump`: a thread of no
// window waits without it). The exit code, or -1 when
// it did not end normally. With `output` (the reading end of the program's standard
// output, not to wait on) what the program writes there is read meanwhile, so that it
// never waits on a full pipe, and its last `kOutputKept` bytes go into `written`.
constexpr std::size_t kOutputKept = 16 * 1024;
int WaitForProgram(int pid, bool pump = true, int output = -1, std::string* written = nullptr);

}  // namespace freshet
