#include "tools/gallery/GallerySheet.h"

#include <QPainter>

#include "uikit/CustMessageBox.h"
#include "uikit/SkinTables.h"

GallerySheet::GallerySheet(const QString& title, Fonts fonts) : m_title(title), m_fonts(fonts)
{
    setWindowTitle(title);
}

GallerySheet::~GallerySheet() = default;

void GallerySheet::AddSection(const QString& title, QPoint at) { m_captions.push_back({title, at, true}); }

void GallerySheet::AddNote(const QString& text, QPoint at) { m_captions.push_back({text, at, false}); }

void GallerySheet::AddSample(const QString& name, QWidget* widget)
{
    widget->show();
    m_samples.push_back({name, widget->geometry()});
}

void GallerySheet::AddMessageBoxes(const std::vector<BoxSample>& boxes, int sheetWidth, int& y)
{
    int x = kMargin;
    int rowHeight = 0;
    for (const BoxSample& b : boxes) {
        auto* box = Embedded(new CCustMessageBox(this, b.text, b.caption, b.style));
        if (x + box->width() > sheetWidth - kMargin) {
            x = kMargin;
            y += rowHeight + kGap;
            rowHeight = 0;
        }
        box->move(x, y);
        AddSample(QStringLiteral("message box %1").arg(QString::fromWCharArray(b.caption)), box);
        x += box->width() + kGap;
        rowHeight = std::max(rowHeight, box->height());
    }
    y += rowHeight + 44;
}

void GallerySheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kSheet);
    painter.fillRect(QRect(0, 0, width(), 4), kAccent);
    painter.setFont(GetSkinFont(m_fonts.heading).font.value_or(font()));
    painter.setPen(kTitleInk);
    painter.drawText(QPoint(kMargin, 42), m_title);
    const QFont title = GetSkinFont(m_fonts.title).font.value_or(font());
    const QFont note = GetSkinFont(m_fonts.note).font.value_or(font());
    for (const Caption& caption : m_captions) {
        painter.setFont(caption.title ? title : note);
        painter.setPen(caption.title ? kTitleInk : kNoteInk);
        painter.drawText(caption.at + QPoint(0, caption.title ? 14 : 0), caption.text);
    }
}

QImage GallerySheet::RenderSheet()
{
    QImage sheet(size(), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(kSheet);
    render(&sheet, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    return sheet;
}

QLabel* Snapshot(QWidget* parent, QWidget& window)
{
    auto* label = new QLabel(parent);
    label->setPixmap(window.grab());
    label->resize(window.size());
    return label;
}
