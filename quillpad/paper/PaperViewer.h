#pragma once
// The view of the writing board's document host: a scrolling view of the manuscript
// paper window, which it makes when the first essay is opened.
#include <QScrollArea>

#include <string>

#include "platform/WinTypes.h"

#include "uikit/DFVView.h"

class CPaperBack;

class CPaperViewer : public CDFVView {
public:
    static constexpr int kPaperWidth = 1000;
    static constexpr int kPaperHeight = 20000;

    explicit CPaperViewer(QWidget* parent = nullptr);
    ~CPaperViewer() override;

    void OnInitialUpdate() override;
    // Makes the paper window on first use, opens the essay in it and scrolls to the top.
    BOOL OpenPaperFile(const std::wstring& path);
    // The open essay's path; empty without a paper window.
    std::wstring GetPaperPath() const;
    // Scrolls so that the caret's rectangle (screen coordinates) lies inside the view.
    void EnsureVisible(const QRect& caretOnScreen);

    CPaperBack* PaperBack() const { return m_paper; }
    QScrollArea& ScrollArea() { return m_scroll; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QScrollArea m_scroll;
    CPaperBack* m_paper = nullptr;  // owned by the scroll area
};
