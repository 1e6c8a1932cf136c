#pragma once
// The conversion dialog: a small modal popup with a marquee bar that runs one
// converter on a worker thread and collects the page images from whichever channel
// completes the conversion (the converter's own list, the virtual printer's report,
// the HWP converter program's packets). After DoModal returned IDOK the page list holds
// the pages, all in the board work folder, unless the no-pages flag is set.
#include <QProgressBar>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "uikit/CommonPopup.h"
#include "uikit/GdipButtonStyle.h"
#include "uikit/StaticColorEx.h"

class CConvObj;
class CDocPrinter;
struct ConversionWorker;

class CDlgDocConv : public CCommonPopup {
public:
    static constexpr UINT kTemplateId = 1051;
    static constexpr int kProgressId = 1046;
    static constexpr int kCancelCommand = 4131;
    // The most pages a printed document gives.
    static constexpr int kMostPrintedPages = 512;

    CDlgDocConv(CConvObj* converter, const std::wstring& source, QWidget* parent = nullptr);
    ~CDlgDocConv() override;

    const std::vector<std::wstring>& GetPageList() const { return m_pages; }
    BOOL HasNoPages() const { return m_noPages; }
    int GetState() const;
    QString GetMessageText() const { return m_message.GetWindowText(); }

    // Moves the page images that the printer's report INI lists into the page list; the
    // pages it names as left out, and those past kMostPrintedPages, are kept for text 1840.
    BOOL CollectPrinterOutput(const std::wstring& reportPath);

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Esc and the window's close do what Cancel does.
    void OnCancel() override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    static void ThreadFileConverter(std::shared_ptr<ConversionWorker> worker);
    void OnConverterMessage(const void* data, std::size_t size);
    void OnPrinterReport(const void* data, std::size_t size);
    void Fail(UINT textId, const std::wstring& caption);
    void RefuseOverLimit(std::uint64_t limitBytes);
    // The converter program could not use the allowance's ledger: where and why (text 1842).
    void RefuseNoAllowance(const std::wstring& trouble);
    // The converter program refused the document before LibreOffice ran: its words.
    void RefuseWithWords(const std::wstring& words);
    void EndOnce(int result);
    void StopWorker();

    std::vector<std::wstring> m_pages;
    BOOL m_noPages = FALSE;
    CDocPrinter* m_printer = nullptr;
    CConvObj* m_converter;
    std::wstring m_source;
    std::wstring m_title = L"LumoraPlus Document Converter";
    std::shared_ptr<ConversionWorker> m_worker;
    bool m_ended = false;
    bool m_hwpResult = false;
    bool m_reportTaken = false;
    std::wstring m_leftOut;  // the printed pages left out, as text 1840 names them
    CGdipButtonStyle m_cancel;        // the title's close button
    CGdipButtonStyle m_cancelButton;  // "Cancel" beside the bar
    CStaticColorEx m_message;
    QProgressBar* m_progress = nullptr;
};

// The project filter: outside project 2000 every extension is allowed; in it a member
// (user type not 0) may open only "pdf" with sub id 2001 or 2002 and anything but
// "sym" otherwise, and the owner only "pdf" and "sym" with sub id 2001 or 2002.
struct ProjectFilter {
    int projectId = 0;
    int userType = 0;
    int subId = 0;
};
BOOL ProjectAllowsExtension(const ProjectFilter& filter, std::wstring_view extension);

// One document through the conversion dialog, as the board's open-file funnel runs it:
// the first converter that takes the extension, when the project filter allows it, with
// its use-source-file flag cleared. Returns 0 after text 1003 (caption 1005) when no
// converter or the filter refuses; 1 otherwise, with the dialog's result and pages in
// `out` (the caller adds the pages when the result is IDOK, the list is not empty and
// the no-pages flag is not set).
struct DocConversion {
    int result = 0;
    std::vector<std::wstring> pages;
    BOOL noPages = FALSE;
};
int RunDocConversion(const std::wstring& path, const ProjectFilter& filter, DocConversion& out);
