#pragma once
// Helpers of the kit's widget tests: the board's skin and texts loaded, mouse and key
// events sent straight to a widget, a window that records the messages it gets, and
// widgets rendered into images for pixel checks.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <vector>

#include "platform/ui/Window.h"
#include "uikit/BoardSkinTables.h"
#include "uikit/Language.h"
#include "uikit/SkinTables.h"

namespace kittest {

// Loads the board library's skin tables, Korean texts and skin pictures.
inline void LoadBoardSkin(LANGID language = 1042)
{
    InitSkinTables(BoardSkinTables());
    ChangeSkinLanguage(language);
    InitSkinResources();
}

inline void Mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                  Qt::MouseButtons buttons = Qt::LeftButton)
{
    if (type == QEvent::MouseButtonRelease)
        buttons &= ~Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void MoveTo(QWidget* widget, QPoint at, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void Click(QWidget* widget, QPoint at)
{
    Mouse(widget, QEvent::MouseButtonPress, at);
    Mouse(widget, QEvent::MouseButtonRelease, at);
}

inline void Enter(QWidget* widget, QPoint at = {1, 1})
{
    QEnterEvent event{QPointF(at), QPointF(at), QPointF(widget->mapToGlobal(at))};
    QApplication::sendEvent(widget, &event);
}

inline void Leave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

inline void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &release);
}

// A widget and its children as they paint, on a transparent image.
inline QImage Render(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A strip of equal frames, each filled with its own colour.
inline QImage ColourStrip(const std::vector<QColor>& colours, int frameWidth, int height)
{
    QImage strip(frameWidth * static_cast<int>(colours.size()), height, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&strip);
    for (std::size_t i = 0; i < colours.size(); ++i)
        painter.fillRect(static_cast<int>(i) * frameWidth, 0, frameWidth, height, colours[i]);
    return strip;
}

struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    friend bool operator==(const Message&, const Message&) = default;
};

// A parent window that records every message it gets.
class Recorder : public QWidget, public platform::MessageWindow {
public:
    Recorder() : MessageWindow(this) { resize(400, 300); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        messages.push_back({message, wParam, lParam});
        return 1;
    }

    std::vector<Message> Only(UINT message) const
    {
        std::vector<Message> found;
        for (const Message& m : messages)
            if (m.message == message)
                found.push_back(m);
        return found;
    }

    std::vector<Message> messages;
};

}  // namespace kittest
