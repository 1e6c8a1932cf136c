#pragma once
// The first stage's side of an update: the switch line of the second stage, starting
// it and waiting for it, and the verification of the installed file lists afterwards.
#include <string>

#include "freshet/ArchiveSeal.h"
#include "freshet/UpdateSettings.h"
#include "platform/WinTypes.h"

// "/CopyFile /DNP "<download path>" /MML "master_<PTP>" /PML "<PID>"  /SEP "<install folder>" ",
// then, when `seal` is known (what the first stage read of the archive it unpacked),
// "/ASZ <size> /ASH <sha256> /AXR <1|0>" for the journal to record. False when a value
// holds a double quote or a control character: it would change the switches of a
// program that writes into the install folder.
bool BuildSecondStageLine(const std::wstring& downloadPath, WORD productType, const std::wstring& productId,
                          const std::wstring& installFolder, std::wstring& line, const ArchiveSeal& seal = {});
// The line of the second stage that finishes a damaged install forward from the archive
// its journal records: "/CopyFile /FWD /DNP ... /SEP ...". The second stage itself checks,
// under the install's lock, that the archive is the recorded one, and unpacks it there.
bool BuildForwardLine(const std::wstring& downloadPath, WORD productType, const std::wstring& productId,
                      const std::wstring& installFolder, std::wstring& line);

// startPatch: logs "<className>::startPatch() param.c_str()=%s", starts `program`
// (the running program's own file) with `line` through the settings' elevation program
// when one is named, and waits for it while the wait pump runs (ShellRun.h). False,
// with the log line "<className>::RunEx failed", when it cannot be started; the caller
// then shows failure code " (6)". `exitCode`, when given, gets the second stage's exit
// code (-1 when it did not end normally).
// With `pump` false the wait calls no wait pump: for a wait on a thread of no window.
// `why`, when given, gets the reason the second stage gave for not installing the update
// (SecondStageSays; empty when it gave none).
bool startPatch(const wchar_t* className, const std::wstring& program, const std::wstring& line,
                const UpdateSettings& settings, int* exitCode = nullptr, bool pump = true, std::string* why = nullptr);

// The second stage hands the first the reason it did not install the update as one line
// of its standard output that begins with this mark (its log goes to standard error);
// the first stage reads the last such line.
constexpr const char* kSecondStageWhyMark = "freshet second stage did not install the update: ";
// Writes that line for `why` (its line breaks become "; ") to standard output.
void SecondStageSays(const std::string& why);

// The second stage's exit code: 0 the update is installed; 1 it is not;
// kSecondStageCannotWrite it is not, as this user may not write into the install folder;
// finishing forward: kSecondStageArchiveRefused the archive is not the one the journal
// records (replaced, cut short, changed or another version), or the journal records none
// whole; kSecondStageArchiveDamaged it does not unpack whole.
constexpr int kSecondStageCannotWrite = 2;
constexpr int kSecondStageArchiveRefused = 3;
constexpr int kSecondStageArchiveDamaged = 4;

// The path of the running program.
std::wstring OwnProgramPath();

// The "ver" texts of the master list and the product list.
struct ListVersions {
    std::wstring master;
    std::wstring product;
};

// getXMLVersion: the versions of master_<PTP>.xml and <PID>.xml in `folder`.
ListVersions getXMLVersion(const std::wstring& folder, WORD productType, const std::wstring& productId);

// checkCompleteVersion: reads the installed lists in `configFolder` and compares them
// with the update's versions (byte for byte). An empty update version fails as a
// difference does: the unpacking refuses such lists, so it is never taken as a match.
// On a difference sets `failureCode` to " (7-1)" (master) or " (7-2)" (product) and
// returns false.
bool checkCompleteVersion(const ListVersions& update, const std::wstring& configFolder, WORD productType,
                          const std::wstring& productId, std::wstring& failureCode);
