#pragma once
// Recordings kept for their hand-in at the next start. A program asked to end by a
// signal (a logout, a service stop) may have nobody in front of it: it finishes the
// recording and keeps it here instead of asking whether to hand it in. The next start
// of the same user in the same task offers each kept recording once, as a stop would
// have, and keeps it listed until its question is answered; one whose file is gone is
// dropped unasked. The list lies in "<local application data>/Inkvale/handins.ini", one section
// per recording (its path written as platform::ProfileKeyOf writes a key).
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"

struct CClientConfig;

struct KeptHandIn {
    std::wstring file;    // the finished recording
    std::wstring userId;  // whose it is
    std::wstring task;    // HandInTaskOf the run that recorded it
    std::wstring title;   // the unit title of a site lecture; empty otherwise
    // The stretches of the recording without sound (where each begins and how long it
    // is, in milliseconds), as far as they were known when the entry was last kept:
    // kept while the recording runs, as each is found, so that a program killed during
    // the recording leaves them for the next start to tell. Only words shown come of
    // them: they are read as a person may have edited them, and at most
    // kMostLostStretchesRead are read.
    std::vector<std::pair<int, int>> soundLost{};
    // The recording's stop finished it; false for one kept from its start, whose file
    // ends where the program ended when no stop came.
    bool stopped = false;
};
inline constexpr std::size_t kMostLostStretchesRead = 1000;

// What a stopped recording is handed in to in this run: "assignment", or the task with
// what tells it apart ("question <n>", "site-question <site> <n>", "site-lecture <site>
// <academy> <category>"); empty when nothing follows a recording (an exam, a run
// without a login account).
std::wstring HandInTaskOf(const CClientConfig& config);

// The entry of a recording made in this run: this run's user and task (HandInTaskOf).
KeptHandIn HandInOf(const CClientConfig& config, const std::wstring& file, const std::wstring& title);

// Keeps the recording (replacing a kept entry of the same file); FALSE when the list
// could not be written.
BOOL KeepHandIn(const KeptHandIn& handIn);
// The kept recordings of this run's user and task, oldest first.
std::vector<KeptHandIn> KeptHandInsFor(const CClientConfig& config);
// Drops the entry of the file.
void ForgetHandIn(const std::wstring& file);
// Whether a kept recording holds no picture that plays (read from the file): a program
// killed right after a recording started leaves an empty file, or a header without a
// frame. Such a recording is not offered: there is nothing to hand in. One that cannot
// be read in time counts as holding a picture (it is offered as before).
bool KeptRecordingIsEmpty(const std::wstring& file);
