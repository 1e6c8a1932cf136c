#pragma once
// The numeric box of the grade dialog: a one-line edit that takes only a number,
// with an optional leading negative sign and at most a given number of decimal
// places. Keys are filtered by what they do (digit, keypad decimal, keypad minus,
// navigation, ...), and a paste inserts only the number at the start of the
// clipboard text. A refused key or paste leaves the text as it was; some refusals
// beep.
#include <QLineEdit>

#include <string>
#include <string_view>

#include "platform/WinTypes.h"

// The decimal separator and negative sign of every numeric box: "." and "-", or the
// user locale's when it gives them. Set when the library loads.
void InitNumericLocale();
wchar_t NumericDecimalSeparator();
wchar_t NumericNegativeSign();

// What a key press is to the filter.
enum class NumericKey {
    Control,      // control, navigation, function and modifier keys; the main keyboard's period
    Clipboard,    // Ctrl+C, Ctrl+V, Ctrl+X
    Space,
    Digit,        // 0-9 of the main keyboard or the keypad
    Decimal,      // the keypad's decimal key
    KeypadMinus,
    Other,        // letters, the main keyboard's minus, other punctuation
};

enum class KeyVerdict { Pass, Refuse, RefuseBeep };

// The box as the filter sees it.
struct NumericBox {
    std::wstring text;
    int selStart = 0;  // selection (caret when equal)
    int selEnd = 0;
    bool allowNegative = true;
    int maxDecimals = 6;
    wchar_t decimal = L'.';
    wchar_t negative = L'-';
};

KeyVerdict FilterNumericKey(NumericKey key, const NumericBox& box);

// A paste of `clipboard` into `box`: the new text and caret when it changes anything.
struct PasteResult {
    bool changed = false;
    bool beep = false;
    std::wstring text;
    int caret = 0;
};
PasteResult PasteNumber(const NumericBox& box, std::wstring_view clipboard);

class CNumericEdit : public QLineEdit {
public:
    explicit CNumericEdit(QWidget* parent = nullptr);

    void SetAllowNegative(bool allow) { m_allowNegative = allow; }
    bool AllowsNegative() const { return m_allowNegative; }
    void SetMaxDecimalPlaces(WORD places) { m_maxDecimalPlaces = places; }
    WORD MaxDecimalPlaces() const { return m_maxDecimalPlaces; }

    // Pastes the clipboard's text through the number filter (WM_PASTE).
    void OnPaste();
    // How many refusals beeped so far.
    int BeepCount() const { return m_beeps; }

    static NumericKey Classify(const QKeyEvent& event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    NumericBox Box() const;
    void Beep();

    bool m_allowNegative = true;
    WORD m_maxDecimalPlaces = 6;
    int m_beeps = 0;
};
