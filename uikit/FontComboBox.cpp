#include "uikit/FontComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolBar>

#include <algorithm>
#include <cwchar>

#include "uikit/BoardSkinTables.h"
#include "uikit/SkinTables.h"

namespace {

constexpr int kIconWidth = 16;
constexpr int kTextIndent = 22;
constexpr int kMinItemHeight = 16;
constexpr int kOwnFaceGrowth = 4;  // pixels added to the GUI font's height for a name in its own face

bool BoolProperty(const QObject* object, const char* name)
{
    const QVariant value = object->property(name);
    return !value.isValid() || value.toBool();
}

int CollateCompare(const QString& a, const QString& b)
{
    return std::wcscoll(a.toStdWString().c_str(), b.toStdWString().c_str());
}

// The height of the program's GUI font, in pixels.
int GuiFontPixels()
{
    const QFont gui = QApplication::font();
    if (gui.pixelSize() > 0)
        return gui.pixelSize();
    return std::max(1, static_cast<int>(gui.pointSizeF() * 96.0 / 72.0 + 0.5));
}

}  // namespace

// Draws an item: the focus frame, the selection, the font-kind icon and the name.
class CFontComboBox::ItemDelegate : public QStyledItemDelegate {
public:
    explicit ItemDelegate(CFontComboBox* combo) : QStyledItemDelegate(combo), m_combo(combo) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const FontInfo* info = m_combo->GetFontInfo(index.row());
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        painter->fillRect(option.rect, selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base));
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(palette.color(QPalette::Highlight).darker(120), 1, Qt::DotLine));
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        QRect r = option.rect;
        if (info && (info->fontType & (TRUETYPE_FONTTYPE | DEVICE_FONTTYPE))) {
            const QImage& icons = Icons();
            if (!icons.isNull()) {
                const int image = (info->fontType & DEVICE_FONTTYPE) ? 0 : 1;
                const QRect source(image * kIconWidth, 0, kIconWidth, icons.height());
                painter->drawImage(QPoint(r.left(), r.top() + (r.height() - icons.height()) / 2), icons, source);
            }
        }
        r.setLeft(r.left() + kTextIndent);
        QFont face = m_combo->font();
        if (info && DrawUsingFont() && !info->symbol) {
            face = QApplication::font();
            face.setFamilies({info->faceName});
            face.setPixelSize(GuiFontPixels() + kOwnFaceGrowth);
        }
        painter->setFont(face);
        painter->setPen(selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text));
        painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, index.data().toString());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int text = QFontMetrics(m_combo->font()).height();
        const int own = GuiFontPixels() + kOwnFaceGrowth + 4;
        return QSize(m_combo->width(), std::max({kMinItemHeight, text, DrawUsingFont() ? own : 0}));
    }

private:
    // The two font-kind icons (device, TrueType) with white as the mask colour, made
    // on first draw.
    const QImage& Icons() const
    {
        if (!m_iconsLoaded) {
            m_iconsLoaded = true;
            QImage strip = LoadBitmapResource(kBitmapFontTypes).convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < strip.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(strip.scanLine(y));
                for (int x = 0; x < strip.width(); ++x)
                    if ((row[x] & 0xFFFFFF) == 0xFFFFFF)
                        row[x] = 0;
            }
            m_icons = strip;
        }
        return m_icons;
    }

    CFontComboBox* m_combo;
    mutable bool m_iconsLoaded = false;
    mutable QImage m_icons;
};

CFontComboBox::CFontComboBox(QWidget* parent) : QComboBox(parent)
{
    m_onToolbar = qobject_cast<QToolBar*>(parent) != nullptr;
    setItemDelegate(new ItemDelegate(this));
    setCursor(Qt::ArrowCursor);
}

CFontComboBox::~CFontComboBox() = default;

bool& CFontComboBox::DrawUsingFont()
{
    static bool drawUsingFont = true;
    return drawUsingFont;
}

BOOL CFontComboBox::SelectFont(const QString& face)
{
    for (int i = 0; i < count(); ++i) {
        const FontInfo* info = GetFontInfo(i);
        if (info && info->faceName == face) {
            setCurrentIndex(i);
            return TRUE;
        }
    }
    return FALSE;
}

const CFontComboBox::FontInfo* CFontComboBox::GetFontInfo(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    bool ok = false;
    const int record = itemData(index).toInt(&ok);
    if (!ok || record < 0 || static_cast<std::size_t>(record) >= m_fonts.size())
        return nullptr;
    return &m_fonts[static_cast<std::size_t>(record)];
}

void CFontComboBox::OnInitControl()
{
    if (m_onToolbar)
        return;
    DrawUsingFont() = BoolProperty(this, "MFCComboBox_DrawUsingFont");
    FillFonts(BoolProperty(this, "MFCComboBox_ShowTrueTypeFonts"), BoolProperty(this, "MFCComboBox_ShowRasterTypeFonts"),
              BoolProperty(this, "MFCComboBox_ShowDeviceTypeFonts"));
}

std::vector<CFontComboBox::FontInfo> CFontComboBox::EnumerateFonts() const
{
    std::vector<FontInfo> fonts;
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(family))
            continue;
        FontInfo info;
        info.faceName = family;
        info.fontType = QFontDatabase::isSmoothlyScalable(family) ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE;
        info.pitchAndFamily = QFontDatabase::isFixedPitch(family) ? 1 : 2;
        info.symbol = QFontDatabase::writingSystems(family).contains(QFontDatabase::Symbol);
        fonts.push_back(info);
    }
    return fonts;
}

void CFontComboBox::FillFonts(bool trueType, bool raster, bool device)
{
    clear();
    m_fonts.clear();
    for (const FontInfo& info : EnumerateFonts()) {
        const bool wanted = ((info.fontType & TRUETYPE_FONTTYPE) && trueType) ||
                            ((info.fontType & DEVICE_FONTTYPE) && device) ||
                            (!(info.fontType & (TRUETYPE_FONTTYPE | DEVICE_FONTTYPE)) && raster);
        if (!wanted || findText(info.faceName, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
            continue;
        int at = 0;
        while (at < count() && CollateCompare(itemText(at), info.faceName) <= 0)
            ++at;
        m_fonts.push_back(info);
        insertItem(at, info.faceName, static_cast<int>(m_fonts.size() - 1));
    }
}

void CFontComboBox::keyPressEvent(QKeyEvent* event)
{
    if (!m_onToolbar) {
        const bool plain = !(event->modifiers() & (Qt::AltModifier | Qt::ControlModifier));
        switch (event->key()) {
        case Qt::Key_Tab:
            focusNextChild();
            return;
        case Qt::Key_Escape:
            window()->setFocus();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (plain && !view()->isVisible()) {
                showPopup();
                return;
            }
            break;
        default:
            break;
        }
    }
    QComboBox::keyPressEvent(event);
}
