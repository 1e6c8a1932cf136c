#pragma once
// What a box tells a person when a start or an update stops over the install: what
// stays as it is, and what the person can do about it.
#include <string>

#include "freshet/MoveJournal.h"
#include "platform/Locale.h"

// The language of what the log says (English).
constexpr LANGID kLogLanguage = 0x09;

// The lines for `recovery`, the outcome of `journal`'s FinishEarlier on the install
// folder `install`, that follow a box's first line and the journal's reason: empty when
// the install is whole or an update under way was waited for in vain (its box says
// what to do).
std::wstring InstallNotice(const CMoveJournal& journal, CMoveJournal::Recovery recovery, const std::wstring& install);
std::wstring InstallNotice(const CMoveJournal& journal, CMoveJournal::Recovery recovery, const std::wstring& install,
                           LANGID language);

// The lines of a second stage that could not write into the install folder `install`.
std::wstring WriteRefusedNotice(const std::wstring& install, LANGID language);
std::wstring WriteRefusedNotice(const std::wstring& install);
