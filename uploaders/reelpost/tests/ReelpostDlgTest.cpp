#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <filesystem>

#include "platform/Profile.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "testing/ReviewPictures.h"
#include "testing/TestFolder.h"
#include "uploaders/common/tests/UploaderTestFolders.h"
#include "uploaders/reelpost/ReelpostDlg.h"
#include "uploaders/reelpost/ReelpostReport.h"

namespace fs = std::filesystem;

TEST(ReelpostDlg, TheProgressWindowShowsItsTextBarAndButtons)
{
    ReelpostConfig config;
    config.caption = L"Velquor";
    CReelpostDlg dialog(config);
    dialog.Create();
    dialog.show();
    dialog.Progress()->setValue(42);
    EXPECT_EQ(dialog.windowTitle(), "Velquor");
    const auto* text = dialog.findChild<QLabel*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("파일 업로드 중입니다. 잠시만 기다려 주세요..."));
    QStringList buttons;
    for (const QPushButton* button : dialog.findChildren<QPushButton*>())
        buttons << button->text();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("취소"), QStringLiteral("감추기")}));

    const QImage shot = dialog.grab().toImage();
    const TestFolder own;
    const fs::path folder = PictureFolder(own.Path());
    EXPECT_TRUE(shot.save(QString::fromStdString((folder / "reelpost_progress.png").string())));
    EXPECT_EQ(shot.size(), dialog.size() * dialog.devicePixelRatio());
    dialog.DestroyWindow();
}

TEST(ReelpostDlg, CancellingAsksFirstAndThenEndsTheRunAsAFailure)
{
    UploaderTestFolders folders;
    const fs::path file = folders.Local() / "a.mp4";
    TestFolder::Write(file, "a");
    ReelpostConfig config;
    config.caption = L"Velquor";
    config.ordinaryContent = 1;
    config.contentFile = platform::FromUtf8(file.string());
    config.serverAddress = L"127.0.0.1";
    config.serverPort = 9;  // the run must end by the cancel, not by the session
    CReelpostDlg dialog(config);

    std::vector<platform::ModalRequest> asked;
    platform::ScopedModalAnswerer answer([&asked](platform::ModalRequest& request) {
        asked.push_back(request);
        return asked.size() == 1 ? IDNO : IDYES;
    });
    QTimer::singleShot(0, &dialog, [&dialog, &config] {
        auto* cancel = dialog.findChild<QPushButton*>();
        cancel->click();  // No: the run goes on
        QCoreApplication::processEvents();
        EXPECT_EQ(platform::ReadProfileString(UploadResultFile(), L"INFO", platform::ProfileKeyOf(config.contentFile)), L"");
        cancel->click();  // Yes
    });
    dialog.RunProgram(true);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, L"파일 업로드 중입니다.취소 하시겠습니까?");
    EXPECT_EQ(asked[0].caption, L"Velquor");
    EXPECT_EQ(asked[0].style, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(platform::ReadProfileString(UploadResultFile(), L"INFO", platform::ProfileKeyOf(config.contentFile)), L"FAIL");
}
