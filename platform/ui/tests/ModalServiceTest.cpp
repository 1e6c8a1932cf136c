#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

#include "platform/ui/ModalService.h"

using namespace platform;

TEST(ModalService, WithoutAnAnswererNothingWaitsAndEachRequestGetsItsCancelAnswer)
{
    SetModalAnswerer({});
    const struct {
        UINT style;
        int expected;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_ICONQUESTION, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION | MB_TOPMOST, IDNO},
        {MB_YESNOCANCEL, IDCANCEL},
        {MB_RETRYCANCEL | MB_ICONSTOP, IDCANCEL},
        {MB_ABORTRETRYIGNORE, IDABORT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageBox(nullptr, L"text", L"caption", c.style), c.expected) << std::hex << c.style;

    QDialog dialog;
    EXPECT_EQ(RunModal(dialog), IDCANCEL);
    EXPECT_FALSE(dialog.isVisible());

    ModalRequest prompt;
    prompt.kind = ModalRequest::Kind::SaveFile;
    prompt.fileName = L"/tmp/noname.jpg";
    EXPECT_FALSE(PromptFileName(nullptr, prompt));
}

TEST(ModalService, TheAnswererSeesTheRequestAndItsAnswerIsTheResult)
{
    std::vector<ModalRequest> seen;
    ScopedModalAnswerer answer([&](ModalRequest& request) {
        seen.push_back(request);
        EXPECT_NE(request.dialog, nullptr);
        EXPECT_TRUE(request.dialog->isVisible()) << "shown while the answerer looks at it";
        return IDYES;
    });
    EXPECT_EQ(MessageBox(nullptr, L"저장할까요?", L"Inkvale", MB_YESNO | MB_ICONQUESTION), IDYES);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, ModalRequest::Kind::MessageBox);
    EXPECT_EQ(seen[0].text, L"저장할까요?");
    EXPECT_EQ(seen[0].caption, L"Inkvale");
    EXPECT_EQ(seen[0].style, MB_YESNO | MB_ICONQUESTION);
}

TEST(ModalService, AnAnswererThatDrivesTheDialogGetsTheDialogsOwnResult)
{
    QDialog dialog;
    auto* button = new QPushButton(QStringLiteral("Done"), &dialog);
    QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(42); });
    {
        ScopedModalAnswerer answer([&](ModalRequest& request) {
            EXPECT_EQ(request.kind, ModalRequest::Kind::Dialog);
            EXPECT_EQ(request.dialog, &dialog);
            button->click();
            return 5;  // ignored: the dialog ended itself
        });
        EXPECT_EQ(RunModal(dialog), 42);
    }
    {
        ScopedModalAnswerer answer([](ModalRequest&) { return 5; });
        EXPECT_EQ(RunModal(dialog), 5);
        EXPECT_EQ(dialog.result(), 5);
        EXPECT_FALSE(dialog.isVisible());
    }
    {
        ScopedModalAnswerer answer([](ModalRequest& request) {
            auto* box = qobject_cast<QMessageBox*>(request.dialog);
            EXPECT_NE(box, nullptr);
            if (box)
                box->button(QMessageBox::No)->click();
            return IDYES;
        });
        EXPECT_EQ(MessageBox(nullptr, L"?", L"", MB_YESNO), IDNO);
    }
}

TEST(ModalService, FilePromptsAreAnsweredWithAPath)
{
    ScopedModalAnswerer answer([](ModalRequest& request) {
        EXPECT_EQ(request.kind, ModalRequest::Kind::SaveFile);
        EXPECT_EQ(request.filter, L"Jpeg File (*.jpg)|*.jpg||");
        if (request.fileName == L"cancel")
            return IDCANCEL;
        request.fileName = L"/tmp/board";
        return IDOK;
    });
    ModalRequest prompt;
    prompt.kind = ModalRequest::Kind::SaveFile;
    prompt.filter = L"Jpeg File (*.jpg)|*.jpg||";
    prompt.defaultExt = L"jpg";
    prompt.fileName = L"noname.jpg";
    ASSERT_TRUE(PromptFileName(nullptr, prompt));
    EXPECT_EQ(prompt.fileName, L"/tmp/board.jpg") << "the default extension is added";
    prompt.fileName = L"cancel";
    EXPECT_FALSE(PromptFileName(nullptr, prompt));
}

TEST(ModalService, AnOpenPromptWithSeveralFilesGivesThemAll)
{
    std::vector<std::wstring> chosen{L"/tmp/a.pdf", L"/tmp/b.pdf"};
    ScopedModalAnswerer answer([&](ModalRequest& request) {
        EXPECT_EQ(request.kind, ModalRequest::Kind::OpenFile);
        if (chosen.size() == 1) {
            request.fileName = chosen.front();  // an answerer may name just one
            return IDOK;
        }
        request.fileNames = chosen;
        return IDOK;
    });
    ModalRequest prompt;
    prompt.kind = ModalRequest::Kind::OpenFile;
    prompt.flags = OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST;
    ASSERT_TRUE(PromptFileName(nullptr, prompt));
    EXPECT_EQ(prompt.fileNames, chosen);
    EXPECT_EQ(prompt.fileName, L"/tmp/a.pdf");

    chosen = {L"/tmp/c.pdf"};
    ModalRequest one;
    one.kind = ModalRequest::Kind::OpenFile;
    one.flags = OFN_ALLOWMULTISELECT;
    ASSERT_TRUE(PromptFileName(nullptr, one));
    EXPECT_EQ(one.fileNames, chosen);

    chosen.clear();  // OK without a file is no choice
    ModalRequest none;
    none.kind = ModalRequest::Kind::OpenFile;
    none.flags = OFN_ALLOWMULTISELECT;
    EXPECT_FALSE(PromptFileName(nullptr, none));
}

TEST(ModalService, ScopedAnswerersNestAndRestore)
{
    SetModalAnswerer([](ModalRequest&) { return IDRETRY; });
    {
        ScopedModalAnswerer inner([](ModalRequest&) { return IDIGNORE; });
        EXPECT_EQ(MessageBox(nullptr, L"", L"", MB_ABORTRETRYIGNORE), IDIGNORE);
    }
    EXPECT_EQ(MessageBox(nullptr, L"", L"", MB_RETRYCANCEL), IDRETRY);
    SetModalAnswerer({});
}

TEST(ModalService, CancelTryContinueAndButtonsWithTheirOwnTexts)
{
    // Clicking each button gives its own result.
    const struct {
        const char* text;
        int expected;
    } clicks[] = {{"Try Again", IDTRYAGAIN}, {"Continue", IDCONTINUE}, {"Cancel", IDCANCEL}};
    for (const auto& click : clicks) {
        ScopedModalAnswerer answer([&](ModalRequest& request) {
            auto* box = qobject_cast<QMessageBox*>(request.dialog);
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QLatin1String(click.text))
                    b->click();
            return 0;
        });
        EXPECT_EQ(MessageBox(nullptr, L"No response", L"Updater", MB_CANCELTRYCONTINUE), click.expected) << click.text;
    }
    SetModalAnswerer({});
    EXPECT_EQ(MessageBox(nullptr, L"No response", L"Updater", MB_CANCELTRYCONTINUE), IDCANCEL);

    // A Retry button with another text, made wider.
    int plainWidth = 0;
    {
        ScopedModalAnswerer answer([&](ModalRequest& request) {
            auto* box = qobject_cast<QMessageBox*>(request.dialog);
            plainWidth = box->button(QMessageBox::Retry)->minimumWidth();
            return IDCANCEL;
        });
        MessageBox(nullptr, L"failed", L"Updater", MB_RETRYCANCEL, {{IDRETRY, L"Proxy Settings Long", 0}});
    }
    ScopedModalAnswerer answer([&](ModalRequest& request) {
        auto* box = qobject_cast<QMessageBox*>(request.dialog);
        QAbstractButton* retry = box->button(QMessageBox::Retry);
        EXPECT_EQ(retry->text(), QStringLiteral("Proxy Settings Long"));
        EXPECT_EQ(retry->minimumWidth(), retry->sizeHint().width() + 20);
        EXPECT_GT(retry->minimumWidth(), plainWidth);
        retry->click();
        return 0;
    });
    EXPECT_EQ(MessageBox(nullptr, L"failed", L"Updater", MB_RETRYCANCEL, {{IDRETRY, L"Proxy Settings Long", 20}}),
              IDRETRY);
}
