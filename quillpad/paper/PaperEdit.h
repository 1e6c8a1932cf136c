#pragma once
// The text layer of the manuscript paper: a transparent rich edit over the grid,
// laid out at the paper's fixed width in the paper font, one text line per grid row.
// Every change of its text (typing, pasting, dropping, undoing) marks the essay
// modified; loading and clearing do not.
#include <QFont>
#include <QStringList>

#include <functional>
#include <string>

#include "quillpad/paper/PaperGeometry.h"
#include "uikit/RichEditCtrlEx.h"

class CPaperEdit : public CRichEditCtrlEx {
public:
    static constexpr UINT kControlId = 4096;

    // `onKeyUp` gets the caret's rectangle on the screen after each key release.
    explicit CPaperEdit(std::function<void(const QRect& caretOnScreen)> onKeyUp = {});

    // Lays the text out for `paper` in `font`: one character per cell, one line per row.
    void SetPaper(const PaperGeometry& paper, const QFont& font);
    // How far the layer lies below the grid's top so that each line's characters stand
    // in the middle of their row's cells (negative: above it).
    int OffsetFromGrid() const { return m_offsetFromGrid; }

    // What reading an essay came to.
    enum class EssayLoad { Loaded, Unreadable, TooLong, TooManyMarks };
    // Reads an RTF essay: Unreadable when the file cannot be read or is no readable
    // RTF, TooLong when its text takes more rows than the paper holds (MaxPages),
    // TooManyMarks when a character carries more combining marks than a cell holds
    // (kMaxMarksPerCharacter); the text is then left as it was.
    EssayLoad LoadEssay(const std::wstring& path);
    // LoadEssay, TRUE when it loaded.
    BOOL LoadRtf(const std::wstring& path);
    // The pages the paper holds: the text layout positions its lines in 26.6 fixed
    // point and takes a document taller than INT_MAX / 256 pixels for one without end,
    // whose layout never finishes. 0 before SetPaper.
    int MaxPages() const;
    // Whether `text` fits on the paper after `rowsTaken` rows. Linear in its length.
    bool FitsOnPaper(const QString& text, qsizetype rowsTaken = 0) const;
    // The box's text for an essay or a paste the paper cannot hold.
    std::wstring TooLongText() const;
    // The combining marks a cell holds on one character (the longest run of them that
    // Unicode's stream-safe text has): a longer run is laid out as one cluster whose cost
    // grows faster than its length.
    static constexpr int kMaxMarksPerCharacter = 30;
    static bool MarksWithinBound(const QString& text);
    // The box's text for an essay or a paste with a character of more marks.
    static std::wstring TooManyMarksText();
    // Writes the text as RTF through a temporary file that replaces `path` only once it
    // is complete. FALSE when it cannot be written.
    BOOL SaveRtf(const std::wstring& path) const;

    void ClearText();
    BOOL IsModified() const { return m_modified; }
    void SetModified(BOOL modified) { m_modified = modified; }

    // The text's lines as laid out on the paper (EM_GETLINECOUNT, EM_GETLINE): an
    // empty text has one line.
    int GetLineCount() const;
    QString GetLine(int index) const;
    QStringList GetLines() const;

protected:
    void OnCreate() override;
    void focusInEvent(QFocusEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // A paste or drop, a typed key or a committed input whose text the paper cannot
    // hold is refused with a box.
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void SetTextQuietly(const QString& text);
    // False (after the box) when `text`, added to the essay, would take it past the paper.
    bool AddingFits(const QString& text);
    void ApplyRowHeight();

    std::function<void(const QRect&)> m_onKeyUp;
    QFont m_paperFont;
    int m_width = 0;
    int m_cellWidth = 0;
    int m_cells = 0;
    int m_offsetFromGrid = 0;
    class CellSpacing;
    CellSpacing* m_cellSpacing = nullptr;  // owned by the document
    int m_rowPitch = 0;
    int m_rowsPerPage = 0;
    bool m_quiet = false;
    BOOL m_modified = FALSE;
};
