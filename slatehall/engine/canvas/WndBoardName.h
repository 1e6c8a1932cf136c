#pragma once
// CWndBoardName: the name of a user board in the top-left corner of its canvas, so
// that boards can be told apart in the grid. The canvas shows it in grid mode only.
#include <QWidget>

#include <string>

class CWndBoardName : public QWidget {
public:
    static constexpr int kControlId = 1;
    CWndBoardName(const std::wstring& name, QWidget* canvas);
    const std::wstring& Name() const { return m_name; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::wstring m_name;
};
