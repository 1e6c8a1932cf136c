#include "tools/glasshost/GlassHostWindow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <sstream>

#include "glasspane/Glasspane.h"
#include "platform/ui/Window.h"
#include "tools/hostscript/HostScript.h"

namespace {

// What lies under the board: a light grid with a line of text, so that the see-through
// parts of the board are plain to see.
class HostBackdrop : public QWidget {
public:
    explicit HostBackdrop(QWidget* parent) : QWidget(parent) { setAutoFillBackground(false); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xF4, 0xF1, 0xE8));
        painter.setPen(QColor(0xC8, 0xD8, 0xE8));
        for (int x = 0; x < width(); x += 40)
            painter.drawLine(x, 0, x, height());
        for (int y = 0; y < height(); y += 40)
            painter.drawLine(0, y, width(), y);
        painter.setPen(QColor(0x30, 0x30, 0x30));
        painter.drawText(rect().adjusted(20, 20, -20, -20), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("The host window lies under the board: draw over it."));
    }
};

RECT AreaRect(const QWidget& area) { return RECT{0, 0, area.width(), area.height()}; }

void SendMouse(QWidget& target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), target.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

bool ReadRect(std::istream& in, RECT& rect)
{
    return static_cast<bool>(in >> rect.left >> rect.top >> rect.right >> rect.bottom);
}

}  // namespace

GlassHostWindow::GlassHostWindow() : m_area(nullptr)
{
    setWindowTitle(QStringLiteral("Glasspane host"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget(this);
    auto* buttons = new QHBoxLayout(bar);
    AddToolButton(bar, QStringLiteral("Select"), DESKTOOL_SELECT);
    AddToolButton(bar, QStringLiteral("Pen"), DESKTOOL_PEN);
    AddToolButton(bar, QStringLiteral("Line"), DESKTOOL_LINE);
    AddToolButton(bar, QStringLiteral("Rectangle"), DESKTOOL_RECTANGLE);
    AddToolButton(bar, QStringLiteral("Ellipse"), DESKTOOL_FILLED_ELLIPSE);
    AddToolButton(bar, QStringLiteral("Eraser"), DESKTOOL_ERASER_PEN);
    AddToolButton(bar, QStringLiteral("Area eraser"), DESKTOOL_ERASER_AREA);
    AddToolButton(bar, QStringLiteral("Move"), DESKTOOL_MOVE_OBJECT);
    AddToolButton(bar, QStringLiteral("Undo"), DESKTOOL_UNDO);
    AddToolButton(bar, QStringLiteral("Redo"), DESKTOOL_REDO);
    AddToolButton(bar, QStringLiteral("Clear"), DESKTOOL_CLEAR_PAGE);
    buttons->addStretch();
    layout->addWidget(bar);
    m_area = new HostBackdrop(this);
    layout->addWidget(m_area, 1);
    resize(1000, 720);
}

GlassHostWindow::~GlassHostWindow() { Glasspane_Delete(); }

void GlassHostWindow::AddToolButton(QWidget* bar, const QString& text, int tool)
{
    auto* button = new QPushButton(text, bar);
    connect(button, &QPushButton::clicked, this,
            [tool] { Glasspane_SetDrawTool(static_cast<eDesktopDrawTool>(tool)); });
    bar->layout()->addWidget(button);
}

bool GlassHostWindow::StartBoard()
{
    QApplication::processEvents();
    if (!Glasspane_Create(platform::HandleOf(m_area), AreaRect(*m_area)))
        return false;
    m_followArea = true;
    Glasspane_SetColor(0x0000FF);
    Glasspane_SetDrawTool(DESKTOOL_PEN);
    return Glasspane_Start() == 1;
}

void GlassHostWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_followArea) {
        QApplication::processEvents();
        Glasspane_Resize(platform::HandleOf(m_area), AreaRect(*m_area));
    }
}

bool GlassHostWindow::Drag(int x1, int y1, int x2, int y2, std::string& error)
{
    // The board is a window of the library's over the host area: the press goes to
    // whatever window lies under the point, as the mouse's would.
    const QPoint from(x1, y1);
    const QPoint to(x2, y2);
    QWidget* target = m_area->childAt(from);
    if (!target) {
        error = "no board under the point";
        return false;
    }
    constexpr int kSteps = 8;
    const auto at = [&](QPoint p) { return target->mapFrom(m_area, p); };
    SendMouse(*target, QEvent::MouseButtonPress, at(from), Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= kSteps; ++i)
        SendMouse(*target, QEvent::MouseMove, at(from + (to - from) * i / kSteps), Qt::NoButton, Qt::LeftButton);
    SendMouse(*target, QEvent::MouseButtonRelease, at(to), Qt::LeftButton, Qt::NoButton);
    return true;
}

bool GlassHostWindow::RunLine(const std::string& line, std::string& error)
{
    std::istringstream in(line);
    std::string command;
    in >> command;
    RECT rect{};
    if (command == "create" && ReadRect(in, rect)) {
        if (!Glasspane_Create(platform::HandleOf(m_area), rect)) {
            error = "the board was not made";
            return false;
        }
        return true;
    }
    if (command == "resize" && ReadRect(in, rect)) {
        Glasspane_Resize(platform::HandleOf(m_area), rect);
        return true;
    }
    if (command == "start") {
        if (Glasspane_Start() != 1) {
            error = "no board to start";
            return false;
        }
        return true;
    }
    if (command == "delete") {
        Glasspane_Delete();
        m_followArea = false;
        return true;
    }
    unsigned long value = 0;
    if (command == "tool" && (in >> value)) {
        Glasspane_SetDrawTool(static_cast<eDesktopDrawTool>(value));
        return true;
    }
    if (command == "color" && (in >> std::hex >> value)) {
        Glasspane_SetColor(static_cast<DWORD>(value));  // 0xBBGGRR
        return true;
    }
    if (command == "width" && (in >> value)) {
        Glasspane_SetLineWidth(static_cast<int>(value));
        return true;
    }
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (command == "drag" && (in >> x1 >> y1 >> x2 >> y2))
        return Drag(x1, y1, x2, y2, error);
    if (const std::optional<bool> shared = RunSharedHostLine(*this, command, in, error))
        return *shared;
    error = "cannot run: " + line;
    return false;
}
