#include "inkvale/ui/EditColor.h"

#include "uikit/SysColors.h"

CEditColor::CEditColor(QWidget* parent) : QLineEdit(parent) {}

void CEditColor::SetColors(COLORREF text, COLORREF background)
{
    m_crText = text;
    m_crBack = background;
    m_brush = ToQColor(background);
    ApplyColors();
}

void CEditColor::ClearColors()
{
    m_brush.reset();
    ApplyColors();
}

void CEditColor::ApplyColors()
{
    if (!m_brush) {
        // The parent's colouring: the palette it passes down.
        setPalette(QPalette());
        return;
    }
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, *m_brush);
    palette.setColor(QPalette::Text, ToQColor(m_crText));
    setPalette(palette);
}
