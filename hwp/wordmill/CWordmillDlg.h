#pragma once
// The work of one Wordmill run: read the argument line, create the output folder,
// turn the document into page images and report them. The program has no window of
// its own: the reports go to the notify window over the copy-data channel.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/WindowHandle.h"

class CWordmillDlg {
public:
    // The starter's parameters, "<window>,<window>,<document>,<folder>,"; the first
    // field is not read (on a whole command line it holds the program's path too). False
    // for a line with fewer or more fields, a document that is no absolute path, or a
    // folder outside the boards' own data folders.
    bool ParseCommandLine(std::string_view commandLine);

    // Creates the output folder and its missing parents, at most 10 attempts.
    void CreateOutputFolder() const;

    // Converts the document (reporting each page) and returns 1 or 0. The PDF and the
    // pages take their bytes from the allowance of the conversions on their disks
    // (kits/docrender/ConversionAllowance.h) before they are written.
    int ConvertDocument();
    // The result to report for ConvertDocument's `result`: "1", "0", or the over-limit
    // result when the conversion's files reached that allowance.
    std::string ResultText(int result) const;

    // Sends one report block; after a report that could not be delivered the
    // listener is given up and nothing more is sent.
    void Report(int command, const std::string& text);

    HWND NotifyWindow() const { return m_notify; }
    const std::string& Source() const { return m_source; }
    const std::string& Folder() const { return m_folder; }

private:
    bool ConvertPdf(const std::string& pdf, const std::string& base);

    HWND m_notify;
    std::string m_source;
    std::string m_folder;
    bool m_listenerGone = false;
    std::uint64_t m_overLimitBytes = 0;  // the allowance the conversion reached; 0: none
    std::string m_ledgerTrouble;         // why the allowance's ledger could not be used; empty: none
    std::string m_refusal;               // why the document was refused before LibreOffice ran
};

// Creates `folder` and its missing parents as Wordmill does; returns the attempts made.
int CreateFolderLevels(const std::string& folder, int maxAttempts);
