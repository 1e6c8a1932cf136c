#pragma once
// A drop-down list whose box shows its current entry whole when it fits the box's text
// field, and otherwise the entry's start and end around an ellipsis ("Wło…[1/12]"),
// with the whole entry as the box's tooltip. The entries in the open list are shown
// whole, as the list's own view draws them.
#include <QComboBox>
#include <QString>

class QStyleOptionComboBox;

class CMiddleElidedCombo : public QComboBox {
public:
    explicit CMiddleElidedCombo(QWidget* parent = nullptr);

    // The current entry as the box draws it.
    QString ShownText() const;
    // The width the box's text field gives the entry.
    int TextFieldWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int TextFieldWidth(const QStyleOptionComboBox& option) const;
};
