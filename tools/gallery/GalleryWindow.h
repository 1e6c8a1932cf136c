#pragma once
// One sheet with every control of the kit, as the board library's skin, layout rows
// and texts make them: message boxes, a popup dialog, image and bitmap buttons in each
// state, the colour picker with its popup, static texts, edits, the group list, the
// font list and the dialog background modes.
#include <QImage>
#include <QWidget>

#include <vector>

class GalleryWindow : public QWidget {
public:
    struct Sample {
        QString name;
        QRect area;  // in the window
    };

    GalleryWindow();
    ~GalleryWindow() override;

    const std::vector<Sample>& Samples() const { return m_samples; }
    // The whole sheet as it paints.
    QImage RenderSheet();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Caption {
        QString text;
        QPoint at;
        bool title;
    };

    void AddSection(const QString& title, QPoint at);
    void AddNote(const QString& text, QPoint at);
    void AddSample(const QString& name, QWidget* widget);
    void BuildMessageBoxes(int& y);
    void BuildPopupColourAndFonts(int& y);
    void BuildButtons(int& y);
    void BuildTextsAndEdits(int& y);
    void BuildListAndBackgrounds(int& y);

    std::vector<Sample> m_samples;
    std::vector<Caption> m_captions;
};
