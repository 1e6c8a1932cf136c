#include "uikit/EditTextEx.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

#include <algorithm>

#include "kits/typeshift/Typeshift.h"
#include "platform/MulDiv.h"
#include "platform/ui/Window.h"
#include "uikit/Language.h"
#include "uikit/SysColors.h"

namespace {

constexpr UINT kTextDefaultFace = 1002;
constexpr DWORD kImeMode = 8;

using platform::MulDiv;

void CopyFace(const std::wstring& face, LOGFONTW& font)
{
    std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), u'\0');
    const std::u16string utf16 = QString::fromStdWString(face).left(LF_FACESIZE - 1).toStdU16String();
    std::copy(utf16.begin(), utf16.end(), font.lfFaceName);
}

// The description of the default GUI font.
LOGFONTW GuiLogFont(int dpiY)
{
    const QFont gui = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    LOGFONTW font{};
    const int pixels = gui.pixelSize() > 0 ? gui.pixelSize() : MulDiv(static_cast<int>(gui.pointSizeF()), dpiY, 72);
    font.lfHeight = -pixels;
    font.lfWeight = gui.bold() ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = 1;  // DEFAULT_CHARSET
    font.lfPitchAndFamily = gui.fixedPitch() ? 1 : 0;
    CopyFace(gui.family().toStdWString(), font);
    return font;
}

}  // namespace

CEditTextEx::CEditTextEx(QWidget* owner, std::function<void()> fitOwner) : m_owner(owner), m_fitOwner(std::move(fitOwner))
{
    m_face = LangText(kTextDefaultFace);
}

void CEditTextEx::OnCreate()
{
    LimitText(kMaxCharacters);
    SetBackgroundColor(m_backgroundColour);
    m_logFont = GuiLogFont(logicalDpiY());
    m_face = LangText(kTextDefaultFace);
    m_pointSize = 10;
    ApplyCharFormat();
    setFocus();
}

void CEditTextEx::SetTextFormat(const std::wstring& face, int pointSize, COLORREF colour, BOOL bold, BOOL italic,
                                BOOL underline)
{
    m_face = face;
    m_pointSize = pointSize;
    m_textColour = colour;
    m_bold = bold;
    m_italic = italic;
    m_underline = underline;
    ApplyCharFormat();
    setFocus();
}

void CEditTextEx::SetFontFace(const std::wstring& face)
{
    m_face = face;
    ApplyCharFormat();
    setFocus();
}

void CEditTextEx::ApplyCharFormat()
{
    QTextCharFormat format;
    if (!m_face.empty())
        format.setFontFamilies({QString::fromStdWString(m_face)});
    format.setFontPointSize(std::max(1, m_pointSize));
    format.setForeground(ToQColor(m_textColour));
    format.setFontWeight(m_bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(m_italic != FALSE);
    format.setFontUnderline(m_underline != FALSE);
    format.setFontStrikeOut(false);
    // The format is the edit's default: it covers the text there is and what comes.
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(format);
    mergeCurrentCharFormat(format);
    QFont font = document()->defaultFont();
    if (!m_face.empty())
        font.setFamilies({QString::fromStdWString(m_face)});
    font.setPointSize(std::max(1, m_pointSize));
    document()->setDefaultFont(font);

    CopyFace(m_face, m_logFont);
    m_logFont.lfHeight = -MulDiv(m_pointSize, logicalDpiY(), 72);
    m_logFont.lfItalic = m_italic ? 1 : 0;
    m_logFont.lfUnderline = m_underline ? 1 : 0;
    m_logFont.lfWeight = m_bold ? FW_BOLD : 0;
}

void CEditTextEx::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();  // the owner finishes the text when the key comes up
        return;
    }
    CRichEditCtrlEx::keyPressEvent(event);
}

void CEditTextEx::keyReleaseEvent(QKeyEvent* event)
{
    CRichEditCtrlEx::keyReleaseEvent(event);
    if (event->key() == Qt::Key_Escape) {
        if (m_fitOwner)
            m_fitOwner();
    } else if (event->key() == Qt::Key_V && (event->modifiers() & Qt::ControlModifier)) {
        ApplyCharFormat();
    }
}

void CEditTextEx::focusInEvent(QFocusEvent* event)
{
    CRichEditCtrlEx::focusInEvent(event);
    Typeshift_SetIMEMode(platform::HandleOf(this), kImeMode, 0, FALSE);
}

void CEditTextEx::insertFromMimeData(const QMimeData* source)
{
    // Pasted text takes the edit's own format, never the source's.
    if (source && source->hasText())
        textCursor().insertText(source->text(), currentCharFormat());
}
