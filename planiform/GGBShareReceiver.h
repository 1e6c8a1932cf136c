#pragma once
// The page host's end of the web channel: the bridge script in the page calls
// updatedUIView with the value of "ggbvalue" when the page's share element is clicked.
#include <QObject>
#include <QString>

#include <functional>

class CGGBShareReceiver : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(const QString& value)>;
    CGGBShareReceiver(Handler handler, QObject* parent) : QObject(parent), m_handler(std::move(handler)) {}

    Q_INVOKABLE void updatedUIView(const QString& value) { m_handler(value); }

private:
    Handler m_handler;
};
