#pragma once
// The plain child window under the floating tool windows: a skin picture stretched
// over it as a nine-grid (or a flat fill without one), an optional inner area filled
// flat, and its window text as a caption in the band above the top margin.
#include <QWidget>

#include <optional>

#include "platform/Rect.h"
#include "uikit/SkinTables.h"

class CTransBGWnd : public QWidget {
public:
    CTransBGWnd();

    // The picture (borrowed from the skin tables) and its grid margins; the left and
    // top margins also place the caption (from the left margin, above the top margin).
    void SetBackground(SkinBitmap bitmap, const RECT& margins);
    void SetCaptionFont(std::optional<QFont> font) { m_captionFont = std::move(font); }
    void SetCaptionColor(COLORREF colour) { m_clrCaption = colour; }
    void SetFillColor(COLORREF colour) { m_clrFill = colour; }
    // Filled with the fill colour inside the picture: each positive inset moves that
    // side in; 0 or -1 leaves it.
    void SetFillInsets(const RECT& insets) { m_rcFillInsets = insets; }
    void SetWindowText(const QString& text);
    QString GetWindowText() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

    SkinBitmap m_bitmap = nullptr;
    RECT m_rcMargins{};
    std::optional<QFont> m_captionFont;
    COLORREF m_clrCaption;
    COLORREF m_clrFill = 0xFFFFFF;
    RECT m_rcFillInsets{-1, -1, -1, -1};
    QString m_text;
};
