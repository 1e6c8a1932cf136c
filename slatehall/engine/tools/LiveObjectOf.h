#pragma once
// An object a tool shows in one canvas's live list while it works: a shape's preview,
// a focus rectangle, a rubber band. The tool owns it; the canvas only paints it, so it
// leaves that canvas's list before it is freed (unless the canvas has gone first).
// `Canvas` is a widget with AddLiveObject, RemoveLiveObject and InvalidateDocRect: the
// whiteboard's canvas (LiveObject.h) or the desktop board's.
#include <QPointer>

#include <memory>

#include "platform/Rect.h"

template <class T, class Canvas>
class CLiveObjectOf {
public:
    // Drops the object shown so far; `obj` joins `view`'s live list.
    void Show(Canvas& view, std::unique_ptr<T> obj)
    {
        Drop();
        m_obj = std::move(obj);
        m_view = &view;
        view.AddLiveObject(m_obj.get());
    }

    void Drop()
    {
        if (m_obj && m_view)
            m_view->RemoveLiveObject(m_obj.get());
        m_obj.reset();
    }

    // Drops it and repaints where it was, `margin` units around its rectangle.
    void Hide(int margin)
    {
        if (m_obj && m_view) {
            const RECT r = m_obj->GetRect();
            m_view->InvalidateDocRect({r.left - margin, r.top - margin, r.right + margin, r.bottom + margin});
        }
        Drop();
    }

    T* get() const { return m_obj.get(); }
    T* operator->() const { return m_obj.get(); }
    explicit operator bool() const { return m_obj != nullptr; }
    Canvas* View() const { return m_view; }

private:
    std::unique_ptr<T> m_obj;
    QPointer<Canvas> m_view;
};
