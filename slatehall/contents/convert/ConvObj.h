#pragma once
// Documents to page images: the converter registry and the routines the converters
// share. Each converter handles a family of file types, chosen by extension; the
// conversion dialog (DlgDocConv.h) runs one on its worker thread and collects the page
// images, which all land in the board work folder.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Registry.h"
#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"

// Messages of the conversion dialog.
constexpr UINT WM_CONV_DONE = 0x0400 + 1;        // the converter's page list is ready
constexpr UINT WM_CONV_PRINTER = 0x0400 + 102;   // lParam 1 printer ready (or not needed), 0 failed
constexpr UINT WM_CONV_NOPAGES = 0x0400 + 205;   // wParam 0 cancel, other: end without pages

// Asks the conversion dialog to show a message box for its worker (widgets live on
// the UI thread only): wParam points to a WorkerMessage, the send returns after the
// box was answered.
constexpr UINT WM_CONV_SHOWBOX = 0x0400 + 1950;
// Posted by the worker when the outside program that reports pages has ended.
constexpr UINT WM_CONV_PROGRAM_ENDED = 0x0400 + 1951;

// The style of the conversion's message boxes: MB_TOPMOST | MB_ICONINFORMATION.
constexpr UINT kConverterBoxStyle = 0x40040;
// The page files of a conversion reached what one conversion may write ("%s": megabytes).
constexpr UINT kOutputLimitText = 1841;
// The argument of text 1841: the allowance in whole megabytes, at least 1.
std::wstring OutputLimitMegabytes(std::uint64_t limitBytes);
// The allowance's ledger cannot be used ("%s": the ledger or its folder and what is wrong).
constexpr UINT kLedgerTroubleText = 1842;

struct WorkerMessage {
    // A language text, looked up on the dialog's thread (in its language), with `text`
    // as the argument of its "%s" when there is one; without an id the box shows `text`.
    UINT textId = 0;
    std::wstring text;
    std::wstring caption;
    UINT style = 0;
};
// The conversion worker's sends to its dialog (and the dialog's parts): the dialog's
// thread is waited for in short slices, and the send gives up once the window is gone
// or the worker's stop check (set for its thread) says the dialog is stopping it. A
// dialog that waits for its worker to end never waits on one of its sends.
void SetWorkerStopCheck(std::function<bool()> check);
LRESULT SendFromWorker(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Shows the box through the conversion dialog `notify`; nothing when it is gone.
void ShowWorkerMessage(HWND notify, const std::wstring& text, const std::wstring& caption, UINT style);
void ShowWorkerMessage(HWND notify, UINT textId, UINT style);
void ShowWorkerMessage(HWND notify, UINT textId, const std::wstring& argument, UINT style);

// The title of the conversion dialog, and the window the virtual printer reports to.
constexpr const wchar_t* kConverterTitle = L"LumoraPlus Document Converter";

class CConvObj {
public:
    explicit CConvObj(std::vector<const wchar_t*> extensions);
    virtual ~CConvObj() = default;
    CConvObj(const CConvObj&) = delete;
    CConvObj& operator=(const CConvObj&) = delete;

    // Starts or performs the conversion: non-zero when it is under way or done, 0 when
    // it failed. Runs on the dialog's worker thread; reports to `notify` by messages.
    virtual int ConvertToImage(HWND notify, const std::wstring& source);

    const std::vector<const wchar_t*>& Extensions() const { return m_extensions; }
    const std::vector<std::wstring>& PageList() const { return m_pages; }

    // An outside program whose reports complete the conversion (the HWP converter
    // program): the dialog ends with text 1024 when it exits without a result. Taken
    // (and reset) by the worker after ConvertToImage.
    pid_t TakeReportingProgram() { return m_reportingProgram.exchange(-1); }

    // Asked by long steps (LibreOffice runs): true when the conversion was given up.
    // Set by the worker before ConvertToImage.
    void SetCancelCheck(std::function<bool()> check) { m_cancelled = std::move(check); }

    BOOL m_bUseAutomation = 0;   // 1: pages made by the converter itself; 0: printed
    BOOL m_bUsesPrinter = 1;     // 0: never uses the virtual printer
    BOOL m_bUseSourceFile = 0;   // image converter: the working copy itself is the page

protected:
    // A conversion that reached what it may write ends without pages, telling the user
    // why (text 1841 with the allowance in megabytes); 0 when it was given up instead.
    int RefuseOverLimit(HWND notify, std::uint64_t limitBytes);
    // A conversion whose allowance's ledger cannot be used ends without pages, telling the
    // user where and why (text 1842); 0 when it was given up instead.
    int RefuseNoAllowance(HWND notify, const std::wstring& trouble);
    // A document that is not given to LibreOffice ends without pages, telling the user
    // why in the converter's words ("this .doc holds a web page"); 0 when it was given
    // up instead.
    int RefuseWithWords(HWND notify, const std::wstring& words);
    // The end of a print: 1 when it printed; one past what the conversion may write is
    // refused as above; 0 otherwise.
    int EndOfPrint(HWND notify, bool printed);

    // What every conversion starts with: the notify window and the source kept, the
    // page list emptied. Returns the working copy (empty when it could not be made).
    std::wstring CommonStart(HWND notify, const std::wstring& source);

    std::vector<const wchar_t*> m_extensions;
    HWND m_notify;
    std::wstring m_source;
    std::vector<std::wstring> m_pages;
    std::atomic<pid_t> m_reportingProgram{-1};
    std::function<bool()> m_cancelled;
    // Set when a print of this conversion reached what it may write (the allowance), or
    // found the allowance's ledger unusable (where and why).
    std::uint64_t m_overLimitBytes = 0;
    std::wstring m_ledgerTrouble;
    // Set when a print of this conversion was refused before LibreOffice ran: why.
    std::wstring m_refusal;
};

// The registry in construction order (the order of the table in Converters.cpp).
const std::vector<CConvObj*>& ConverterRegistry();

// The first converter in registry order whose list holds the extension (no case).
CConvObj* FindConverter(std::wstring_view extension);
BOOL ConverterAcceptsExt(std::wstring_view extension, const CConvObj* converter);
// The path's extension is one of the image converter's (the first that takes "bmp").
BOOL IsImageFile(std::wstring_view path);

// The extension after the last dot of the file name, without the dot ("" without one).
std::wstring GetFileExt(std::wstring_view path);
// The folder part of a path, with its trailing separator ("" without one).
std::wstring GetFileFolder(std::wstring_view path);

// The board work folder (no trailing separator). The board sets it when its container
// is created; until then it is empty and every conversion fails at its working copy.
void SetBoardWorkFolder(const std::wstring& folder);
std::wstring BoardWorkFolder();

// The path itself when it lies in the board work folder; otherwise a copy there under
// its own file name (overwriting); "" when the copy fails.
std::wstring CopyToWorkFolder(const std::wstring& path);

// An outside program's place from its "App Paths" key (HKEY_LOCAL_MACHINE, default
// value): quotes removed, "%ProgramFiles%" replaced; TRUE when that file exists.
BOOL FindAppPath(const std::wstring& keyName, std::wstring& path);
// A string value of an open key, read as through a 128-character buffer: a longer
// value fails. The text is emptied on failure.
BOOL RegQueryStringValue(std::wstring& text, const platform::RegistryKey& key, const std::wstring& valueName);

// Starts a program with one parameter text (split at blanks outside double quotes),
// without a terminal; TRUE when it started. `pid` receives its process id when given;
// the caller then reaps it (ReapProgram), otherwise it is reaped in the background.
BOOL RunHidden(const std::wstring& program, const std::wstring& parameters, pid_t* pid = nullptr);
void ReapProgram(pid_t pid);

// The tick count as decimal text, as page file names carry it.
std::wstring TickText();
