// The assignment folder browser's texts as a person reads them, against the FTP test
// server through the real file-sharing kit: the folder label names the folder shown,
// the root too, and a student's name or a path too long for its place keeps its start
// and its end with the whole text as its tooltip. Measured with the widgets' fonts.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTreeWidgetItem>

#include <filesystem>
#include <functional>

#include "inkvale/record/GetServerFolderDlg.h"
#include "inkvale/ui/InkvaleSkin.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ModalService.h"
#include "testing/FileServerAccount.h"
#include "testing/FtpServer.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"
#include "uikit/Language.h"
#include "uikit/SkinTables.h"

namespace fs = std::filesystem;

namespace {

const QChar kEllipsis(0x2026);

// Whether `shown` is `whole`, or `whole` with its middle cut out for an ellipsis.
::testing::AssertionResult WholeOrMiddleCut(const QString& shown, const QString& whole)
{
    if (shown == whole)
        return ::testing::AssertionSuccess();
    const qsizetype dots = shown.indexOf(kEllipsis);
    if (dots < 0 || !whole.startsWith(shown.left(dots)) || !whole.endsWith(shown.mid(dots + 1)))
        return ::testing::AssertionFailure() << shown.toStdString() << " is no middle cut of " << whole.toStdString();
    return ::testing::AssertionSuccess();
}

// The label draws its text on one line in its rectangle: the text shown fits, and is the
// whole text, or its middle cut with the whole text as the tooltip.
void ExpectLabelShows(const CStaticColorEx& label, const QString& whole)
{
    const QString shown = label.GetWindowText();
    EXPECT_LE(QFontMetrics(label.font()).horizontalAdvance(shown), label.width()) << shown.toStdString();
    EXPECT_TRUE(WholeOrMiddleCut(shown, whole));
    if (shown != whole) {
        EXPECT_EQ(label.toolTip(), whole);
        EXPECT_FALSE(label.testAttribute(Qt::WA_TransparentForMouseEvents)) << "the pointer reaches the tooltip";
    }
}

// Each name of the list's first column is drawn whole in the visible part of the list,
// or cut in its middle with the whole name as the row's tooltip. Returns how many show
// whole.
int ExpectNamesShown(CGetServerFolderDlg& dialog)
{
    QTreeWidget& list = dialog.List();
    int whole = 0;
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = list.topLevelItem(row);
        const QModelIndex index = list.model()->index(row, 0);
        const bool fits = list.sizeHintForIndex(index).width() <= list.columnWidth(0) &&
                          list.columnViewportPosition(0) + list.columnWidth(0) <= list.viewport()->width();
        SCOPED_TRACE(item->text(0).toStdString());
        if (fits) {
            ++whole;
            continue;
        }
        EXPECT_EQ(list.textElideMode(), Qt::ElideMiddle);
        EXPECT_EQ(item->toolTip(0), item->text(0));
        EXPECT_LE(list.columnViewportPosition(0) + list.columnWidth(0), list.viewport()->width())
            << "the cut name's column is in view";
    }
    return whole;
}

class FolderBrowserLabelsTest : public ::testing::Test {
protected:
    FolderBrowserLabelsTest() : account(server) {}
    void SetUp() override
    {
        ASSERT_TRUE(server.Running()) << server.Error();
        SelectUILanguage(1042, UILanguageId());
        UseInkvaleSkin();
        ChangeSkinLanguage(1042);
        InitSkinResources();
        const fs::path owner = server.Root() / "DocFiles" / "_NOTE_" / "HANBIT-T01";
        fs::create_directories(owner / u8"[1학년 3반]박서연(HANBIT-S02)_HANBIT-T01" /
                               u8"2026학년도 2학기 과학 탐구 발표 영상 모음_HANBIT-T01");
        fs::create_directories(owner / u8"[1학년 3반]김민준(HANBIT-S01)_HANBIT-T01");
        fs::create_directories(owner / u8"[3학년 12반]Alexandra Konstantinopoulou-Wiśniewska 그리고 Maximilian "
                                       u8"Oberhuber-Schwarzenegger(HANBIT-S17)_HANBIT-T01");
        TestFolder::Write(owner / u8"[1학년 3반]박서연(HANBIT-S02)_HANBIT-T01" /
                              u8"[1학년 3반]박서연(HANBIT-S02)-1.mp4_HANBIT-T01",
                          "video");
    }

    // Runs the browser as the class owner; `person` acts once it shows.
    int RunBrowser(CGetServerFolderDlg& dialog, const std::function<void()>& person)
    {
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& r) {
            if (r.kind == platform::ModalRequest::Kind::MessageBox)
                return IDOK;
            person();
            return IDCANCEL;
        });
        return dialog.DoModal();
    }
    static bool Listed(CGetServerFolderDlg& dialog, int rows)
    {
        return PumpUntil([&] { return dialog.List().topLevelItemCount() == rows && !dialog.IsBusy(); });
    }

    FtpServer server;
    FileServerAccount account;
};

}  // namespace

TEST_F(FolderBrowserLabelsTest, TheFolderLabelAndTheStudentsNamesShowWholeOrCutInTheMiddle)
{
    CGetServerFolderDlg dialog(L"\\DocFiles\\_NOTE_\\HANBIT-T01\\",
                               ServerFolderAccount{L"127.0.0.1", server.Port(), L"HANBIT-T01", L"HANBIT-T01"});
    const QString folder = LangQString(594);
    ASSERT_FALSE(folder.isEmpty());
    RunBrowser(dialog, [&] {
        ASSERT_TRUE(Listed(dialog, 3));
        // At the root the label names the owner's folder.
        ExpectLabelShows(dialog.PathLabel(), folder + QStringLiteral(" : HANBIT-T01"));
        EXPECT_EQ(dialog.PathLabel().GetWindowText(), folder + QStringLiteral(" : HANBIT-T01"));
        // The two usual names show whole, the name longer than the list is cut in the middle.
        EXPECT_EQ(ExpectNamesShown(dialog), 2);

        // In a student's folder: the root and the student, without the owner's id.
        dialog.OpenRow(1);
        ASSERT_TRUE(Listed(dialog, 3));
        const QString student = folder + QStringLiteral(" : HANBIT-T01\\[1학년 3반]박서연(HANBIT-S02)");
        ExpectLabelShows(dialog.PathLabel(), student);
        EXPECT_EQ(dialog.PathLabel().GetWindowText(), student);
        EXPECT_EQ(ExpectNamesShown(dialog), 3) << "the parent row, the folder and the video";

        // A path wider than the label: its start and its end, whole as the tooltip.
        const int folderRow = dialog.List().topLevelItem(1)->text(0).startsWith(QStringLiteral("2026")) ? 1 : 2;
        dialog.OpenRow(folderRow);
        ASSERT_TRUE(Listed(dialog, 1));
        const QString deep = student + QStringLiteral("\\2026학년도 2학기 과학 탐구 발표 영상 모음");
        ExpectLabelShows(dialog.PathLabel(), deep);
        EXPECT_NE(dialog.PathLabel().GetWindowText(), deep) << "wider than the label";
        platform::PostMessage(dialog.GetSafeHwnd(), WM_COMMAND, CGetServerFolderDlg::kCancelId, 0);
        PumpUntil([&] { return !dialog.isVisible(); });
    });
}
