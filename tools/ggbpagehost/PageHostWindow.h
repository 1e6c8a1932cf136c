#pragma once
// The window of ggbpagehost: the geometry page host under a row of buttons.
//   Get      the page's document, kept for Set (and written to the save file when set)
//   Set      a new page host, the wait dialog until its page is ready, then the kept
//            document loaded into it
//   Capture  the page without its top band into "GGB_<tick>.bmp" in the board files folder
// Each step prints one line ("get: N characters", "set: N characters", "capture: PATH",
// or the step's failure) and shows it beside the buttons.
#include <QLabel>
#include <QWidget>

#include <memory>
#include <string>

#include "planiform/GGBHtmlViewerDlg.h"

class PageHostWindow : public QWidget {
public:
    PageHostWindow(std::wstring pageAddress, std::wstring saveFile);
    ~PageHostWindow() override;

    // A new page host on the page, held until its page is ready (the wait dialog).
    bool OpenPage();
    bool Get();
    bool Set();
    bool Capture();
    // Applies an input-box command in the page ("A = (1, 2)", "Segment(A, B)", ...).
    bool Input(const std::wstring& command);

    // The document Set loads (what Get fetched, or a file's base64 text).
    void Keep(std::wstring text) { m_kept = std::move(text); }
    CGGBHtmlViewerDlg* PageHost() const { return m_host.get(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Report(const QString& line);
    void PlaceHost();

    const std::wstring m_pageAddress;
    const std::wstring m_saveFile;
    std::unique_ptr<CGGBHtmlViewerDlg> m_host;
    QWidget* m_buttons = nullptr;
    QLabel* m_status = nullptr;
    std::wstring m_kept;
};
