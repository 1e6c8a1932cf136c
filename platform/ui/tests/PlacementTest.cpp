// Where top-level windows open: whole inside the free area of their screen; a QFile
// opened for reading only as a regular file, and a picture read so.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QScreen>
#include <QWidget>

#include "platform/ui/Placement.h"
#include "platform/ui/RegularQFile.h"

// A window is centred over its owner or the screen, and always lies whole inside the
// screen's free area: one taller or wider than the screen is made to fit, one over an
// owner at an edge or a corner is moved in, and one that fits over its owner stays
// centred on it.
TEST(CenterInsideScreen, AWindowOpensWholeInsideItsScreen)
{
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(free.isValid());
    const struct {
        const char* name;
        QSize size;
        QRect owner;  // none when empty
        bool centredOnOwner;
    } cases[] = {
        {"taller than the screen, no owner", {470, free.height() + 32}, {}, false},
        {"wider and taller than the screen", {free.width() + 100, free.height() + 100}, {}, false},
        {"over an owner in the bottom-right corner",
         {300, 200},
         {free.right() - 99, free.bottom() - 49, 100, 50},
         false},
        {"over an owner at the top-left corner", {300, 200}, {free.left(), free.top(), 60, 40}, false},
        {"over an owner in the middle", {200, 100}, {free.center().x() - 150, free.center().y() - 100, 300, 200}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget owner;
        if (!c.owner.isEmpty()) {
            owner.setGeometry(c.owner);
            owner.show();
        }
        QWidget window;
        window.resize(c.size);
        platform::CenterInsideScreen(window, c.owner.isEmpty() ? nullptr : &owner);
        EXPECT_TRUE(free.contains(window.frameGeometry()))
            << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
            << window.frameGeometry().width() << "x" << window.frameGeometry().height();
        if (c.centredOnOwner) {
            EXPECT_LE(std::abs(window.frameGeometry().center().x() - owner.frameGeometry().center().x()), 1);
            EXPECT_LE(std::abs(window.frameGeometry().center().y() - owner.frameGeometry().center().y()), 1);
            EXPECT_EQ(window.size(), c.size);
        }
    }
}

// A QFile read through OpenRegularForReading: a regular file reads as it is; a FIFO with
// no writer, a folder and nothing at the name are refused at once, never waited on.
TEST(OpenRegularForReading, OnlyARegularFileOpensAndNothingHoldsTheOpen)
{
    const QString folder = QDir::temp().filePath(QStringLiteral("regular-qfile-%1").arg(::getpid()));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString plain = folder + QStringLiteral("/plain");
    {
        QFile out(plain);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("words");
    }
    const QString fifo = folder + QStringLiteral("/fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QFile file(plain);
    ASSERT_TRUE(platform::OpenRegularForReading(file));
    EXPECT_EQ(file.readAll(), QByteArray("words"));
    for (const QString& refused : {fifo, folder, folder + QStringLiteral("/none")}) {
        QFile other(refused);
        EXPECT_FALSE(platform::OpenRegularForReading(other)) << refused.toStdString();
        EXPECT_FALSE(other.isOpen());
    }
    QDir(folder).removeRecursively();
}

// A picture read through RegularImageReader reads as QImageReader(path) reads it, also
// under a suffix that is not its format's or none known; a FIFO with no writer, a folder
// and nothing at the name give no picture at once.
TEST(RegularImageReader, ReadsAPictureAsItsNameWouldAndNothingElse)
{
    const QString folder = QDir::temp().filePath(QStringLiteral("regular-image-%1").arg(::getpid()));
    ASSERT_TRUE(QDir().mkpath(folder));
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (const char* name : {"/a.png", "/a.jpg", "/a.dat", "/a"}) {
        SCOPED_TRACE(name);
        const QString path = folder + QString::fromLatin1(name);
        ASSERT_TRUE(picture.save(path, "PNG"));
        QImageReader byName(path);
        const QImage expected = byName.read();
        platform::RegularImageReader reader(path);
        EXPECT_TRUE(reader.Opened());
        EXPECT_EQ(reader->size(), QSize(7, 5));
        const QImage read = reader->read();
        EXPECT_EQ(read.isNull(), expected.isNull());
        EXPECT_EQ(read.size(), expected.size());
        EXPECT_EQ(platform::ReadRegularImage(path).size(), expected.size());
    }
    const QString fifo = folder + QStringLiteral("/fifo.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& refused : {fifo, folder, folder + QStringLiteral("/none.png")}) {
        platform::RegularImageReader reader(refused);
        EXPECT_FALSE(reader.Opened()) << refused.toStdString();
        EXPECT_FALSE(reader->canRead());
        EXPECT_TRUE(reader->read().isNull());
        EXPECT_TRUE(platform::ReadRegularImage(refused).isNull());
    }
    QDir(folder).removeRecursively();
}
