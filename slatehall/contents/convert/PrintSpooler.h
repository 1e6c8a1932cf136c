#pragma once
// Printing documents to page images, as the converters that "print" need it.
//
// No system printer is used here: a small spooler of our own keeps the list of
// printers and the default printer in its own file (<local application data>/
// print-spooler.ini: section "Printers" with one key per printer, section "Default"
// key "Printer"), and the only printer that can print is our stand-in of the virtual
// image printer. Installing it, making it the default and giving the old default back
// change that file only: no driver is installed and no system setting is touched.
//
// The stand-in virtual printer prints a document the way the real one is used: it
// reads its output settings from the settings store (key "SOFTWARE\ActMask Virtual
// Printer": "OutputFolder", "OutputFormat", "JPEGQuality", "TagWndTitle"), writes one
// JPEG per page into a folder of the job's own (0700) in the output folder (a shared
// sticky folder; the person's own data folder where that cannot be used), writes a
// report INI beside them (section "Output": "FileCount" and "File0", "File1", ...;
// "LeftOut" names the pages that could not be drawn, as PageNumbersText writes them)
// and sends the report's path by WM_COPYDATA to the window whose title is
// "TagWndTitle" (see RegisterPrinterTarget). The job's folder goes once the report was
// taken; one a killed job left goes at the next print of the same account.
// The pages come from LibreOffice (documents to PDF) and the kit's renderer program
// (PDF pages, bounded as every PDF is: PdfPages.h).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"

namespace printstandin {

constexpr const wchar_t* kVirtualPrinter = L"ActMask Virtual Printer";
constexpr const wchar_t* kPrinterSettingsKey = L"SOFTWARE\\ActMask Virtual Printer";

std::wstring SpoolerFile();
// The spooler: whether a printer of that name exists; the default printer ("" none).
bool PrinterExists(const std::wstring& name);
bool AddPrinter(const std::wstring& name);
bool RemovePrinter(const std::wstring& name);
std::wstring GetDefaultPrinter();
// Fails for a printer that does not exist.
bool SetDefaultPrinter(const std::wstring& name);

// The window that receives the virtual printer's reports, by title (the real printer
// finds its window by title; windows of this process register theirs).
void RegisterPrinterTarget(const std::wstring& title, HWND window);
void UnregisterPrinterTarget(HWND window);

struct PrintOptions {
    bool firstSheetOnly = false;          // spreadsheets: only the first worksheet
    std::function<bool()> cancelled;      // asked while LibreOffice runs
    // Told (with the allowance in bytes) when LibreOffice's PDF and the pages together
    // reached what the conversions at once may write (ConversionShare); the print fails.
    std::function<void(std::uint64_t)> overLimit;
    // Told (with where and why) when the allowance's ledger cannot be used; the print fails.
    std::function<void(const std::wstring&)> noAllowance;
    // Told, in words for the person, why the document is not converted when that is
    // known before LibreOffice runs (docrender::OfficeOptions::refused); the print fails.
    std::function<void(const std::wstring&)> refused;
};

// Prints the document on the default printer. True when the virtual printer printed it
// and its report was delivered; false when the default printer is not the virtual
// printer (nothing can print here), the document cannot be read, LibreOffice failed
// or timed out, or no window took the report. The report waits for a busy window as
// long as the window lives and the print is not cancelled: it is the conversion's
// result, so a window that is merely slow never loses it.
bool PrintDocument(const std::wstring& document, const PrintOptions& options = {});

// Prints on `printer`: it is the default printer while the document prints, and the
// default printer from before is given back afterwards (none stays none).
bool PrintDocumentOn(const std::wstring& printer, const std::wstring& document, const PrintOptions& options = {});

}  // namespace printstandin
