#pragma once
// The desktop board host's window: a tool bar and, under it, a host area with something
// to look at (a grid and a text), over which the desktop board lies through the
// exports of libGlasspane.so, as a program that lays the board over its own window
// does. It runs script lines: export calls and mouse drags on the board.
#include <QWidget>

#include <string>

class GlassHostWindow : public QWidget {
public:
    GlassHostWindow();
    ~GlassHostWindow() override;

    // Makes and shows the board over the whole host area; false when it cannot be made.
    bool StartBoard();
    // Runs one script line; false (with `error` set) for a line it cannot run.
    bool RunLine(const std::string& line, std::string& error);
    QWidget* HostArea() const { return m_area; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool Drag(int x1, int y1, int x2, int y2, std::string& error);
    void AddToolButton(QWidget* bar, const QString& text, int tool);

    QWidget* m_area;
    bool m_followArea = false;  // the board follows the host area's size
};
