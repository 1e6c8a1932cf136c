#include "inkvale/shell/ZephaMainControl.h"

#include <QFontMetrics>

#include <algorithm>
#include <ctime>

#include "inkvale/shell/ShellContext.h"
#include "inkvale/ui/InkvaleSkinTables.h"
#include "net/portreeve/Portreeve.h"
#include "platform/ui/Messages.h"
#include "uikit/Language.h"
#include "uikit/SkinTables.h"

namespace {

constexpr COLORREF kMenuText = RGB(255, 255, 255);
constexpr COLORREF kMenuTextDisabled = 0x343434;
constexpr COLORREF kClockText = 0x333333;
constexpr UINT kClockControlId = 0xFFFF;
// Kept free on either side of the clock's widest text.
constexpr int kClockTextPadding = 2;

enum class Window { None, Shown, Hidden };

struct TitleButtonEntry {
    int id;
    Window window;
    bool enabled;
    UINT captionId;            // language text on the button, 0 none
    UINT toolTipId;            // language text of the tooltip, 0 none
    const wchar_t* toolTip;    // a fixed tooltip instead
    RECT textMargins;          // left, top, right, bottom
};

// The buttons in the order of their objects.
constexpr TitleButtonEntry kTitleButtons[CZephaMainControl::kButtonCount] = {
    {ID_TITLE_MENU, Window::Shown, true, 289, 0, nullptr, {25, 0, 15, 0}},
    {ID_TITLE_MINIMIZE, Window::Shown, true, 0, 290, nullptr, {}},
    {ID_TITLE_MAXIMIZE, Window::Shown, true, 0, 291, nullptr, {}},
    {ID_TITLE_CLOSE, Window::Shown, true, 0, 286, nullptr, {}},
    {ID_TITLE_MIC_VOLUME, Window::Shown, false, 0, 293, nullptr, {}},
    {ID_TITLE_SPEAKER_VOLUME, Window::Shown, false, 0, 294, nullptr, {}},
    {ID_TITLE_RECORD, Window::Shown, true, 0, 295, nullptr, {}},
    {ID_TITLE_PAUSE, Window::Shown, false, 0, 0, L"일시정지", {}},
    {ID_TITLE_STOP, Window::Shown, false, 0, 296, nullptr, {}},
    {ID_TITLE_TAB_BOARD, Window::Shown, true, 1642, 0, nullptr, {}},
    {ID_TITLE_TAB_WRITING, Window::Shown, false, 1643, 0, nullptr, {}},
    {ID_TITLE_TAB_WEB, Window::Shown, true, 1644, 0, nullptr, {5, 0, 5, 0}},
    {ID_TITLE_SUPPORT_DATA, Window::None, true, 0, 0, nullptr, {}},
    {ID_TITLE_SUPPORT_USER, Window::Hidden, true, 0, 298, nullptr, {}},
    {ID_TITLE_SUPPORT_CHAT, Window::Hidden, true, 0, 300, nullptr, {}},
    {ID_TITLE_SUPPORT_SHARE, Window::Hidden, true, 0, 304, nullptr, {}},
    {ID_TITLE_SUPPORT_VIDEO, Window::Hidden, true, 0, 306, nullptr, {}},
    {ID_TITLE_SUPPORT_CORPUS, Window::None, true, 0, 0, nullptr, {}},
};

RECT ClientRect(const QWidget* parent) { return RECT{0, 0, parent->width(), parent->height()}; }

void UseSkinFont(QWidget& control, int font)
{
    if (const std::optional<QFont>& skinFont = GetSkinFont(font).font)
        control.setFont(*skinFont);
}

void CreateTitleButton(CGdipButtonStyle& button, const TitleButtonEntry& entry, QWidget* parent)
{
    const SkinLayoutItem& row = GetSkinLayout(entry.id);
    const RECT at = CalcAnchoredRect(ClientRect(parent), row);
    DWORD style = WS_CHILD | BS_OWNERDRAW;
    if (entry.window == Window::Shown)
        style |= WS_VISIBLE;
    if (!entry.enabled)
        style |= WS_DISABLED;
    const QString caption = entry.captionId ? LangQString(entry.captionId) : QString();
    button.Create(caption, style, RECT{at.left, at.top, at.left, at.top}, parent, static_cast<UINT>(entry.id));
    button.SetImage(row.bitmap, row.frames);
    button.SizeToImage();
    if (entry.captionId) {
        UseSkinFont(button, kInkFontBold);
        if (entry.id == ID_TITLE_MENU)
            button.SetTextColors(kMenuText, kMenuTextDisabled);
        else
            button.SetTextColors(row.captionColour, row.captionColour2);
        const RECT& m = entry.textMargins;
        button.SetTextMargins(m.left, m.top, m.right, m.bottom);
    }
    if (entry.toolTipId)
        button.SetToolTipText(LangQString(entry.toolTipId));
    else if (entry.toolTip)
        button.SetToolTipText(QString::fromWCharArray(entry.toolTip));
}

// The widest text the server clock can show in `font`, in the process's locale: each
// weekday in either half of the day (the weekday's and the half-day marker's names are
// the locale's), each digit the font's widest.
int WidestClockText(const QFont& font)
{
    const QFontMetrics metrics(font);
    QChar widestDigit = QLatin1Char('0');
    for (char16_t digit = u'1'; digit <= u'9'; ++digit) {
        if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widestDigit))
            widestDigit = QChar(digit);
    }
    int widest = 0;
    for (int day = 0; day < 7; ++day) {
        for (const int hour : {10, 22}) {
            std::tm fields{};
            fields.tm_year = 2026 - 1900;
            fields.tm_mday = 4 + day;  // 4 January 2026 is a Sunday
            fields.tm_hour = hour;
            fields.tm_isdst = -1;
            QString text = QString::fromStdWString(FormatClockText(std::mktime(&fields)));
            for (QChar& c : text) {
                if (c.isDigit())
                    c = widestDigit;
            }
            widest = std::max(widest, metrics.horizontalAdvance(text));
        }
    }
    return widest;
}

void CreateClockText(CStaticColorEx& text, int rowId, const QString& initial, QWidget* parent)
{
    const RECT rect = CalcAnchoredRect(ClientRect(parent), GetSkinLayout(rowId));
    text.Create(initial, WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, rect, parent, kClockControlId);
    text.SetTextColor(kClockText);
    UseSkinFont(text, kInkFontNormal);
}

}  // namespace

CZephaMainControl::CZephaMainControl(ShellContext& context) : m_context(context) {}

CZephaMainControl::~CZephaMainControl() = default;

void CZephaMainControl::CreateTitleBarControls(QWidget* parent)
{
    for (std::size_t i = 0; i < kButtonCount; ++i) {
        if (kTitleButtons[i].window != Window::None)
            CreateTitleButton(m_buttons[i], kTitleButtons[i], parent);
    }
}

void CZephaMainControl::CreateClockTexts(QWidget* parent)
{
    CreateClockText(m_recordTime, ID_TITLE_RECORD_TIME, QStringLiteral("00:00:00"), parent);
    m_recordTime.SetTextAlign(0);
    CreateClockText(m_serverClockText, ID_TITLE_SERVER_CLOCK, QString(), parent);
    PlaceClockTexts(parent);
}

void CZephaMainControl::PlaceTitleBarControls(QWidget* parent)
{
    const RECT client = ClientRect(parent);
    for (std::size_t i = 0; i < kButtonCount; ++i) {
        if (!m_buttons[i].IsWindowCreated())
            continue;
        const RECT at = CalcAnchoredRect(client, GetSkinLayout(kTitleButtons[i].id));
        m_buttons[i].move(at.left, at.top);
    }
}

void CZephaMainControl::PlaceClockTexts(QWidget* parent)
{
    const RECT client = ClientRect(parent);
    for (auto [text, rowId] : {std::pair{&m_recordTime, ID_TITLE_RECORD_TIME},
                               std::pair{&m_serverClockText, ID_TITLE_SERVER_CLOCK}}) {
        if (text->IsWindowCreated()) {
            RECT r = CalcAnchoredRect(client, GetSkinLayout(rowId));
            if (text == &m_serverClockText) {
                // The clock's row is narrower than a long weekday's clock text: the clock
                // grows to the left, up to the status strip's start, until its widest
                // text fits.
                const int needed = WidestClockText(text->font()) + 2 * kClockTextPadding;
                const int leftmost = CalcAnchoredRect(client, GetSkinLayout(ID_TITLE_STATUS_TEXT)).left;
                r.left = std::max(std::min<int>(r.left, r.right - needed), std::min<int>(leftmost, r.left));
            }
            text->setGeometry(r.left, r.top, r.Width(), r.Height());
        }
    }
}

void CZephaMainControl::DestroyTitleBarControls()
{
    for (CGdipButtonStyle& button : m_buttons)
        button.DestroyWindow();
    m_statusText.DestroyWindow();
    m_recordTime.DestroyWindow();
    m_serverClockText.DestroyWindow();
}

void CZephaMainControl::StartServerClock(HWND window)
{
    SYSTEMTIME serverTime{};
    Portreeve_GetServerTime(serverTime);
    m_serverClock.Start(serverTime);
    platform::SetTimer(window, kServerClockTimer, kClockTimerMs);
}

void CZephaMainControl::OnTitleBarTimer(UINT_PTR timerId)
{
    if (timerId == kRecordTimeTimer && m_recordTime.IsWindowCreated()) {
        const IRecorderControl& recorder = m_context.Recorder();
        if (recorder.IsRecording() && !recorder.IsPaused())
            m_recordTime.SetWindowText(QString::fromStdWString(FormatRecordTime(++m_recordSeconds)));
    } else if (timerId == kServerClockTimer && m_serverClockText.IsWindowCreated()) {
        m_serverClockText.SetWindowText(QString::fromStdWString(m_serverClock.Text()));
    }
}

void CZephaMainControl::ResetRecordTime()
{
    m_recordSeconds = 0;
    if (m_recordTime.IsWindowCreated())
        m_recordTime.SetWindowText(QString::fromStdWString(FormatRecordTime(0)));
}

CGdipButtonStyle* CZephaMainControl::GetTitleButton(int id)
{
    for (std::size_t i = 0; i < kButtonCount; ++i) {
        if (kTitleButtons[i].id == id)
            return &m_buttons[i];
    }
    return nullptr;
}
