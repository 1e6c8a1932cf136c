#include "uikit/CustMessageBox.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

#include "platform/ui/RectConvert.h"

#include "uikit/Language.h"
#include "uikit/SysColors.h"

namespace {

constexpr COLORREF kTextColour = RGB(51, 51, 51);
constexpr COLORREF kTextFill = RGB(244, 245, 247);
constexpr UINT kTextCloseTip = 286;
constexpr UINT kTextOk = 272;
constexpr UINT kTextYes = 271;
constexpr UINT kTextRetry = 270;
constexpr UINT kTextNo = 269;
constexpr UINT kTextCancel = 254;

MessageBoxSkin& ModuleSkinStorage()
{
    static MessageBoxSkin skin;
    return skin;
}

constexpr COLORREF kBareFace = RGB(255, 255, 255);

// The width of one button of a row: one frame of its strip, or the bare button's
// width when the picture is missing.
int ButtonWidth(const SkinLayoutItem& row, const MessageBoxSkin& skin)
{
    return row.frames > 0 ? row.cx / row.frames : skin.bareButton.width();
}

void PlaceAt(QWidget& widget, const RECT& client, const SkinLayoutItem& row)
{
    const RECT at = CalcAnchoredRect(client, row);
    widget.move(at.left, at.top);
    widget.show();
}

}  // namespace

CCustMessageBox::CCustMessageBox(QWidget* parent, const wchar_t* text, const wchar_t* caption, UINT style)
    : CCommonBox(kTemplateId, parent), m_text(text), m_caption(caption), m_style(style), m_skin(ModuleSkin())
{
    m_frameSkin = m_skin.frame;
}

CCustMessageBox::CCustMessageBox(const wchar_t* text, const wchar_t* caption, UINT style)
    : CCustMessageBox(nullptr, text, caption, style)
{
}

CCustMessageBox::CCustMessageBox(QWidget* parent, UINT textId, UINT captionId, UINT style)
    : CCustMessageBox(parent, static_cast<const wchar_t*>(nullptr), nullptr, style)
{
    if (!GetLanguageModule().IsLoaded())
        return;
    if (textId != 0) {
        LoadLangString(textId, m_ownedText);
        m_text = m_ownedText.c_str();
    }
    if (captionId != 0)
        LoadLangString(captionId, m_ownedCaption);
    m_caption = m_ownedCaption.c_str();
}

void CCustMessageBox::SetModuleSkin(const MessageBoxSkin& skin) { ModuleSkinStorage() = skin; }

const MessageBoxSkin& CCustMessageBox::ModuleSkin() { return ModuleSkinStorage(); }

void CCustMessageBox::SetMessageTexts(const wchar_t* text, const wchar_t* caption)
{
    m_text = text;
    m_caption = caption;
}

platform::ModalRequest CCustMessageBox::MakeModalRequest()
{
    platform::ModalRequest request;
    request.kind = platform::ModalRequest::Kind::MessageBox;
    request.text = m_text ? m_text : L"";
    request.caption = m_caption ? m_caption : L"";
    request.style = m_style;
    return request;
}

int CCustMessageBox::IconImageSlot(UINT iconBits) const
{
    switch (iconBits) {
    case 0x00: return -1;
    case MB_ICONSTOP: return m_skin.iconImages[0];
    case MB_ICONWARNING: return m_skin.iconImages[2];
    case MB_ICONINFORMATION: return m_skin.iconImages[3];
    default: return m_skin.iconImages[1];  // question, and the undefined values above 0x40
    }
}

void CCustMessageBox::PreInitDialog()
{
    if (m_skin.captionColours) {
        SetTitleTextColor(m_skin.captionColours->first, m_skin.captionColours->second);
    } else {
        const SkinLayoutItem& row = GetSkinLayout(m_skin.dialogRow);
        SetTitleTextColor(row.captionColour, row.captionColour2);
    }
    if (m_caption)
        setWindowTitle(QString::fromWCharArray(m_caption));
    CreateControls();
    LayOut();
    CenterWindow();
    KeepOnScreen();
    CCommonBox::PreInitDialog();
}

BOOL CCustMessageBox::OnInitDialog()
{
    CCommonBox::OnInitDialog();
    CenterWindow();
    KeepOnScreen();
    return TRUE;
}

void CCustMessageBox::CreateControls()
{
    const std::optional<QFont>& font = GetSkinFont(m_skin.font).font;
    const auto skinned = [&](CGdipButtonStyle& button, int rowId, const QString& text, SkinBitmap bitmap, int frames) {
        button.Create(text, WS_CHILD | BS_OWNERDRAW, {}, this, static_cast<UINT>(rowId));
        if (font)
            button.setFont(*font);
        button.SetImage(bitmap, frames);
        button.SizeToImage();
        if (button.size().isEmpty() && !text.isEmpty() && !m_skin.bareButton.isEmpty()) {
            button.m_clrFill = kBareFace;
            button.resize(m_skin.bareButton);
        }
    };
    const auto rowButton = [&](CGdipButtonStyle& button, int rowId, const QString& text) {
        const SkinLayoutItem& row = GetSkinLayout(rowId);
        skinned(button, rowId, text, row.bitmap, row.frames);
    };

    const int iconSlot = IconImageSlot(m_style & MB_ICONMASK);
    if (iconSlot >= 0) {
        const SkinImage& picture = GetSkinImage(iconSlot);
        skinned(m_icon, m_skin.iconRow, {}, picture.bitmap, picture.frames);
        m_icon.setEnabled(false);
    }

    m_textCtrl.Create({}, WS_CHILD | SS_OWNERDRAW, {}, this, kTextControlId);
    m_textCtrl.SetTextAlign(0);
    m_textCtrl.SetMultiLine(TRUE);
    m_textCtrl.SetTextColor(kTextColour);
    m_textCtrl.SetBackground(CStaticColorEx::kFrameRect, kTextFill, CLR_NONE_KIT);
    if (font)
        m_textCtrl.setFont(*font);
    if (m_text)
        m_textCtrl.SetWindowText(QString::fromWCharArray(m_text));

    if ((m_style & 0x4000) && !(m_style & 0x8000))
        rowButton(m_help, m_skin.helpRow, {});
    rowButton(m_close, m_skin.closeRow, {});
    m_close.SetToolTipText(LangQString(kTextCloseTip));
    const UINT set = ButtonSet();
    rowButton(m_first, m_skin.firstRow, LangQString(set == MB_YESNO ? kTextYes : set == MB_RETRYCANCEL ? kTextRetry : kTextOk));
    if (HasSecondButton())
        rowButton(m_second, m_skin.secondRow, LangQString(set == MB_YESNO ? kTextNo : kTextCancel));

    if ((m_style & MB_DEFBUTTON2) && m_second.IsWindowCreated())
        m_second.setFocus();
    else
        m_first.setFocus();
}

QRect CCustMessageBox::ScreenArea() const
{
    const QScreen* screen = nullptr;
    if (const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr)
        screen = owner->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void CCustMessageBox::LayOut()
{
    RECT client{0, 0, width(), height()};
    const SkinLayoutItem& iconRow = GetSkinLayout(m_skin.iconRow);
    const SkinLayoutItem& textRow = GetSkinLayout(m_skin.textRow);
    const SkinLayoutItem& firstRow = GetSkinLayout(m_skin.firstRow);
    const bool hasIcon = m_icon.IsWindowCreated();
    if (hasIcon)
        PlaceAt(m_icon, client, iconRow);

    int left = 0;
    int top = 0;
    if (hasIcon) {
        const QRect icon = m_icon.geometry();
        left = icon.x() + icon.width() + m_skin.textGap;
        top = icon.y();
    } else {
        const RECT at = CalcAnchoredRect(client, textRow);
        left = at.left;
        top = at.top;
    }

    // The room the screen leaves for the text: the box's own margins and the buttons'
    // band come off the free area, less a margin at each edge.
    const QRect area = ScreenArea();
    const int roomWidth = area.isValid() ? area.width() - 2 * kScreenMargin - left - textRow.offsetLeft : 0;
    const int roomHeight =
        area.isValid() ? area.height() - 2 * kScreenMargin - top - firstRow.cy - m_skin.bottomSpace : 0;

    // The text is as wide as its longest line while that fits the screen; a wider one
    // wraps at the room's width, between words where it can and anywhere in a word (a
    // path) where it must.
    const QString text = m_text ? QString::fromWCharArray(m_text) : QString();
    const QFont font = GetSkinFont(m_skin.font).font.value_or(m_textCtrl.font());
    const UINT format = m_skin.measureFormat & ~DT_WORDBREAK;
    RECT t = CalcTextRect(font, text, RECT{}, format);
    if (roomWidth > 0 && t.Width() > roomWidth) {
        t = CalcTextRect(font, text, RECT{0, 0, roomWidth, 0}, format | DT_WORDBREAK | DT_EDITCONTROL);
        t.right = roomWidth;  // drawn wrapped at the same width
    }

    // A text taller than the room scrolls in a pane of the room's height.
    const bool scrolls = roomHeight > 0 && t.Height() > roomHeight;
    const int shownHeight = scrolls ? roomHeight : t.Height();
    if (hasIcon) {
        const QRect icon = m_icon.geometry();
        const int iconBottom = icon.y() + icon.height();
        if (top + shownHeight < iconBottom)
            top += (iconBottom - (top + shownHeight)) / 2;
    }
    int textRight = left + t.Width();
    if (scrolls) {
        m_textScroll.setParent(this);
        m_textScroll.setFrameShape(QFrame::NoFrame);
        m_textScroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_textScroll.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_textScroll.setAutoFillBackground(false);
        m_textScroll.viewport()->setAutoFillBackground(false);
        m_textScroll.setFocusPolicy(Qt::NoFocus);
        m_textCtrl.resize(t.Width(), t.Height());
        m_textScroll.setWidget(&m_textCtrl);
        m_textCtrl.show();
        const int bar = m_textScroll.verticalScrollBar()->sizeHint().width();
        m_textScroll.setGeometry(left, top, t.Width() + bar, shownHeight);
        m_textScroll.show();
        textRight += bar;
    } else {
        m_textCtrl.setGeometry(left, top, t.Width(), t.Height());
        m_textCtrl.show();
    }

    int minimum = ButtonWidth(firstRow, m_skin) + 2 * textRow.offsetLeft + m_skin.textGap;
    if (HasSecondButton())
        minimum += ButtonWidth(GetSkinLayout(m_skin.secondRow), m_skin);
    if (hasIcon)
        minimum += iconRow.cx;
    const int boxWidth = std::max(textRight + textRow.offsetLeft, minimum);
    const int boxHeight = top + shownHeight + firstRow.cy + m_skin.bottomSpace;
    resize(boxWidth, boxHeight);
    client = RECT{0, 0, width(), height()};

    if (m_help.IsWindowCreated())
        PlaceAt(m_help, client, GetSkinLayout(m_skin.helpRow));
    PlaceAt(m_close, client, GetSkinLayout(m_skin.closeRow));
    PlaceAt(m_first, client, GetSkinLayout(HasSecondButton() ? m_skin.firstRow : m_skin.secondRow));
    if (m_second.IsWindowCreated())
        PlaceAt(m_second, client, GetSkinLayout(m_skin.secondRow));
}

// Centred on its owner, the box can reach past the screen's edge when the owner does;
// it is then moved back inside, its top left corner first.
void CCustMessageBox::KeepOnScreen()
{
    const QRect area = ScreenArea();
    if (!area.isValid())
        return;
    const QRect frame = frameGeometry();
    int x = std::min(frame.x(), area.right() + 1 - frame.width());
    int y = std::min(frame.y(), area.bottom() + 1 - frame.height());
    x = std::max(x, area.left());
    y = std::max(y, area.top());
    if (x != frame.x() || y != frame.y())
        move(pos() + QPoint(x - frame.x(), y - frame.y()));
}

void CCustMessageBox::OnOK()
{
    const UINT set = ButtonSet();
    EndDialog(set == MB_YESNO ? IDYES : set == MB_RETRYCANCEL ? IDRETRY : IDOK);
}

void CCustMessageBox::OnCancel()
{
    const UINT set = ButtonSet();
    if (set == MB_OKCANCEL || set == MB_RETRYCANCEL)
        EndDialog(IDCANCEL);
    else if (set == MB_YESNO)
        EndDialog(IDNO);
    else
        EndDialog(IDOK);
}

BOOL CCustMessageBox::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        const int id = LOWORD(wParam);
        if (id == m_skin.firstRow) {
            OnOK();
            return TRUE;
        }
        if (id == m_skin.secondRow || id == m_skin.closeRow) {
            OnCancel();
            return TRUE;
        }
        if (id == m_skin.helpRow) {
            platform::MessageBox(this, kHelpText, L"", MB_OK);
            return TRUE;
        }
    }
    return CCommonBox::OnCommand(wParam, lParam);
}

void CCustMessageBox::OnDestroy()
{
    CCommonBox::OnDestroy();
    for (CGdipButtonStyle* button : {&m_icon, &m_help, &m_close, &m_first, &m_second})
        button->DestroyWindow();
    if (m_textScroll.widget() == &m_textCtrl)
        m_textScroll.takeWidget();
    m_textCtrl.DestroyWindow();
}
