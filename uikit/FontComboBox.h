#pragma once
// The face list of the text formatting bar: an owner-drawn combo box of the installed
// fonts, each name at most once, sorted by the locale's collation, each drawn in its
// own face with an icon of its kind. It can be set to a face name (exactly, with
// case), shows the arrow cursor over itself, and handles Tab, Esc and the arrow keys
// as a dialog's face list does.
//
// The dialog gives it its settings as properties before it fills the list
// (OnInitControl): "MFCComboBox_DrawUsingFont", "MFCComboBox_ShowTrueTypeFonts",
// "MFCComboBox_ShowRasterTypeFonts" and "MFCComboBox_ShowDeviceTypeFonts", each TRUE
// when absent.
#include <QComboBox>
#include <QImage>

#include <vector>

#include "platform/WinTypes.h"

// Font kinds, as a font enumeration reports them.
constexpr int RASTER_FONTTYPE = 0x1;
constexpr int DEVICE_FONTTYPE = 0x2;
constexpr int TRUETYPE_FONTTYPE = 0x4;

class CFontComboBox : public QComboBox {
public:
    struct FontInfo {
        QString faceName;
        BYTE charSet = 1;  // DEFAULT_CHARSET
        BYTE pitchAndFamily = 0;
        int fontType = TRUETYPE_FONTTYPE;
        bool symbol = false;
    };

    explicit CFontComboBox(QWidget* parent = nullptr);
    ~CFontComboBox() override;

    // Selects the first item whose face name equals `face` exactly; FALSE, with nothing
    // changed, when there is none.
    BOOL SelectFont(const QString& face);
    // Reads the settings properties and fills the list (left alone on a toolbar).
    void OnInitControl();
    // Empties the list and fills it with the installed fonts of the chosen kinds.
    void FillFonts(bool trueType, bool raster, bool device);
    const FontInfo* GetFontInfo(int index) const;
    BOOL IsOnToolbar() const { return m_onToolbar; }

    // Module-wide: each name drawn in its own face.
    static bool& DrawUsingFont();

protected:
    // The installed fonts (a test gives its own).
    virtual std::vector<FontInfo> EnumerateFonts() const;

    void keyPressEvent(QKeyEvent* event) override;

private:
    class ItemDelegate;

    bool m_onToolbar = false;
    std::vector<FontInfo> m_fonts;  // item data holds the index of an item's record
};
