#pragma once
// A one-line edit in colours of its own: once the owner gives it a text colour and a
// background colour, it paints itself in them; until then (or after ClearColors) it
// looks as its parent makes it.
#include <QLineEdit>

#include <optional>

#include "platform/WinTypes.h"

class CEditColor : public QLineEdit {
public:
    explicit CEditColor(QWidget* parent = nullptr);

    void SetColors(COLORREF text, COLORREF background);
    void ClearColors();
    bool HasBrush() const { return m_brush.has_value(); }
    COLORREF GetTextColor() const { return m_crText; }
    COLORREF GetBackColor() const { return m_crBack; }

private:
    void ApplyColors();

    std::optional<QColor> m_brush;
    COLORREF m_crText = 0;
    COLORREF m_crBack = 0xFFFFFF;
};
