#pragma once
// A drop-down list whose box shows its current entry whole when it fits the box's text
// field, and otherwise the entry's start and end around an ellipsis ("Wło…[1/12]"),
// with the whole entry as the box's tooltip. The entries in the open list are shown
// whole, as the list's own view draws them.
#include <QComboBox>
#include <QString>

class QFont;
class QStyleOptionComboBox;

// `text` whole when it fits `width` pixels in `font`, else its start and its end around
// an ellipsis, as wide as fits: the width measured in whole pixels never exceeds `width`.
QString MiddleElided(const QFont& font, const QString& text, int width);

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
