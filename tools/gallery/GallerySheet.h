#pragma once
// A gallery page: one sheet of samples with section titles and notes, shown in a
// window or rendered to a picture, with the place of each sample for the checks.
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <vector>

#include "platform/WinTypes.h"

constexpr int kMargin = 28;
constexpr int kGap = 24;
const QColor kSheet(232, 236, 242);
const QColor kTitleInk(45, 55, 72);
const QColor kNoteInk(110, 119, 134);
const QColor kAccent(59, 115, 217);

class GallerySheet : public QWidget {
public:
    struct Sample {
        QString name;
        QRect area;  // in the window
    };
    // The skin fonts of the page's heading, section titles and notes.
    struct Fonts {
        int heading;
        int title;
        int note;
    };

    GallerySheet(const QString& title, Fonts fonts);
    ~GallerySheet() override;

    const std::vector<Sample>& Samples() const { return m_samples; }
    // The whole sheet as it paints.
    QImage RenderSheet();

protected:
    void paintEvent(QPaintEvent* event) override;

    void AddSection(const QString& title, QPoint at);
    void AddNote(const QString& text, QPoint at);
    void AddSample(const QString& name, QWidget* widget);

    // Message boxes of the module's skin, side by side in rows from `y` (left below
    // the last row), each a sample named after its caption.
    struct BoxSample {
        const wchar_t* text;
        const wchar_t* caption;
        UINT style;
    };
    void AddMessageBoxes(const std::vector<BoxSample>& boxes, int sheetWidth, int& y);

private:
    struct Caption {
        QString text;
        QPoint at;
        bool title;
    };

    QString m_title;
    Fonts m_fonts;
    std::vector<Sample> m_samples;
    std::vector<Caption> m_captions;
};

// A dialog shown inside the sheet instead of in its own window.
template <class Dialog>
Dialog* Embedded(Dialog* dialog)
{
    dialog->setWindowFlags(Qt::Widget);
    dialog->Create();
    return dialog;
}

// A picture of a transient window (an open popup or list) placed in the sheet.
QLabel* Snapshot(QWidget* parent, QWidget& window);
