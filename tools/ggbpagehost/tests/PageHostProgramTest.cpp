// ggbpagehost as a person would run it, driven by --run: a drawing made through the
// page's input box, fetched, set on a new page, fetched again, and captured.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <filesystem>

#include "platform/SpecialFolders.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;

TEST(GgbPageHost, AFetchedDrawingSurvivesANewPageAndACaptureIsWritten)
{
    TestFolder folder;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.insert(QStringLiteral("VARSK_LOCAL_APPDATA"), QString::fromStdString((folder / "data").string()));
    process.setProcessEnvironment(env);
    const QString saved = QString::fromStdString((folder / "drawing.ggb").string());
    process.start(QString::fromStdString(platform::MovableProgramFolder() + "/ggbpagehost"),
                  {QStringLiteral("--save"), saved, QStringLiteral("--run"),
                   QStringLiteral("input:A = (1, 1);input:B = (3, 2);input:Segment(A, B);input:Circle(A, B);"
                                  "get;set;get;capture")});
    ASSERT_TRUE(process.waitForFinished(90000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    ASSERT_EQ(process.exitCode(), 0) << qPrintable(out) << qPrintable(QString::fromUtf8(process.readAllStandardError()));

    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList gets = lines.filter(QRegularExpression(QStringLiteral("^get: \\d+ characters$")));
    ASSERT_EQ(gets.size(), 2) << qPrintable(out);
    EXPECT_EQ(gets[0], gets[1]) << "the same document after the new page";
    EXPECT_TRUE(lines.contains(QString(gets[0]).replace(QStringLiteral("get:"), QStringLiteral("set:")))) << qPrintable(out);

    const std::string archive = TestFolder::Read(folder / "drawing.ggb");
    EXPECT_EQ(archive.substr(0, 4), std::string("PK\x03\x04"));
    EXPECT_NE(archive.find("<command name=\"Segment\">"), std::string::npos);

    const QStringList captures = lines.filter(QRegularExpression(QStringLiteral("^capture: ")));
    ASSERT_EQ(captures.size(), 1) << qPrintable(out);
    const fs::path bmp = captures[0].mid(9).toStdString();
    EXPECT_EQ(bmp.parent_path(), folder / "data" / "VarskGGBBoard" / "BoardFiles");
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(bmp.string()), "BMP"));
    EXPECT_EQ(picture.size(), QSize(1000, 700 - 40 - 53));
}
