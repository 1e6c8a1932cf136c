// Renders kit dialogs with the board's skin, texts and layout rows into PNG files that
// are kept in SUITE_ARTIFACT_DIR when it names a folder, for a person to look at, and checks
// that the pictures landed where the layout rows say.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QPainter>
#include <QPainterPath>

#include <cstdlib>

#include "platform/ui/RectConvert.h"
#include "uikit/BoardSkinTables.h"
#include "uikit/Language.h"
#include "uikit/NineGrid.h"
#include "testing/ReviewPictures.h"
#include "testing/TestFolder.h"

namespace {

// The review folder when one is named (testing/ReviewPictures.h), else this test
// program's own temporary folder.
QString ArtifactFolder()
{
    static const TestFolder own;
    return QString::fromStdString(PictureFolder(own.Path()).string());
}

QColor Colour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The box and popup skins' nine cells: columns 0-25-350-400, rows 0-34-113-167.
const RECT kCells[9] = {{0, 0, 25, 34},    {25, 0, 350, 34},    {350, 0, 400, 34},
                        {0, 34, 25, 113},  {25, 34, 350, 113},  {350, 34, 400, 113},
                        {0, 113, 25, 167}, {25, 113, 350, 167}, {350, 113, 400, 167}};

// One frame of a layout row's image strip with a caption, as the kit's image buttons
// show it.
class StripButton : public QWidget {
public:
    StripButton(QWidget* parent, const SkinLayoutItem& row, QString text, int frame, bool accentText = false)
        : QWidget(parent), m_row(row), m_text(std::move(text)), m_frame(frame), m_accentText(accentText)
    {
        if (row.bitmap && row.frames > 0)
            resize(row.bitmap->width() / row.frames, row.bitmap->height());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_row.bitmap || m_row.frames <= 0)
            return;
        QPainter p(this);
        const int w = m_row.bitmap->width() / m_row.frames;
        p.drawImage(QPoint(0, 0), *m_row.bitmap, QRect(std::min(m_frame, m_row.frames - 1) * w, 0, w, height()));
        if (m_text.isEmpty())
            return;
        p.setFont(*GetSkinFont(0).font);
        p.setPen(m_frame == 3 ? QColor(160, 166, 176) : m_accentText ? QColor(Qt::white) : QColor(51, 51, 51));
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    SkinLayoutItem m_row;
    QString m_text;
    int m_frame;
    bool m_accentText;
};

// A skinned dialog: nine-grid background, caption in the title band, rounded corners.
class SkinnedDialog : public QDialog {
public:
    SkinnedDialog(int skinSlot, const SkinLayoutItem& row, QString caption, int captionInset)
        : m_background(GetSkinImage(skinSlot).bitmap), m_row(row), m_caption(std::move(caption)),
          m_captionInset(captionInset)
    {
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QPainterPath round;
        round.addRoundedRect(QRectF(rect()), 3, 3);
        p.setClipPath(round);
        if (m_background)
            DrawNineGrid(p, *m_background, kCells, width(), height());
        p.setFont(*GetSkinFont(1).font);
        p.setPen(Colour(m_row.captionColour));
        p.drawText(QRect(24, m_captionInset, width() - 48, 28 - m_captionInset),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_caption);
    }

private:
    SkinBitmap m_background;
    SkinLayoutItem m_row;
    QString m_caption;
    int m_captionInset;
};

QImage Render(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void Place(QWidget* widget, const RECT& client, int rowId)
{
    const RECT at = CalcAnchoredRect(client, GetSkinLayout(rowId));
    widget->move(at.left, at.top);
}

bool HasInk(const QImage& image, const QRect& area, const QColor& background)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) != background)
                return true;
    return false;
}

class SkinRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitSkinTables(BoardSkinTables());
        ChangeSkinLanguage(1042);
        InitSkinResources();
    }
};

}  // namespace

TEST_F(SkinRender, MessageBoxLayoutWithTheBoardSkin)
{
    // The message box: icon, text, help and close buttons and Yes/No, placed by rows
    // 4097 to 4103 in a box grown to its text.
    SkinnedDialog box(kSkinCommonBoxBg, GetSkinLayout(4097), QStringLiteral("판서 저장"), 5);
    const QString text = QStringLiteral("저장하지 않은 판서가 있습니다.\n지금 저장하시겠습니까?");
    QFont font = *GetSkinFont(0).font;
    const QRect measured = QFontMetrics(font).boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft, text);
    const SkinLayoutItem& iconRow = GetSkinLayout(4098);
    const int textLeft = iconRow.offsetLeft + iconRow.cx + 10;
    const int width = std::max(textLeft + measured.width() + 18, 2 * 78 + iconRow.cx + 2 * 18 + 10);
    const int height = iconRow.offsetTop + std::max(measured.height(), iconRow.cy) + 23 + 42;
    box.resize(width, height);
    const RECT client{0, 0, width, height};

    auto* icon = new StripButton(&box, SkinLayoutItem{.frames = 1, .bitmap = GetSkinImage(kSkinSymbolQuestion).bitmap},
                                 {}, 0);
    Place(icon, client, 4098);
    auto* message = new QWidget(&box);
    message->setGeometry(textLeft, icon->y() + std::max(0, (iconRow.cy - measured.height()) / 2), measured.width(),
                         measured.height());
    message->setFont(font);
    message->setAutoFillBackground(false);
    auto* help = new StripButton(&box, GetSkinLayout(4100), {}, 0);
    Place(help, client, 4100);
    auto* close = new StripButton(&box, GetSkinLayout(4101), {}, 1);  // as under the mouse
    Place(close, client, 4101);
    auto* yes = new StripButton(&box, GetSkinLayout(4102), LangQString(271), 0);
    Place(yes, client, 4102);
    auto* no = new StripButton(&box, GetSkinLayout(4103), LangQString(269), 0);
    Place(no, client, 4103);

    QImage image = Render(box);
    {
        QPainter p(&image);
        p.setFont(font);
        p.setPen(QColor(51, 51, 51));
        p.drawText(message->geometry(), Qt::AlignLeft, text);
    }
    const QString path = ArtifactFolder() + "/uikit_message_box.png";
    ASSERT_TRUE(image.save(path));
    std::printf("rendered %s\n", qPrintable(path));

    const QImage saved(path);
    ASSERT_EQ(saved.size(), QSize(width, height));
    EXPECT_EQ(saved.pixelColor(0, 0).alpha(), 0) << "rounded corner";
    EXPECT_EQ(saved.pixelColor(width / 2, 15), QColor(Qt::white)) << "title band";
    EXPECT_EQ(saved.pixelColor(width / 2, height - 8), QColor(244, 245, 247)) << "body, tiled to the box size";
    EXPECT_EQ(no->geometry().topLeft(), QPoint(width - 98, height - 45));
    EXPECT_EQ(yes->geometry().topLeft(), QPoint(width - 183, height - 45));
    EXPECT_EQ(yes->size(), QSize(78, 23));
    EXPECT_EQ(close->geometry().topLeft(), QPoint(width - 23, 9));
    EXPECT_EQ(icon->geometry(), QRect(18, 45, 32, 32));
    EXPECT_EQ(saved.pixelColor(23, 61), QColor(31, 158, 137)) << "question icon";
    EXPECT_TRUE(HasInk(saved, message->geometry(), QColor(244, 245, 247))) << "message text";
    EXPECT_TRUE(HasInk(saved, QRect(24, 8, 100, 18), QColor(Qt::white))) << "caption";
    EXPECT_TRUE(HasInk(saved, yes->geometry().adjusted(20, 4, -20, -4), QColor(Qt::white))) << "button text";
}

TEST_F(SkinRender, PopupDialogAndEverySkinPicture)
{
    // The server folder manager's rows on the popup skin: 595 x 390, tiled.
    const SkinLayoutItem& row = GetSkinLayout(4108);
    SkinnedDialog popup(kSkinCommonPopupBg, row, QStringLiteral("서버 폴더"), 6);
    popup.resize(row.cx, row.cy);
    const RECT client{0, 0, row.cx, row.cy};
    const QString labels[] = {QStringLiteral("열기"), QStringLiteral("받기"), QStringLiteral("올리기"),
                              QStringLiteral("삭제"), QStringLiteral("새 폴더")};
    int n = 0;
    for (const int id : {4110, 4111, 4114, 4112, 4113}) {
        auto* button = new StripButton(&popup, GetSkinLayout(id), labels[n], n == 2 ? 1 : n == 4 ? 3 : 0);
        Place(button, client, id);
        ++n;
    }
    for (const int id : {4115, 4116, 4117, 4118}) {
        auto* button = new StripButton(&popup, GetSkinLayout(id), LangQString(id == 4118 ? 254 : 272), id == 4116 ? 2 : 0);
        Place(button, client, id);
    }
    auto* close = new StripButton(&popup, GetSkinLayout(4109), {}, 0);
    Place(close, client, 4109);
    const QImage image = Render(popup);
    const QString path = ArtifactFolder() + "/uikit_popup.png";
    ASSERT_TRUE(image.save(path));
    EXPECT_EQ(image.pixelColor(300, 1), QColor(59, 115, 217)) << "accent stripe across the tiled band";
    EXPECT_EQ(image.pixelColor(300, 200), QColor(Qt::white)) << "popup body";
    EXPECT_EQ(image.pixelColor(row.cx - 1, 200), QColor(185, 195, 211)) << "right border moved to the edge";

    // Every picture of the tables with all its frames, on a neutral sheet.
    QImage sheet(760, 1080, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(250, 251, 252));
    QPainter p(&sheet);
    p.setFont(*GetSkinFont(0).font);
    int x = 12;
    int y = 12;
    int rowHeight = 0;
    const auto& images = BoardSkinTables().images;
    for (std::size_t slot = 0; slot <= images.size(); ++slot) {
        const SkinImage& picture = GetSkinImage(static_cast<int>(slot));
        ASSERT_NE(picture.bitmap, nullptr) << slot;
        const QImage& bitmap = *picture.bitmap;
        const int frames = std::max(1, picture.frames);
        const int w = bitmap.width() + (frames - 1) * 6;
        if (x + w > sheet.width() - 12) {
            x = 12;
            y += rowHeight + 24;
            rowHeight = 0;
        }
        for (int f = 0; f < frames; ++f) {
            const int fw = bitmap.width() / frames;
            p.drawImage(QPoint(x + f * (fw + 6), y), bitmap, QRect(f * fw, 0, fw, bitmap.height()));
        }
        p.setPen(QColor(120, 128, 140));
        p.drawText(QPoint(x, y + bitmap.height() + 14), QString::number(slot));
        x += w + 16;
        rowHeight = std::max(rowHeight, bitmap.height());
    }
    p.end();
    const QString sheetPath = ArtifactFolder() + "/uikit_skin_sheet.png";
    ASSERT_TRUE(sheet.save(sheetPath));
    std::printf("rendered %s and %s\n", qPrintable(path), qPrintable(sheetPath));
}
