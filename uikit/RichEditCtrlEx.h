#pragma once
// The kit's rich edit: a text edit created like the suite's other controls, with the
// edit requests its users make (text limit, background colour, formatting rectangle).
// ES_MULTILINE gives several lines (wrapped at the width unless ES_AUTOHSCROLL),
// WS_VSCROLL and WS_HSCROLL their scroll bars, ES_READONLY a read-only edit.
#include <QTextEdit>

#include "platform/Rect.h"
#include "uikit/WinUser.h"

class CRichEditCtrlEx : public QTextEdit {
public:
    CRichEditCtrlEx();

    virtual BOOL Create(DWORD style, const RECT& rect, QWidget* parent, UINT id);
    virtual BOOL CreateEx(DWORD exStyle, DWORD style, const RECT& rect, QWidget* parent, UINT id);
    BOOL IsWindowCreated() const { return m_created; }

    // At most `characters` characters (a line break counts as one); 0 removes the limit.
    // Typing or pasting past it is refused.
    void LimitText(int characters);
    int GetLimitText() const { return m_limit; }
    void SetBackgroundColor(COLORREF colour);
    // The formatting rectangle: where the text is laid out, in client coordinates.
    RECT GetRect() const;
    int GetTextLength() const;

protected:
    // Called once the window exists (the creation handler of a derived edit).
    virtual void OnCreate();

private:
    void EnforceLimit(int position, int added);

    bool m_created = false;
    bool m_enforcing = false;
    int m_limit = 0;
};
