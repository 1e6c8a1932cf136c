#pragma once
// A tooltip control: tools (areas of an owner window, or the whole window) with a
// text each. When the owner is asked for a tooltip (the mouse rests over it), the text
// of the tool under the mouse is shown; an empty text shows nothing. The control
// belongs to its creator and forgets its owner when the owner goes.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

#include "platform/Rect.h"
#include "platform/WinTypes.h"

class CToolTipCtrl : public QObject {
public:
    CToolTipCtrl() = default;
    ~CToolTipCtrl() override;

    BOOL Create(QWidget* owner);
    BOOL IsCreated() const { return !m_owner.isNull(); }

    // A tool over `rect` of the owner; an empty rectangle covers the whole owner.
    BOOL AddTool(const QString& text, const RECT& rect = {}, UINT id = 0);
    void DelTool(UINT id);
    void UpdateTipText(const QString& text, UINT id);
    // Texts made at the moment they are asked for, by the point in the owner (the
    // request-text notification of a tooltip); an empty text shows nothing.
    void SetTextCallback(std::function<QString(const QPoint&)> textAt) { m_textAt = std::move(textAt); }

    // The text that a rest of the mouse at `point` (owner coordinates) shows.
    QString TextAt(const QPoint& point) const;
    int GetToolCount() const { return static_cast<int>(m_tools.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Tool {
        UINT id;
        RECT rect;
        QString text;
    };

    QPointer<QWidget> m_owner;
    std::vector<Tool> m_tools;
    std::function<QString(const QPoint&)> m_textAt;
};
