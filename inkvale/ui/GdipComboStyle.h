#pragma once
// The image drop-down of the toolbars: an image button that shows the image of its
// selected item over its own image and, when clicked, opens a list of its items
// (CComboMenu) below itself. A choice selects the item, repaints the button and tells
// the parent WM_COMMAND with code 1 (CBN_SELCHANGE), also when the chosen item was
// already selected. The owner reads the choice with GetCurSel and marks the button
// with the checked flag when the board's tool is one of its items.
#include <QImage>

#include <string>
#include <vector>

#include "platform/ui/Window.h"
#include "uikit/GdipButtonStyle.h"

class CComboMenu;

constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CBN_SELCHANGE = 1;

// One item: where it goes in the list, its text (up to 63 characters) and its image
// strip (borrowed from the skin tables; may be null) with its frame count.
struct ComboItem {
    int position = 0;
    wchar_t text[64] = {};
    int textLength = 0;
    SkinBitmap image = nullptr;
    int frames = 1;
};

// Fills an item; the text is cut to 63 characters.
ComboItem MakeComboItem(int position, const std::wstring& text, SkinBitmap image, int frames);

class CGdipComboStyle : public CGdipButtonStyle, public platform::MessageWindow {
public:
    static constexpr UINT kFirstCommand = 0x8100;

    CGdipComboStyle();

    // Inserts a copy of the item at its position (at the end when beyond it).
    void AddItem(const ComboItem& item);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    const ComboItem& GetItem(int index) const { return m_items[static_cast<std::size_t>(index)]; }
    // -1 until an item is chosen (the button then shows item 0).
    int GetCurSel() const { return m_nSelected; }

    // The button's own strip; a null strip leaves no image.
    void SetImage(SkinBitmap strip, int frames) override;
    // One frame of the button image (position kept); 0 x 0 without an image.
    void SizeToImage() override;
    void SetTooltip(const QString& text);

    void SetMenuColors(COLORREF background, COLORREF selection);
    // x moves the list's left edge (y is kept for the owners that set it; the list
    // opens at the button's bottom whatever it is).
    void SetMenuOffset(int x, int y) { m_ptMenuOffset = POINT{x, y}; }
    void SetChecked(bool checked);
    bool IsChecked() const { return m_bChecked; }
    bool IsMenuOpen() const { return m_bMenuOpen; }

    // The list as the button opens it (for the owner's checks and pictures).
    void BuildMenu(CComboMenu& menu) const;
    // The state and frame of the button image a paint uses now (frame 0 to 3).
    int CurrentFrame() const;

protected:
    void OnClicked() override;
    void paintEvent(QPaintEvent* event) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Select(int index);

    std::vector<ComboItem> m_items;
    std::vector<std::vector<QImage>> m_itemFrames;  // each item's strip cut into its frames
    int m_nSelected = -1;
    std::vector<QImage> m_buttonFrames;
    int m_nFrames = 1;
    COLORREF m_clrMenuBack = RGB(241, 241, 241);
    COLORREF m_clrMenuSelect = RGB(204, 223, 253);
    POINT m_ptMenuOffset{};
    bool m_bChecked = false;
    bool m_bMenuOpen = false;
};
