#pragma once
// CDlgDocTextFont: the text formatting bar across the top of the canvas while a text
// is typed: face list, size list, colour button and bold, italic and underline
// buttons. Every change is applied to the editor at once (GetSelectedSize); the
// choices stay for the next text.
#include <QComboBox>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/ui/Window.h"
#include "uikit/BtnSkin.h"
#include "uikit/ColorButton.h"
#include "uikit/FontComboBox.h"

class ITextEditOwner;

class CDlgDocTextFont : public QWidget, public platform::MessageWindow {
public:
    enum ControlId : int {
        kColourId = 1122,
        kFaceId = 1123,
        kSizeId = 1124,
        kBoldId = 1125,
        kItalicId = 1126,
        kUnderlineId = 1127,
    };

    CDlgDocTextFont(ITextEditOwner* owner, QWidget* parent);
    ~CDlgDocTextFont() override;

    // Applies the bar's current choice to the owner tool's editor; nothing without an
    // owner or a chosen face. A size that does not read as a number of at least 1 is 10;
    // magenta is stored as its stand-in.
    void GetSelectedSize();

    BOOL IsBold() const { return m_bold; }
    BOOL IsItalic() const { return m_italic; }
    BOOL IsUnderline() const { return m_underline; }
    // The bitmap each style button shows now.
    UINT StyleBitmap(int controlId) const;
    // The tooltip text of a control (empty for one without).
    QString ToolTipText(int controlId) const;

    CFontComboBox& FaceList() { return m_face; }
    QComboBox& SizeList() { return *m_size; }
    CColorButton& ColourButton() { return m_colour; }
    CBtnSkin& StyleButton(int controlId);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void ToggleStyle(int controlId);

    ITextEditOwner* m_owner;
    BOOL m_bold = FALSE;
    BOOL m_italic = FALSE;
    BOOL m_underline = FALSE;
    std::vector<int> m_toolTipIds;
    std::vector<QString> m_toolTipTexts;
    CBtnSkin m_underlineButton;
    CBtnSkin m_italicButton;
    CBtnSkin m_boldButton;
    QComboBox* m_size = nullptr;  // child
    CFontComboBox m_face;
    CColorButton m_colour;
    UINT m_boldBitmap = 0;
    UINT m_italicBitmap = 0;
    UINT m_underlineBitmap = 0;
};
