// The upload wait notice over the shell's result file, the wait popup and the tool
// window background.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "InkvaleTestSupport.h"
#include "inkvale/shell/ShellHelpers.h"
#include "inkvale/shell/tests/PrivateFolders.h"
#include "inkvale/ui/AlarmMessageDlg.h"
#include "inkvale/ui/TransBGWnd.h"
#include "inkvale/ui/WaitDlg.h"
#include "platform/Profile.h"
#include "platform/ui/ModalService.h"

using namespace inktest;

namespace {

constexpr wchar_t kVideo[] = L"/home/teacher/record/lesson_0412.mp4";

class CommonDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadInkvaleSkin(1042);
        resultFile = GetUploadResultFile();
    }

    // The result the uploader leaves for the video (null: none).
    void SetResult(const wchar_t* value)
    {
        platform::WritePrivateProfileStringW(L"INFO", platform::ProfileKeyOf(kVideo).c_str(), value,
                                             resultFile.c_str());
    }

    // Runs the notice until it ends by itself (or `act` ends it); its result.
    int RunNotice(CAlarmMessageDlg& notice, const std::function<void(CAlarmMessageDlg&)>& act = {})
    {
        notice.SetPollInterval(20);
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
            EXPECT_EQ(request.dialog, &notice);
            if (act)
                act(notice);
            EXPECT_TRUE(WaitFor([&] { return !notice.isVisible(); })) << "the notice never ended";
            return -1;
        });
        return notice.DoModal();
    }

    PrivateFolders folders;  // the shell's temporary folder, with fu_result.ini, lies here
    std::wstring resultFile;
};

}  // namespace

TEST_F(CommonDialogsTest, TheNoticeEndsByTheUploadResult)
{
    const struct {
        const wchar_t* value;  // null: no entry
        int dialogResult;
        int code;
    } cases[] = {
        {L"OK", IDOK, CAlarmMessageDlg::kUploaded},
        {nullptr, IDCANCEL, CAlarmMessageDlg::kNoResult},
        {L"FAIL", IDCANCEL, CAlarmMessageDlg::kFailed},
        {L"fail", IDCANCEL, CAlarmMessageDlg::kFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.value ? "entry" : "no entry"));
        SetResult(c.value);
        int polls = 0;
        CAlarmMessageDlg notice(kVideo, [&](const std::wstring& key) {
            ++polls;
            return ReadUploadResult(key);
        });
        EXPECT_EQ(RunNotice(notice), c.dialogResult);
        EXPECT_EQ(notice.GetResultCode(), c.code);
        EXPECT_EQ(polls, 1) << "ends at the first tick";
    }
}

TEST_F(CommonDialogsTest, WhileTheUploadRunsOnlyTheCloseButtonEndsTheNotice)
{
    ASSERT_TRUE(MarkUploadPending(kVideo));
    int polls = 0;
    CAlarmMessageDlg notice(kVideo, [&](const std::wstring& key) {
        ++polls;
        return ReadUploadResult(key);
    });
    const int result = RunNotice(notice, [&](CAlarmMessageDlg& open) {
        ASSERT_TRUE(WaitFor([&] { return polls >= 3; }));
        Key(&open, Qt::Key_Escape);
        Key(&open, Qt::Key_Return);
        EXPECT_TRUE(open.isVisible()) << "Enter and Esc do nothing";
        // The notice fits its text: the text at row 4128, the button row and 50 below.
        const QRect text = open.GetMessageStatic().geometry();
        EXPECT_EQ(text.topLeft(), QPoint(15, 50));
        EXPECT_EQ(open.height(), 50 + text.height() + 23 + 50);
        EXPECT_EQ(open.width(), 15 + text.width() + 15);
        EXPECT_EQ(open.GetCloseButton().geometry().topLeft(), QPoint(open.width() - 23, 9));
        EXPECT_EQ(open.windowTitle(), QStringLiteral("과제 동영상 파일 업로드"));
        EXPECT_TRUE(open.GetMessageStatic().GetWindowText().startsWith(QStringLiteral("과제 제출 메시지")));
        qobject_cast<QAbstractButton*>(platform::GetDlgItem(&open, CAlarmMessageDlg::kCloseId))->click();
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(notice.GetResultCode(), CAlarmMessageDlg::kClosed);

    // Done while waiting: the next tick ends it.
    SetResult(L"NONE");
    CAlarmMessageDlg later(kVideo, ReadUploadResult);
    EXPECT_EQ(RunNotice(later, [&](CAlarmMessageDlg&) { SetResult(L"http://files/lesson_0412.mp4"); }), IDOK);
    EXPECT_EQ(later.GetResultCode(), CAlarmMessageDlg::kUploaded);
}

TEST_F(CommonDialogsTest, TheWaitPopupShowsItsTextAtItsLayoutSize)
{
    // The main window inside the screen, with room around it: the popup opens centred
    // over it (a window is kept whole inside its screen, CenterInsideScreen).
    QWidget main;
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    main.setGeometry(QRect(QPoint(0, 0), QSize(600, 400)).translated(free.center() - QPoint(300, 200)));
    main.show();
    {
        CWaitDlg wait(136, &main);
        EXPECT_EQ(PumpMessages(), 1);
        EXPECT_TRUE(wait.isVisible());
        EXPECT_EQ(wait.size(), QSize(400, 150));
        EXPECT_EQ(wait.GetWaitText(), LangQString(136));
        EXPECT_FALSE(wait.GetWaitText().isEmpty());
        EXPECT_LE((wait.geometry().center() - main.geometry().center()).manhattanLength(), 2) << "centred";
        const QWidget* text = platform::GetDlgItem(&wait, 0xFFFF);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->geometry(), QRect(10, 10, 380, 130)) << "row 4481 inside the popup";
        Key(&wait, Qt::Key_Escape);
        EXPECT_TRUE(wait.isVisible()) << "Esc does nothing";
        wait.SetWaitText(286);
        EXPECT_EQ(wait.GetWaitText(), LangQString(286));

        main.setEnabled(false);
        wait.Close();
        EXPECT_FALSE(wait.isVisible());
        EXPECT_TRUE(main.isEnabled()) << "Close gives the main window back";
        wait.SetWaitText(136);  // nothing once the window is gone
        EXPECT_EQ(wait.GetWaitText(), LangQString(286));
    }
}

// While the wait popup shows, its owner's close waits for it: the popup lives on its
// caller's stack as the main window's child, and the caller's job may run the event
// loop. Once it is closed (or gone), a close goes out at once.
TEST_F(CommonDialogsTest, TheWaitPopupHoldsTheOwnersCloseWhileItShows)
{
    QWidget main;
    main.show();
    int closes = 0;
    {
        CWaitDlg wait(136, &main);
        EXPECT_TRUE(platform::NestedWaitRuns());
        platform::AfterModals([&closes] { ++closes; });
        EXPECT_EQ(closes, 0) << "closed under the popup";
        wait.Close();
        EXPECT_EQ(closes, 1);
        EXPECT_FALSE(platform::NestedWaitRuns());
    }
    {
        const CWaitDlg wait(136, &main);
        platform::AfterModals([&closes] { ++closes; });
    }
    EXPECT_EQ(closes, 2);
    EXPECT_FALSE(platform::NestedWaitRuns());
}

TEST_F(CommonDialogsTest, TheToolWindowBackground)
{
    CTransBGWnd window;
    window.resize(228, 233);
    // Without a picture: the fill colour all over.
    window.SetFillColor(RGB(247, 245, 244));
    EXPECT_EQ(Render(window).pixelColor(100, 100), QColor(247, 245, 244));

    // A picture stretched as a nine-grid, the inner area filled inside the insets, the
    // caption in the band above the top margin.
    QImage picture(60, 60, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(40, 80, 160));
    window.SetBackground(&picture, RECT{5, 33, 5, 5});
    window.SetFillInsets(RECT{1, 33, 1, 1});
    window.SetCaptionColor(RGB(255, 255, 255));
    window.SetWindowText(QStringLiteral("판서 도구"));
    const QImage image = Render(window);
    EXPECT_EQ(image.pixelColor(0, 100), QColor(40, 80, 160)) << "the picture under the left inset";
    EXPECT_EQ(image.pixelColor(1, 33), QColor(247, 245, 244));
    EXPECT_EQ(image.pixelColor(226, 231), QColor(247, 245, 244));
    EXPECT_EQ(image.pixelColor(227, 232), QColor(40, 80, 160));
    bool caption = false;
    for (int x = 5; x < 120 && !caption; ++x)
        for (int y = 0; y < 33 && !caption; ++y)
            caption = image.pixelColor(x, y).red() > 200;  // white ink on the blue picture
    EXPECT_TRUE(caption) << "the caption is drawn in its colour in the top band";
}
