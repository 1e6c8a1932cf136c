// The recording's small dialogs, driven as a person would through the modal service:
// the unit title prompt and the recording options, with a screenshot of each.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFormLayout>
#include <QLabel>

#include <cstdlib>
#include <filesystem>

#include "inkvale/record/GetTitleDlg.h"
#include "inkvale/record/SetRecordDlg.h"
#include "inkvale/record/tests/Screenshot.h"
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/ConfigFile.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"
#include "uikit/Language.h"

namespace fs = std::filesystem;

namespace {

// Runs `dialog`; `drive` acts in it while it is open and the boxes it shows are
// answered with OK and collected.
template <typename Dialog, typename Drive>
int RunDialog(Dialog& dialog, std::vector<std::wstring>& boxes, Drive drive)
{
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& r) {
        if (r.kind == platform::ModalRequest::Kind::MessageBox) {
            boxes.push_back(r.text);
            return IDOK;
        }
        if (r.dialog != &dialog)
            return IDCANCEL;
        drive();
        PumpUntil([&] { return !dialog.isVisible(); }, std::chrono::seconds(2));
        return IDCANCEL;
    });
    return dialog.DoModal();
}

TEST(RecordDialogsTest, TheUnitTitleIsTrimmedAndAnEmptyOneRefused)
{
    CGetTitleDlg dialog;
    std::vector<std::wstring> boxes;
    const int result = RunDialog(dialog, boxes, [&] {
        dialog.Edit().setText(QStringLiteral("   "));
        dialog.OkButton().click();
        EXPECT_TRUE(dialog.isVisible());
        dialog.Edit().setText(QStringLiteral("  Fractions 3 "));
        SaveScreenshot(dialog, "inkvale-get-title.png");
        dialog.OkButton().click();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"단원 제목을 입력하세요."});
    EXPECT_EQ(dialog.Title(), L"Fractions 3");
}

TEST(RecordDialogsTest, TheOptionsRefuseTheRootOrARelativeFolderAndSaveTheRest)
{
    SelectUILanguage(1033, UILanguageId());
    TestFolder home;
    ::setenv("VARSK_DOCUMENTS", home.Path().c_str(), 1);
    CClientConfig config;
    InitUserFolders(config);
    config.m_nRecQualityMp4 = 23;
    CSetRecordDlg dialog(config);
    std::vector<std::wstring> boxes;
    const std::string folder = (home / "lessons").string();
    const int result = RunDialog(dialog, boxes, [&] {
        EXPECT_EQ(dialog.QualitySlider().value(), 23);
        EXPECT_EQ(dialog.PositionCombo().count(), 10);
        EXPECT_EQ(dialog.BackImageCombo().count(), 5);
        for (const char* refused : {"/", "//", "lessons", ""}) {
            dialog.FolderEdit().setText(QString::fromUtf8(refused));
            dialog.OkButton().click();
            EXPECT_TRUE(dialog.isVisible()) << refused;
        }
        dialog.FolderEdit().setText(QString::fromStdString(folder));
        dialog.QualitySlider().setValue(40);
        dialog.AutoSaveCheck().setChecked(true);
        dialog.TextEdit().setText(QStringLiteral("Class 3"));
        dialog.PositionCombo().setCurrentIndex(5);
        dialog.BackImageCombo().setCurrentIndex(4);
        SaveScreenshot(dialog, "inkvale-record-options.png");
        dialog.OkButton().click();
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_FALSE(LangText(1707).empty());
    EXPECT_EQ(boxes[0], LangText(1707));
    EXPECT_EQ(platform::ToUtf8(config.m_szRecordPath.str()), folder);
    EXPECT_EQ(config.m_nRecQualityMp4, 40);
    EXPECT_EQ(config.m_nRecAutoSave, 1);
    EXPECT_EQ(config.m_szRecTextValue.str(), L"Class 3");
    EXPECT_EQ(config.m_nRecTextPosition, 5);
    EXPECT_EQ(config.m_nRecBackImageType, 4);

    // The saved configuration holds the options.
    CClientConfig loaded;
    InitUserFolders(loaded);
    EXPECT_EQ(platform::ToUtf8(loaded.m_szRecordPath.str()), folder);
    EXPECT_EQ(loaded.m_nRecQualityMp4, 40);
    EXPECT_EQ(loaded.m_nRecTextPosition, 5);
    ::unsetenv("VARSK_DOCUMENTS");
}

// Every text of the recording options comes from the language tables: the combos have
// no empty entries, nothing is left in Korean in another language, the position list
// starts with "None" (not the camera list's text), and the caption drawn at the top
// stays clear of the first row.
TEST(RecordDialogsTest, TheOptionsSpeakTheUsersLanguageWithFilledLists)
{
    const LANGID before = UILanguageId();
    for (const LANGID language : {LANGID{1033}, LANGID{1041}, LANGID{1042}, LANGID{2052}}) {
        SCOPED_TRACE(language);
        SelectUILanguage(language, UILanguageId());
        ASSERT_EQ(UILanguageId(), language);
        for (UINT id = 1693; id <= 1706; ++id)
            EXPECT_FALSE(LangText(id).empty()) << id;
        CClientConfig config;
        CSetRecordDlg dialog(config);
        std::vector<std::wstring> boxes;
        RunDialog(dialog, boxes, [&] {
            EXPECT_EQ(dialog.ResolutionCombo().count(), 8);
            EXPECT_EQ(dialog.ResolutionCombo().itemText(0).toStdWString(), LangText(1693));
            ASSERT_EQ(dialog.PositionCombo().count(), 10);
            EXPECT_NE(dialog.PositionCombo().itemText(0).toStdWString(), LangText(614)) << "the camera list's text";
            for (QComboBox* combo : {&dialog.ResolutionCombo(), &dialog.PositionCombo(), &dialog.BackImageCombo()})
                for (int i = 0; i < combo->count(); ++i)
                    EXPECT_FALSE(combo->itemText(i).trimmed().isEmpty()) << i;
            EXPECT_EQ(dialog.BackImageCombo().itemText(4), dialog.PositionCombo().itemText(0));
            if (language != 1042) {
                QStringList texts = {dialog.windowTitle()};
                for (const QLabel* label : dialog.findChildren<QLabel*>())
                    texts << label->text();
                for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
                    texts << button->text();
                for (QComboBox* combo : {&dialog.PositionCombo(), &dialog.BackImageCombo()})
                    for (int i = 0; i < combo->count(); ++i)
                        texts << combo->itemText(i);
                for (const QString& text : texts)
                    for (const QChar c : text)
                        EXPECT_FALSE(c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3) << text.toStdString();
            }
            if (language == 1033)
                EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Record Settings"));
            auto* form = qobject_cast<QFormLayout*>(dialog.layout());
            ASSERT_NE(form, nullptr);
            const QWidget* label = form->labelForField(&dialog.FormatCombo());
            ASSERT_NE(label, nullptr);
            EXPECT_FALSE(label->geometry().intersects(QRect(dialog.GetCaptionRect().left, dialog.GetCaptionRect().top,
                                                            dialog.GetCaptionRect().right - dialog.GetCaptionRect().left,
                                                            dialog.GetCaptionRect().bottom - dialog.GetCaptionRect().top)))
                << "the caption is drawn over the first label";
            EXPECT_GE(dialog.FormatCombo().geometry().top(), static_cast<int>(dialog.GetCaptionRect().bottom));
            dialog.reject();
        });
    }
    SelectUILanguage(before, UILanguageId());
}

TEST(RecordDialogsTest, CancelStoresNothing)
{
    CClientConfig config;
    config.m_nRecQualityMp4 = 23;
    CSetRecordDlg dialog(config);
    std::vector<std::wstring> boxes;
    const int result = RunDialog(dialog, boxes, [&] {
        dialog.QualitySlider().setValue(5);
        dialog.reject();
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(config.m_nRecQualityMp4, 23);
}

}  // namespace
