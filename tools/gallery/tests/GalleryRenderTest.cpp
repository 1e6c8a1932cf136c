// Renders the gallery's pages headless (kept in SUITE_ARTIFACT_DIR when it names a
// folder, for a person to judge the look: uikit_gallery.png for the kit on the board's
// skin, inkvale_gallery.png for the main program's dialogs and controls), and checks
// that every sample painted something of its own.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTextStream>

#include <cstdlib>
#include <set>

#include "platform/SpecialFolders.h"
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

// How many different colours an area holds (capped).
int Colours(const QImage& image, const QRect& area)
{
    std::set<QRgb> seen;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            seen.insert(image.pixel(x, y));
            if (seen.size() > 50)
                return static_cast<int>(seen.size());
        }
    return static_cast<int>(seen.size());
}

struct Rendered {
    QImage sheet;
    std::set<QString> kinds;
    int samples = 0;
};

// Runs the gallery on `page` into the artifact `name` and checks every sample.
void RenderPage(const QString& page, const QString& name, Rendered& out)
{
    const QString png = ArtifactFolder() + QLatin1Char('/') + name;
    QFile::remove(png);
    QProcess gallery;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    gallery.setProcessEnvironment(env);
    gallery.start(QString::fromStdString(platform::MovableProgramFolder()) + QStringLiteral("/gallery"),
                  {QStringLiteral("--page"), page, QStringLiteral("--render"), png});
    ASSERT_TRUE(gallery.waitForFinished(60000));
    ASSERT_EQ(gallery.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(gallery.exitCode(), 0) << gallery.readAllStandardError().toStdString();
    std::printf("%s", gallery.readAllStandardOutput().constData());

    out.sheet = QImage(png);
    ASSERT_FALSE(out.sheet.isNull());
    QFile list(png + QStringLiteral(".samples"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&list);
    while (!in.atEnd()) {
        const QStringList f = in.readLine().split(QLatin1Char('\t'));
        ASSERT_EQ(f.size(), 5);
        const QRect area(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt());
        ++out.samples;
        out.kinds.insert(f[0].section(QLatin1Char(' '), 0, 0));
        ASSERT_TRUE(out.sheet.rect().contains(area)) << f[0].toStdString();
        EXPECT_GE(Colours(out.sheet, area), 2) << f[0].toStdString() << " painted nothing";
    }
}

}  // namespace

TEST(Gallery, RendersEveryKitControlToAPicture)
{
    Rendered page;
    RenderPage(QStringLiteral("board"), QStringLiteral("uikit_gallery.png"), page);
    EXPECT_GE(page.sheet.width(), 1000);
    EXPECT_GE(page.sheet.height(), 800);
    EXPECT_GE(page.samples, 30);
    for (const char* kind : {"message", "popup", "colour", "font", "button", "bitmap", "static", "text", "rich",
                             "group", "background"})
        EXPECT_TRUE(page.kinds.count(QString::fromLatin1(kind))) << kind;
}

TEST(Gallery, RendersEveryMainProgramDialogAndControlToAPicture)
{
    Rendered page;
    RenderPage(QStringLiteral("inkvale"), QStringLiteral("inkvale_gallery.png"), page);
    EXPECT_GE(page.sheet.width(), 1300);
    EXPECT_GE(page.samples, 150);
    for (const char* kind : {"message", "wait", "upload", "camera", "main", "present", "toolbar", "drop-down", "menu",
                             "colour", "tool", "side", "login", "volume", "slider", "edit", "button", "frame", "icon"})
        EXPECT_TRUE(page.kinds.count(QString::fromLatin1(kind))) << kind;
}
