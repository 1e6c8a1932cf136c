#pragma once
// CDrawText: typed text in the object's pen colour; its rectangle follows from its
// font and text at every drawing.
#include <QFont>
#include <QImage>
#include <QSize>
#include <string>

#include "slatehall/engine/model/DrawObj.h"

class CDrawText : public CDrawObj {
public:
    CDrawText() : m_font{} {}  // no text, as a load starts from
    explicit CDrawText(const stDRAW_DATA& data);

    void Draw(QPainter& dc, const IDrawCanvas* canvas) override;
    const CRuntimeClass* GetRuntimeClass() const override;
    void Serialize(CArchive& ar) override;

    const LOGFONTW& GetFont() const { return m_font; }
    const std::wstring& GetText() const { return m_text; }

private:
    LOGFONTW m_font;
    std::wstring m_text;
    // The text as drawn for an untransformed surface, kept while the colour stays.
    QImage m_rendered;
    COLORREF m_renderedColor = 0;
    QSize m_measured;
};

// The painting font of a font description.
QFont FontFromLogFont(const LOGFONTW& font);
// The rectangle that the text takes when drawn from (left, top): as wide as its
// longest line and as high as its lines; line breaks are honoured, words never wrapped.
RECT MeasureText(const LOGFONTW& font, const std::wstring& text, LONG left, LONG top);
