#pragma once
// The edit in which the board's text tool takes typed text: at most 128 characters on
// a light blue background, all in one character format (face, size, colour, bold,
// italic, underline) that the formatting bar sets; pasted text takes that format
// too. Esc asks the owner to fit and finish the text; taking the focus switches the
// input method through Typeshift. The font description that goes with the format is
// kept for the owner.
#include <functional>
#include <string>

#include "platform/WinGdi.h"
#include "uikit/RichEditCtrlEx.h"

class CEditTextEx : public CRichEditCtrlEx {
public:
    static constexpr int kMaxCharacters = 128;

    // `fitOwner` is the owner's fitting routine, run on Esc.
    explicit CEditTextEx(QWidget* owner, std::function<void()> fitOwner = {});

    void SetTextFormat(const std::wstring& face, int pointSize, COLORREF colour, BOOL bold, BOOL italic,
                       BOOL underline);
    void SetFontFace(const std::wstring& face);

    QWidget* GetOwner() const { return m_owner; }
    const LOGFONTW& GetLogFont() const { return m_logFont; }
    const std::wstring& GetFace() const { return m_face; }
    int GetPointSize() const { return m_pointSize; }
    COLORREF GetTextColour() const { return m_textColour; }
    BOOL IsBold() const { return m_bold; }
    BOOL IsItalic() const { return m_italic; }
    BOOL IsUnderline() const { return m_underline; }

protected:
    void OnCreate() override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void ApplyCharFormat();

    int m_pointSize = 10;
    QWidget* m_owner;
    std::function<void()> m_fitOwner;
    BOOL m_bold = FALSE;
    BOOL m_italic = FALSE;
    BOOL m_underline = FALSE;
    std::wstring m_face;
    LOGFONTW m_logFont{};
    COLORREF m_backgroundColour = RGB(233, 248, 254);
    COLORREF m_textColour = 0;
};
