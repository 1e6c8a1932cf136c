#include "uikit/ColourPopup.h"

#include <QApplication>
#include <QColorDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

#include "platform/ui/ModalService.h"
#include "platform/ui/RectConvert.h"
#include "platform/ui/Window.h"
#include "uikit/SysColors.h"

namespace {

// The kit's flat look: white sheet, a light border, the accent blue for the item
// under the mouse and the chosen one.
const QColor kSheet(Qt::white);
const QColor kBorder(200, 207, 219);
const QColor kSeparator(227, 231, 238);
const QColor kHoverFill(238, 244, 255);
const QColor kHoverBorder(143, 176, 236);
const QColor kChosenFill(226, 235, 252);
const QColor kAccent(59, 115, 217);
const QColor kSwatchOutline(0, 0, 0, 60);
const QColor kText(51, 51, 51);

constexpr int kEdgeMetric = 2;  // the width of a window edge (the margin)
constexpr int kBoxSize = 18;

}  // namespace

const CColourPopup::NamedColour CColourPopup::kColours[kColourCount] = {
    {L"Black", RGB(0, 0, 0)},
    {L"Brown", RGB(165, 42, 0)},
    {L"Dark Olive Green", RGB(0, 64, 64)},
    {L"Dark Green", RGB(0, 85, 0)},
    {L"Dark Teal", RGB(0, 0, 94)},
    {L"Dark blue", RGB(0, 0, 139)},
    {L"Indigo", RGB(75, 0, 130)},
    {L"Dark grey", RGB(40, 40, 40)},
    {L"Dark red", RGB(139, 0, 0)},
    {L"Orange", RGB(255, 104, 32)},
    {L"Dark yellow", RGB(139, 139, 0)},
    {L"Green", RGB(0, 147, 0)},
    {L"Teal", RGB(56, 142, 142)},
    {L"Blue", RGB(0, 0, 255)},
    {L"Blue-grey", RGB(123, 123, 192)},
    {L"Grey - 40", RGB(102, 102, 102)},
    {L"Red", RGB(255, 0, 0)},
    {L"Light orange", RGB(255, 173, 91)},
    {L"Lime", RGB(50, 205, 50)},
    {L"Sea green", RGB(60, 179, 113)},
    {L"Aqua", RGB(127, 255, 212)},
    {L"Light blue", RGB(125, 158, 192)},
    {L"Violet", RGB(128, 0, 128)},
    {L"Grey - 50", RGB(127, 127, 127)},
    {L"Pink", RGB(255, 192, 203)},
    {L"Gold", RGB(255, 215, 0)},
    {L"Yellow", RGB(255, 255, 0)},
    {L"Bright green", RGB(0, 255, 0)},
    {L"Turquoise", RGB(64, 224, 208)},
    {L"Skyblue", RGB(192, 255, 255)},
    {L"Plum", RGB(72, 0, 72)},
    {L"Light grey", RGB(192, 192, 192)},
    {L"Rose", RGB(255, 228, 225)},
    {L"Tan", RGB(210, 180, 140)},
    {L"Light yellow", RGB(255, 255, 224)},
    {L"Pale green ", RGB(152, 251, 152)},
    {L"Pale turquoise", RGB(175, 238, 238)},
    {L"Pale blue", RGB(104, 131, 139)},
    {L"Lavender", RGB(230, 230, 250)},
    {L"White", RGB(255, 255, 255)},
};

CColourPopup::CColourPopup(POINT at, COLORREF colour, HWND parent, const QString& defaultText,
                           const QString& customText)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint),
      m_parent(parent),
      m_defaultText(defaultText),
      m_customText(customText),
      m_boxSize(std::max(kBoxSize, 2 * kEdgeMetric + 7)),
      m_margin(kEdgeMetric),
      m_starting(colour),
      m_result(colour)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    m_chosen = FindItem(colour);
    LayOut(at);
    m_toolTip.Create(this);
    for (int i = 0; i < kColourCount; ++i)
        m_toolTip.AddTool(QString::fromWCharArray(kColours[i].name), platform::ToRECT(ItemRect(i)),
                          static_cast<UINT>(i + 1));
    m_current = m_chosen;
    show();
}

CColourPopup::~CColourPopup() = default;

int CColourPopup::FindItem(COLORREF colour) const
{
    if (colour == CLR_DEFAULT && !m_defaultText.isEmpty())
        return kItemDefault;
    for (int i = 0; i < kColourCount; ++i) {
        if (kColours[i].colour == colour)
            return i;
    }
    return m_customText.isEmpty() ? kItemNone : kItemCustom;
}

void CColourPopup::LayOut(POINT at)
{
    const int M = m_margin;
    const int B = m_boxSize;
    const QFontMetrics metrics(font());
    int textWidth = 0;
    int textHeight = 0;
    for (const QString* text : {&m_defaultText, &m_customText}) {
        if (text->isEmpty())
            continue;
        textWidth = std::max(textWidth, metrics.horizontalAdvance(*text));
        textHeight = std::max(textHeight, metrics.height());
    }
    const int rowHeight = textHeight + 4 * M + 2;
    int w = kColumns * B + 2 * M;
    int h = kRows * B + 2 * M;
    if (!m_defaultText.isEmpty() || !m_customText.isEmpty())
        w = std::max(w, textWidth + 2 * M);
    if (!m_defaultText.isEmpty()) {
        m_defaultRect = QRect(M, M, w - 2 * M, M + rowHeight);
        m_gridTop = m_defaultRect.height() + M;
        h += m_defaultRect.height() + 2 * M;
    }
    if (!m_customText.isEmpty()) {
        m_customRect = QRect(M, h, w - 2 * M, M + rowHeight);
        h += m_customRect.height() + 2 * M;
    }
    QPoint topLeft(at.x, at.y);
    const QScreen* screen = QGuiApplication::screenAt(topLeft);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->geometry();
        if (topLeft.x() < area.left())
            topLeft.setX(area.left());
        if (topLeft.y() + h > area.bottom() + 1) {
            const QWidget* button = platform::FromHandle(m_parent);
            topLeft.setY(topLeft.y() - h - (button ? button->height() : 0));
        }
    }
    setGeometry(QRect(topLeft, QSize(w, h)));
}

QRect CColourPopup::ItemRect(int item) const
{
    if (item == kItemDefault)
        return m_defaultRect;
    if (item == kItemCustom)
        return m_customRect;
    if (item < 0 || item >= kColourCount)
        return {};
    const int column = item % kColumns;
    const int row = item / kColumns;
    return QRect(column * m_boxSize + m_margin, row * m_boxSize + m_margin + m_gridTop, m_boxSize, m_boxSize);
}

int CColourPopup::ItemAt(const QPoint& point) const
{
    if (!m_customRect.isEmpty() && m_customRect.contains(point))
        return kItemCustom;
    if (!m_defaultRect.isEmpty() && m_defaultRect.contains(point))
        return kItemDefault;
    const int x = point.x() - m_margin;
    const int y = point.y() - m_margin - m_gridTop;
    if (x < 0 || y < 0)
        return kItemNone;
    const int column = x / m_boxSize;
    const int row = y / m_boxSize;
    const int index = row * kColumns + column;
    if (column >= kColumns || row >= kRows || index >= kColourCount)
        return kItemNone;
    return index;
}

bool CColourPopup::Exists(int item) const
{
    if (item == kItemDefault)
        return !m_defaultText.isEmpty();
    if (item == kItemCustom)
        return !m_customText.isEmpty();
    return item >= 0 && item < kColourCount;
}

COLORREF CColourPopup::ItemColour(int item) const
{
    if (item >= 0 && item < kColourCount)
        return kColours[item].colour;
    if (item == kItemDefault)
        return CLR_DEFAULT;
    return m_starting;
}

int CColourPopup::NextItem(int key) const
{
    constexpr int first = 0;
    constexpr int last = kColourCount - 1;
    const bool hasDefault = Exists(kItemDefault);
    const bool hasCustom = Exists(kItemCustom);
    // The automatic row counts as a row above the grid, the custom row as one below.
    const auto aboveTheGrid = [&] { return hasDefault ? kItemDefault : hasCustom ? kItemCustom : last; };
    const auto belowTheGrid = [&] { return hasCustom ? kItemCustom : hasDefault ? kItemDefault : first; };
    const int i = m_current;
    // From a row (or from nothing), Left and Up go backwards, Right and Down forwards.
    const bool backwards = key == Qt::Key_Left || key == Qt::Key_Up;
    if (i == kItemDefault)
        return backwards ? (hasCustom ? kItemCustom : last) : first;
    if (i == kItemCustom)
        return backwards ? last : (hasDefault ? kItemDefault : first);
    if (i == kItemNone)
        return backwards ? last : first;
    switch (key) {
    case Qt::Key_Left: return i > 0 ? i - 1 : aboveTheGrid();
    case Qt::Key_Right: return i < last ? i + 1 : belowTheGrid();
    case Qt::Key_Up: return i >= kColumns ? i - kColumns : aboveTheGrid();
    case Qt::Key_Down: return i + kColumns < kColourCount ? i + kColumns : belowTheGrid();
    default: return i;
    }
}

void CColourPopup::ChangeSelection(int item)
{
    m_current = item;
    update();
    platform::SendMessage(m_parent, WM_COLORPICK_CHANGED, ItemColour(item), 0);
}

void CColourPopup::EndSelection(bool accept)
{
    if (m_ended || m_inColourDialog)
        return;
    COLORREF colour = m_starting;
    if (accept && m_current == kItemCustom) {
        // The popup gives way to the colour dialog and ends with its answer.
        m_inColourDialog = true;
        hide();
        QColorDialog dialog(ToQColor(m_starting));
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        platform::ModalRequest request;
        request.caption = dialog.windowTitle().toStdWString();
        const int result = platform::RunModal(dialog, request);
        m_inColourDialog = false;
        if (result == QDialog::Accepted)
            colour = FromQColor(dialog.currentColor());
        else
            accept = false;
    } else if (accept) {
        colour = ItemColour(m_current);
    }
    m_ended = true;
    m_result = colour;
    const HWND parent = m_parent;
    close();
    platform::SendMessage(parent, accept ? WM_COLORPICK_ACCEPTED : WM_COLORPICK_CANCELLED, colour, 0);
}

void CColourPopup::mouseMoveEvent(QMouseEvent* event)
{
    const int item = ItemAt(event->position().toPoint());
    if (item != kItemNone && item != m_current)
        ChangeSelection(item);
}

void CColourPopup::mousePressEvent(QMouseEvent* event)
{
    // Taken here, so that a press outside does not close the popup before the release.
    event->accept();
}

void CColourPopup::mouseReleaseEvent(QMouseEvent* event)
{
    EndSelection(rect().contains(event->position().toPoint()));
}

void CColourPopup::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        EndSelection(true);
        return;
    case Qt::Key_Escape:
        EndSelection(false);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int next = NextItem(event->key());
        if (next != m_current)
            ChangeSelection(next);
        return;
    }
    default:
        QWidget::keyPressEvent(event);
    }
}

void CColourPopup::closeEvent(QCloseEvent* event)
{
    if (m_inColourDialog) {
        event->ignore();
        return;
    }
    // Closed from outside (the application gave the popup up): the choice is cancelled.
    if (!m_ended)
        EndSelection(false);
    QWidget::closeEvent(event);
}

void CColourPopup::DrawItem(QPainter& painter, int item) const
{
    const QRect r = ItemRect(item);
    if (r.isEmpty())
        return;
    const bool current = item == m_current;
    const bool chosen = item == m_chosen;
    const QRectF cell = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (current || chosen) {
        painter.setPen(QPen(current ? kHoverBorder : kAccent, 1));
        painter.setBrush(current ? kHoverFill : kChosenFill);
        painter.drawRoundedRect(cell, 3, 3);
    }
    painter.restore();
    const int inset = m_margin + 1;
    if (item >= 0) {
        const QRect swatch = r.adjusted(inset, inset, -inset, -inset);
        painter.fillRect(swatch, ToQColor(kColours[item].colour));
        painter.setPen(kSwatchOutline);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));
        return;
    }
    const QString& text = item == kItemDefault ? m_defaultText : m_customText;
    if (item == kItemDefault) {
        // A swatch-like frame around the automatic row's text.
        painter.setPen(kBorder);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r.adjusted(2 * m_margin, 2 * m_margin, -2 * m_margin - 1, -2 * m_margin - 1));
    }
    painter.setPen(kText);
    painter.setFont(font());
    painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
}

void CColourPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kSheet);
    DrawItem(painter, kItemDefault);
    for (int i = 0; i < kColourCount; ++i)
        DrawItem(painter, i);
    if (!m_customRect.isEmpty()) {
        painter.setPen(kSeparator);
        const int y = m_customRect.top();
        painter.drawLine(m_customRect.left() + 2 * m_margin, y, m_customRect.right() - 2 * m_margin, y);
        DrawItem(painter, kItemCustom);
    }
    painter.setPen(kBorder);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
