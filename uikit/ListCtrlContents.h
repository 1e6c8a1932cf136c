#pragma once
// A report-style list that keeps Enter, Esc, Left and Up for itself: in a dialog these
// keys reach the list (and an open label editor) instead of pressing the dialog's
// default button or closing it. Every key the list gets is also told to `onKeyDown`
// (the list's key-down notification to its dialog).
#include <QTreeWidget>

#include <functional>

class CListCtrlContents : public QTreeWidget {
public:
    explicit CListCtrlContents(QWidget* parent = nullptr);

    std::function<void(int key)> onKeyDown;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
