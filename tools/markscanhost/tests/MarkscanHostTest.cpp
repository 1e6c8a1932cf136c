// markscanhost against the classroom test server: a student's and a teacher's answer
// sheet rendered (kept in SUITE_ARTIFACT_DIR for a person to judge) and checked by sampled
// pixels, and the host's refusals.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>

#include <cstdlib>

#include "platform/SpecialFolders.h"
#include "testing/ClassroomServer.h"
#include "testing/ReviewPictures.h"
#include "testing/TestFolder.h"
#include "tools/markscanhost/tests/HostRun.h"

namespace {

// The review folder when one is named (testing/ReviewPictures.h), else this test
// program's own temporary folder.
QString ArtifactFolder()
{
    static const TestFolder own;
    return QString::fromStdString(PictureFolder(own.Path()).string());
}

}  // namespace

HostRun Host(const QStringList& args, const std::vector<std::pair<QString, QString>>& extraEnv)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const auto& [name, value] : extraEnv) {
        if (value.isNull())
            env.remove(name);
        else
            env.insert(name, value);
    }
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(platform::MovableProgramFolder()) + QStringLiteral("/markscanhost"), args);
    HostRun run;
    if (!process.waitForFinished(180000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

namespace {

QStringList ServerArgs()
{
    return {QStringLiteral("--server"), QString::number(ClassroomServer::Shared().Port())};
}

// The sheet fills the 340 x 640 host; rows start 74 pixels down and 1 in.
constexpr int kRowsTop = 74;
QPoint CircleSample(int rowTop, int choice) { return QPoint(1 + 53 + 25 * (choice - 1) + 9 - 5, kRowsTop + rowTop + 17); }

struct Sample {
    const char* what;
    QPoint at;
    QColor colour;
};

void ExpectSamples(const QImage& image, const std::vector<Sample>& samples)
{
    for (const Sample& s : samples) {
        ASSERT_TRUE(image.rect().contains(s.at)) << s.what;
        EXPECT_EQ(image.pixelColor(s.at).rgb(), s.colour.rgb())
            << s.what << " at " << s.at.x() << "," << s.at.y() << ": " << qPrintable(image.pixelColor(s.at).name());
    }
}

const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kWhite(255, 255, 255);
const QColor kNumberColumn(203, 235, 254);
const QColor kSubmitEnabled(59, 115, 217);

}  // namespace

// o'neil.dana's second attempt: task 1's answers shown, the wrong choice of question 1
// in red, the right one of question 2 in black.
TEST(MarkscanHost, StudentSheetOfASecondTask)
{
    const QString png = ArtifactFolder() + QStringLiteral("/markscan_student_sheet.png");
    QFile::remove(png);
    const HostRun run = Host(ServerArgs() + QStringList{"--member", "o'neil.dana", "--name", "O'Neil Dana", "--task", "2",
                                                    "--render", png});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.out.contains(QStringLiteral("1학기 중간 평가 (수학)")));
    const QImage image(png);
    ASSERT_EQ(image.size(), QSize(340, 640));
    ExpectSamples(image, {
                             {"question 1, choice 2 (wrong)", CircleSample(0, 2), kRed},
                             {"question 1, choice 1", CircleSample(0, 1), kWhite},
                             {"question 2, choice 1 (right)", CircleSample(40, 1), kBlack},
                             {"question 2, choice 2", CircleSample(40, 2), kWhite},
                             {"number column", QPoint(3, kRowsTop + 2), kNumberColumn},
                             {"title label", QPoint(4, 36), kWhite},
                             {"submit button", QPoint(10, 640 - 15), kSubmitEnabled},
                         });
}

// The teacher's view of HANBIT-S01's first task: the correct choice 1 of question 2 in
// blue beside the member's wrong choice 4 in red; the right choice 3 of question 1 black.
TEST(MarkscanHost, TeacherSheet)
{
    const QString png = ArtifactFolder() + QStringLiteral("/markscan_teacher_sheet.png");
    QFile::remove(png);
    const HostRun run = Host(ServerArgs() + QStringList{"--mode", "1", "--render", png});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QImage image(png);
    ASSERT_EQ(image.size(), QSize(340, 640));
    ExpectSamples(image, {
                             {"question 1, choice 3 (right)", CircleSample(0, 3), kBlack},
                             {"question 2, choice 1 (correct, missed)", CircleSample(40, 1), kBlue},
                             {"question 2, choice 4 (wrong)", CircleSample(40, 4), kRed},
                             {"question 2, choice 3", CircleSample(40, 3), kWhite},
                             {"number column", QPoint(3, kRowsTop + 40 + 2), kNumberColumn},
                             {"submit button", QPoint(10, 640 - 15), kSubmitEnabled},
                         });
}

// Drawn into a file, the sheet needs no display.
TEST(MarkscanHost, RendersWithoutADisplay)
{
    const QString png = ArtifactFolder() + QStringLiteral("/markscan_sheet_without_display.png");
    QFile::remove(png);
    const HostRun run = Host(ServerArgs() + QStringList{"--render", png}, {{QStringLiteral("QT_QPA_PLATFORM"), QString()},
                                                                          {QStringLiteral("DISPLAY"), QString()},
                                                                          {QStringLiteral("WAYLAND_DISPLAY"), QString()}});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(QImage(png).size(), QSize(340, 640));
}

// A task already submitted shows the sheet with its button off: pressing it ends the
// host with 3 instead of waiting for a submission that cannot come.
TEST(MarkscanHost, SubmitOnASubmittedTaskEnds)
{
    const HostRun run = Host(ServerArgs() + QStringList{"--submit"});
    EXPECT_EQ(run.exitCode, 3) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains(QStringLiteral("submit button is off"))) << qPrintable(run.err);
}

TEST(MarkscanHost, RefusesWhatTheMainProgramWouldRefuse)
{
    EXPECT_EQ(Host({QStringLiteral("--estimate")}).exitCode, 2);
    EXPECT_EQ(Host({QStringLiteral("--size"), QStringLiteral("0x5")}).exitCode, 2);
    const HostRun unknown = Host(ServerArgs() + QStringList{"--estimate", "999", "--render", "/dev/null"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("could not be loaded"))) << qPrintable(unknown.err);
    // A teacher cannot open a task that was not submitted.
    const HostRun teacher = Host(ServerArgs() + QStringList{"--mode", "1", "--task", "3", "--render", "/dev/null"});
    EXPECT_EQ(teacher.exitCode, 1);
    EXPECT_TRUE(teacher.err.contains(QStringLiteral("not submitted"))) << qPrintable(teacher.err);
}
