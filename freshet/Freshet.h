#pragma once
// Freshet, the updater program: installs and updates the product from a web page and
// starts it. Its entry and launch requests:
//
//   Freshet "lumoraplus:...?<payload>"   a launch URI (handler of the URI scheme)
//   Freshet <file>.varsk                 a launch file holding one launch URI
//   Freshet /Loader                      a shortcut of an installation (configuration file)
//   Freshet /CopyFile ...                the second stage of an update
//   Freshet /Proxy                       the proxy settings
//   Freshet --loader-service             the loader service on the session bus (any other
//                                        text does the same; the bus starts it so)
//
// Settings beside the program in "freshet.ini": section "Timing" (Timing.h) and
// section "Programs": `Elevation` (a program such as pkexec through which the updater
// restarts itself with more rights; none: it runs with its own) and `ProxySettings`
// (a program that shows the proxy settings). The hosts a launch request may name are
// those of the installed configuration file and of "freshet_hosts.txt" beside the
// program (one host a line, '#' starts a comment).
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "freshet/MoveJournal.h"
#include "freshet/Param.h"
#include "platform/WinTypes.h"

class QWidget;
class ForwardRun;

// The updater's own version (its "FileVersion").
inline constexpr const wchar_t* kFreshetVersion = L"1.0.2.9";
// Single-instance locks: the product's own, and the one the main program takes at start.
inline constexpr const char* kProductMutexName = "_Quorvel_LumoraPlus_No_1";
inline constexpr const char* kMainProgramMutexName = "_velquor_zepha_no_1";
inline constexpr const wchar_t* kLaunchScheme = L"lumoraplus:";
inline constexpr const wchar_t* kHostListFile = L"freshet_hosts.txt";

// The launch text and whether it carries the URI scheme (case-sensitive).
class CUriParser {
public:
    explicit CUriParser(std::wstring text);
    virtual ~CUriParser() = default;
    const std::wstring& GetText() const { return m_text; }
    bool HasScheme() const { return m_bScheme; }

private:
    std::wstring m_text;
    bool m_bScheme;
};

// The program entry: dispatch on the command-line text. The process exit code.
int FreshetMain(const std::wstring& commandLine, int showState);

// The launch URI in a launch file, wrapped in double quotes; empty when the file does
// not open for reading and writing.
std::wstring ReadLaunchFile(const std::wstring& path);

// Payload decoding into `param`.
void DecodeLaunchUri(const CUriParser& parser, CParam& param);
void ParseLaunchParams(CParam& param, const std::wstring& text);
void ParseLaunchParam(CParam& param, const std::wstring& pair, bool& decoding, std::wstring& option);

// True when the request must be refused (`launchFile` empty for a URI start).
bool CheckAuthTime(const std::wstring& launchFile, const CParam& param);

// The hosts a launch request may name: the installed configuration file's upgrade and
// lookup hosts plus the shipped list beside the program.
std::vector<std::wstring> AllowedLaunchHosts();
// True when every upgrade and lookup host of `param` is allowed; each refused host
// gets a log line.
bool CheckLaunchHosts(const CParam& param);
// The product's switches that name a server it connects to (its address and host
// switches), matched on their first five characters without case.
inline constexpr const wchar_t* kProductHostSwitches[] = {L"/SIP:", L"/XSI:", L"/SSI:"};
// True when the request's values may go into the product's switch line: no value holds
// a double quote or a control character (it could end its switch and start another),
// and every switch of the option text that names a server the product connects to
// names an allowed host (the product takes the last one). Each refusal gets a log line.
bool CheckLaunchValues(const CParam& param);

// Before anything of the install folder is started, every start goes through one gate: an
// update cut short there is finished (CMoveJournal::Recover), one under way is waited for
// (UpdateWaitMs). Nothing runs over an install that is not whole afterwards; a damaged
// install (an update cut short whose old files cannot all come back, or one of the
// journal's earlier format) is finished by the update, which goes forward over it.
enum class InstallGate {
    Go,      // the install is whole (or there is none): the start goes on
    Update,  // the install is damaged: the update runs and finishes it
    Stop,    // nothing runs; the person was told why
};
// What a start that finds the install damaged does.
enum class DamagedInstall {
    GoForward,  // an update run: it goes forward over it (the box says so)
    Ask,        // a product start or a setup: asks whether to update now (Yes: Update)
    Refuse,     // the product start at the end of a run: refused, the box says why
};
struct InstallCheck {
    InstallGate gate = InstallGate::Go;
    // With Go: the install folder's update lock, held until the product has started so
    // that no update begins in between. Dropped before anything that updates.
    std::unique_ptr<CMoveJournal> lock;
};
// Shows a message box with the run's caption; the button's ID* answer.
using AskBox = std::function<int(const std::wstring& text, UINT style)>;
// The gate for the install folder of `param`; the boxes through `ask`. It never waits
// on its caller's thread (a window's or the bus's): the lock is taken without waiting,
// and an update that holds it at that moment (one may take it at any time) answers
// none when `waitMore` (busy: the caller tries again later; CGateWait), Stop with the
// person told otherwise.
//
// Over a damaged install whose journal records the archive of the update that was cut
// short, still in the download folder, the install is finished forward from it
// (FinishForward.h) beside the caller: with `forward` the run starts there and the gate
// answers none (busy) until it has ended, when the next try answers for the install as
// it stands then (the box saying why the run did not finish it); without `forward` the
// gate answers none when `waitMore` (the caller waits with CGateWait, which runs it).
std::optional<InstallCheck> GateInstall(const CParam& param, DamagedInstall damaged, const AskBox& ask, bool waitMore,
                                        std::unique_ptr<ForwardRun>* forward = nullptr);
// The gate tried once, without waiting for an update under way: none while one holds the
// install and `waitMore` (the caller tries again later, its thread free meanwhile;
// CGateWait); with one under way otherwise: Stop, the person told. Once none is under
// way, GateInstall, which answers the same for an update that takes the lock just then.
std::optional<InstallCheck> TryGateInstall(const CParam& param, DamagedInstall damaged, const AskBox& ask,
                                           bool waitMore, std::unique_ptr<ForwardRun>* forward = nullptr);
// A wait for the gate beside a window or a bus: tried again and again by its owner (a
// timer of its thread), each try without waiting, until the install is free or the
// bound (UpdateWaitMs from the wait's start) has passed. Like a waiting lock, it waits
// for the update of the folder it found busy, then takes the gate of the folder the
// install path names by then (logged when that is another). The first try that finds
// an update under way logs that the start waits.
class CGateWait {
public:
    static constexpr int kPollMs = 50;
    CGateWait();
    ~CGateWait();
    CGateWait(const CGateWait&) = delete;
    CGateWait& operator=(const CGateWait&) = delete;
    std::optional<InstallCheck> Try(const CParam& param, DamagedInstall damaged, const AskBox& ask);

private:
    std::chrono::steady_clock::time_point m_ends;
    bool m_told = false;
    // The folder found busy, open: tried (its lock taken and dropped at once) until its
    // update has ended.
    int m_watch = -1;
    // The install finished forward beside the wait; it is waited for whatever the bound,
    // as it is this start's own work.
    std::unique_ptr<ForwardRun> m_forward;
};

// Checks and runs one launch request. The process exit code: 1 when an update or setup
// run was refused for want of a download folder of this account's alone
// (CParam::UpgradePathProblem; a box says why), else 0.
int RunLaunchUri(const std::wstring& launchText, const std::wstring& launchFile);
// The "/Loader" run; its exit code as RunLaunchUri's.
int RunLoader();
// Starts the program again through the configured elevation program with
// `parameters`, without waiting. False when none is configured or it cannot start.
bool RestartElevated(QWidget* owner, const std::wstring& parameters);
// True when the process runs with the rights of the system's administrator.
bool IsElevated();
// Why a run met no classroom server, for a message that names the lookup server of
// `param` ("host:port"): it did not answer, or it gave none for the school's code.
std::string LookupUnanswered(const CParam& param);
std::string LookupFoundNone(const CParam& param);
// The update servers of `param`, for a message: "host:port", separated by commas.
std::string UpgradeServers(const CParam& param);
// The start-only road: lookup, then the product with its switch line, started from the
// install folder that `lock` (the gate's) holds locked. False when nothing started:
// `why` says why (the lookup server that did not answer, or as StartLockedProduct).
bool RunProduct(QWidget* owner, CParam& param, const CMoveJournal* lock, std::string& why);
// Starts the product of `param` with its switch line from the install folder `lock`
// holds locked (the program file there, never a link, with that folder as its working
// directory), whatever the install path names by now; returns once it runs. Logs
// "<who> lpFilePath=%s lpParam=%s". False when it did not start: `why` says why (the
// program file and what is wrong with it).
bool StartLockedProduct(const CMoveJournal* lock, const CParam& param, const wchar_t* who, std::string& why);
// A start that could not start the product says so: box 215 with `why` through `ask`,
// and the log line "<who> : the product does not start: <why>".
void TellNotStarted(const AskBox& ask, const wchar_t* who, const std::string& why);

// The program named under section "Programs" of "freshet.ini" (empty when none).
std::wstring FreshetProgramSetting(const wchar_t* key);
// Opens a web page in the user's browser.
bool OpenWebPage(const std::wstring& url);
