#include "markscan/NumericEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>

#include <algorithm>

namespace {

wchar_t g_decimal = L'.';
wchar_t g_negative = L'-';

bool IsDigit(wchar_t ch) { return ch >= L'0' && ch <= L'9'; }

}  // namespace

void InitNumericLocale()
{
    const QLocale locale = QLocale::system();
    const QString decimal = locale.decimalPoint();
    const QString negative = locale.negativeSign();
    if (decimal.size() == 1)
        g_decimal = static_cast<wchar_t>(decimal.at(0).unicode());
    if (negative.size() == 1)
        g_negative = static_cast<wchar_t>(negative.at(0).unicode());
}

wchar_t NumericDecimalSeparator() { return g_decimal; }
wchar_t NumericNegativeSign() { return g_negative; }

KeyVerdict FilterNumericKey(NumericKey key, const NumericBox& box)
{
    const std::wstring& text = box.text;
    const bool noSelection = box.selStart == box.selEnd;
    switch (key) {
    case NumericKey::Control:
    case NumericKey::Clipboard:
        return KeyVerdict::Pass;
    case NumericKey::Space:
        return KeyVerdict::RefuseBeep;
    case NumericKey::Other:
        return KeyVerdict::Refuse;
    case NumericKey::Digit:
    case NumericKey::Decimal: {
        if (text.empty())
            return KeyVerdict::Pass;
        const std::size_t separator = text.find(box.decimal);
        if (key == NumericKey::Digit) {
            // No room left after the separator for another decimal place.
            if (noSelection && separator != std::wstring::npos && box.selStart > static_cast<int>(separator) &&
                static_cast<int>(text.size() - separator - 1) >= box.maxDecimals)
                return KeyVerdict::RefuseBeep;
        } else {
            if (box.maxDecimals <= 0)
                return KeyVerdict::RefuseBeep;
            if (separator != std::wstring::npos && noSelection && static_cast<int>(separator) != box.selStart)
                return KeyVerdict::RefuseBeep;
        }
        // Nothing goes in front of the sign.
        if (box.selStart == 0 && noSelection && text[0] == box.negative)
            return KeyVerdict::RefuseBeep;
        return KeyVerdict::Pass;
    }
    case NumericKey::KeypadMinus:
        if (!box.allowNegative)
            return KeyVerdict::RefuseBeep;
        if (text.empty())
            return KeyVerdict::Pass;
        if (box.selStart == 0) {
            const bool leadsWithMark = text[0] == box.decimal || text[0] == box.negative;
            if (!leadsWithMark || !noSelection)
                return KeyVerdict::Pass;
        }
        return KeyVerdict::RefuseBeep;
    }
    return KeyVerdict::Refuse;
}

PasteResult PasteNumber(const NumericBox& box, std::wstring_view clipboard)
{
    PasteResult result;
    std::size_t i = 0;
    while (i < clipboard.size() && (clipboard[i] == L' ' || clipboard[i] == L'\t'))
        ++i;
    std::wstring number;
    if (i < clipboard.size() && clipboard[i] == box.negative) {
        if (!box.allowNegative)
            return result;
        number += box.negative;
        ++i;
    }
    bool separatorSeen = false;
    for (; i < clipboard.size(); ++i) {
        const wchar_t ch = clipboard[i];
        if (IsDigit(ch)) {
            number += ch;
        } else if (ch == box.decimal && !separatorSeen && box.maxDecimals > 0) {
            number += ch;
            separatorSeen = true;
        } else {
            break;
        }
    }
    if (number.empty())
        return result;

    const std::wstring& text = box.text;
    const int length = static_cast<int>(text.size());
    const int start = std::clamp(std::min(box.selStart, box.selEnd), 0, length);
    const int end = std::clamp(std::max(box.selStart, box.selEnd), 0, length);
    if (number[0] == box.negative && start != 0)
        return result;
    if (!text.empty() && text[0] == box.negative && start == end) {
        result.beep = true;
        return result;
    }
    // A second separator: keep only the pasted whole part, unless the box's own
    // separator is being replaced.
    const std::size_t boxSeparator = text.find(box.decimal);
    const std::size_t pastedSeparator = number.find(box.decimal);
    if (boxSeparator != std::wstring::npos && pastedSeparator != std::wstring::npos &&
        (static_cast<int>(boxSeparator) < start || static_cast<int>(boxSeparator) >= end))
        number.resize(pastedSeparator);

    std::wstring merged = text.substr(0, static_cast<std::size_t>(start)) + number + text.substr(static_cast<std::size_t>(end));
    const std::size_t separator = merged.find(box.decimal);
    if (separator != std::wstring::npos && box.maxDecimals >= 0 &&
        merged.size() - separator - 1 > static_cast<std::size_t>(box.maxDecimals))
        merged.resize(separator + 1 + static_cast<std::size_t>(box.maxDecimals));
    result.changed = true;
    result.caret = std::min(start + static_cast<int>(number.size()), static_cast<int>(merged.size()));
    result.text = std::move(merged);
    return result;
}

CNumericEdit::CNumericEdit(QWidget* parent) : QLineEdit(parent)
{
    // Only typed keys and filtered pastes reach the text.
    setAcceptDrops(false);
    setDragEnabled(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

NumericBox CNumericEdit::Box() const
{
    NumericBox box;
    box.text = text().toStdWString();
    if (hasSelectedText()) {
        box.selStart = selectionStart();
        box.selEnd = selectionEnd();
    } else {
        box.selStart = box.selEnd = cursorPosition();
    }
    box.allowNegative = m_allowNegative;
    box.maxDecimals = m_maxDecimalPlaces;
    box.decimal = NumericDecimalSeparator();
    box.negative = NumericNegativeSign();
    return box;
}

void CNumericEdit::Beep()
{
    ++m_beeps;
    QApplication::beep();
}

NumericKey CNumericEdit::Classify(const QKeyEvent& event)
{
    const int key = event.key();
    const Qt::KeyboardModifiers mods = event.modifiers();
    const bool keypad = mods & Qt::KeypadModifier;
    if (event.matches(QKeySequence::Copy) || event.matches(QKeySequence::Paste) || event.matches(QKeySequence::Cut))
        return NumericKey::Clipboard;
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        // Shortcuts other than the clipboard ones take no part in the text.
        return key >= Qt::Key_Escape ? NumericKey::Control : NumericKey::Other;
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return NumericKey::Digit;
    if (key == Qt::Key_Space)
        return NumericKey::Space;
    if (key == Qt::Key_Period)
        return keypad ? NumericKey::Decimal : NumericKey::Control;
    if (key == Qt::Key_Minus && keypad)
        return NumericKey::KeypadMinus;
    if (key >= Qt::Key_Escape)  // keys without a character of their own
        return NumericKey::Control;
    return NumericKey::Other;
}

void CNumericEdit::keyPressEvent(QKeyEvent* event)
{
    const NumericKey key = Classify(*event);
    if (key == NumericKey::Clipboard && event->matches(QKeySequence::Paste)) {
        OnPaste();
        return;
    }
    switch (FilterNumericKey(key, Box())) {
    case KeyVerdict::Pass:
        QLineEdit::keyPressEvent(event);
        return;
    case KeyVerdict::RefuseBeep:
        Beep();
        [[fallthrough]];
    case KeyVerdict::Refuse:
        event->accept();
        return;
    }
}

void CNumericEdit::OnPaste()
{
    if (isReadOnly())
        return;
    const QClipboard* clipboard = QApplication::clipboard();
    const std::wstring pasted = clipboard ? clipboard->text().toStdWString() : std::wstring();
    const PasteResult result = PasteNumber(Box(), pasted);
    if (result.beep)
        Beep();
    if (!result.changed)
        return;
    setText(QString::fromStdWString(result.text));
    setCursorPosition(result.caret);
}

void CNumericEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu's paste goes through the number filter too.
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-paste")) {
            action->disconnect();
            connect(action, &QAction::triggered, this, [this] { OnPaste(); });
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
