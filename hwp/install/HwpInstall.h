#pragma once
// Whether the HWP word processor is installed, and where: the one check of the writing
// board's document host (Sheetwell) and the board's HWP converter. Asked anew on every
// call; nothing is written anywhere.
//
// The places are tried in order, and the first that names an existing file answers:
//  1. the twelve places of the settings store that may name its program (the table in
//     HwpInstall.cpp); a value of 128 characters or more does not fit the reader's
//     buffer and names nothing;
//  2. LibreOffice with its HWP import filter: on this system the HWP document control
//     and the converter program are our LibreOffice ones, so LibreOffice's program
//     (LibreOfficeProgram) with the filter library beside it is the installed HWP.
#include <string>

namespace hwp {

// The program found, or false.
bool FindHwpInstall(std::wstring& program);
bool IsHwpInstalled();

// LibreOffice's program: VARSK_SOFFICE (a path, or a name looked up on the PATH), else
// soffice on the PATH; empty when it names no program that can be run.
std::wstring LibreOfficeProgram();

// The file name of LibreOffice's HWP import filter, beside its program.
inline constexpr const char* kHwpFilterLibrary = "libhwplo.so";

}  // namespace hwp
