#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <QCoreApplication>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "testing/RunProgram.h"
#include "testing/TestFolder.h"
#include "testing/XvfbServer.h"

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

// The filter text as the callers write it, and the name filters the chooser gets: the
// patterns after each "|" always go into the last parentheses, where Qt reads them.
TEST(ModalService, FilterTextsBecomeNameFiltersOfTheirPatterns)
{
    const struct {
        const wchar_t* text;
        std::vector<std::wstring> filters;
    } cases[] = {
        {L"Video files (.mp4;.avi;.wmv)|*.mp4;*.avi;*.wmv||", {L"Video files (.mp4;.avi;.wmv) (*.mp4 *.avi *.wmv)"}},
        {L"동영상 파일 (.mp4;.avi;.wmv)|*.mp4;*.avi;*.wmv||", {L"동영상 파일 (.mp4;.avi;.wmv) (*.mp4 *.avi *.wmv)"}},
        {L"Jpeg File (*.jpg)|*.jpg||", {L"Jpeg File (*.jpg) (*.jpg)"}},
        {L"GGB File (*.ggb)|*.ggb||", {L"GGB File (*.ggb) (*.ggb)"}},
        {L"Lessons (2024) and notes|*.pdf|", {L"Lessons (2024) and notes (*.pdf)"}},
        {L"PDF Files|*.pdf|SYM Files|*.sym|Supported Files|*.pdf;*.sym|",
         {L"PDF Files (*.pdf)", L"SYM Files (*.sym)", L"Supported Files (*.pdf *.sym)"}},
        {L"Images (.png)|*.png|Texts (.txt;.rtf)| *.txt ; *.rtf ;|All|*.*||",
         {L"Images (.png) (*.png)", L"Texts (.txt;.rtf) (*.txt *.rtf)", L"All (*.*)"}},
        // The list ends at the first pair without a name or without patterns.
        {L"Mp4 Files (*.mp4)|*.mp4||Other|*.avi|", {L"Mp4 Files (*.mp4) (*.mp4)"}},
        {L"Name only|", {}},
        {L"Empty|;|Pdf|*.pdf|", {}},
        {L"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileDialogNameFilters(c.text), c.filters) << platform::ToUtf8(c.text);
}

// The assignment recording's chooser as a person sees it, on a private X server: it
// lists the videos of the folder (and its folders), nothing else, and shows the label
// as the filter text gives it.
TEST(ModalService, TheRealChooserListsTheFilesItsPatternsName)
{
    XvfbServer xvfb(1024, 768);
    ASSERT_TRUE(xvfb.Running());
    TestFolder folder;
    for (const char* name : {"lecture.mp4", "class.avi", "old.wmv", "LOUD.MP4", "notes.txt", "board.jpg", "mp4"})
        TestFolder::Write(folder / name, "video");
    std::filesystem::create_directory(folder / "term 1");
    const std::optional<std::string> out =
        RunProgram({QCoreApplication::applicationDirPath().toStdString() + "/file_chooser_peer", xvfb.Display(),
                    folder.Path().string(), "Video files (.mp4;.avi;.wmv)|*.mp4;*.avi;*.wmv||"});
    ASSERT_TRUE(out.has_value()) << "the chooser was not shown or not closed";
    std::set<std::string> listed;
    std::vector<std::string> labels;
    std::istringstream lines(*out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("LISTED ", 0) == 0)
            listed.insert(line.substr(7));
        else if (line.rfind("FILTER ", 0) == 0)
            labels.push_back(line.substr(7));
    }
    EXPECT_EQ(listed, (std::set<std::string>{"lecture.mp4", "class.avi", "old.wmv", "LOUD.MP4", "term 1"})) << *out;
    EXPECT_EQ(labels, (std::vector<std::string>{"Video files (.mp4;.avi;.wmv)"})) << *out;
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

// What tears down the windows under a box waits until no box runs: asked inside a box
// opened by another box (a dialog, a message box, a file prompt), it runs once the
// outermost has returned, before its caller goes on; with no box, at once.
TEST(ModalService, AnActionAfterModalsWaitsForTheOutermostRequest)
{
    std::vector<std::string> steps;
    const auto after = [&steps] { AfterModals([&steps] { steps.push_back("action"); }); };
    after();
    EXPECT_EQ(steps, std::vector<std::string>{"action"}) << "no box runs: at once";

    for (const ModalRequest::Kind inner : {ModalRequest::Kind::MessageBox, ModalRequest::Kind::SaveFile}) {
        steps.clear();
        int depth = 0;
        ScopedModalAnswerer answer([&](ModalRequest&) {
            if (++depth == 1) {
                if (inner == ModalRequest::Kind::MessageBox) {
                    MessageBox(nullptr, L"inner", L"", MB_OK);
                } else {
                    ModalRequest prompt;
                    prompt.kind = inner;
                    PromptFileName(nullptr, prompt);
                }
                steps.push_back("inner returned");
            } else {
                after();
            }
            return IDOK;
        });
        QDialog outer;
        RunModal(outer);
        steps.push_back("outer returned");
        EXPECT_EQ(steps, (std::vector<std::string>{"inner returned", "action", "outer returned"}))
            << (inner == ModalRequest::Kind::MessageBox ? "message box" : "file prompt");
    }
}

// A wait that runs the event loop holds what tears down the windows as a box does, also
// when a box inside it is ended unanswered (which it itself is not); what runs after it
// sees that no wait runs any more.
TEST(ModalService, AnActionAfterModalsWaitsForANestedWait)
{
    std::vector<std::string> steps;
    {
        const NestedWaitScope outer;
        {
            const NestedWaitScope inner;
            EXPECT_TRUE(NestedWaitRuns());
            AfterModals([&steps] { steps.push_back(NestedWaitRuns() ? "action inside a wait" : "action"); });
            ScopedModalAnswerer answer([&](ModalRequest&) {
                EndModalsUnanswered();
                return IDCANCEL;
            });
            MessageBox(nullptr, L"box in the wait", L"", MB_OKCANCEL);
            AskModalsAgain();
            steps.push_back("inner returned");
        }
        steps.push_back("outer returning");
    }
    EXPECT_FALSE(NestedWaitRuns());
    EXPECT_EQ(steps, (std::vector<std::string>{"inner returned", "outer returning", "action"}));
}

// A popup menu runs a loop of its own: run through the guard, it is a nested wait, so
// that what tears down the windows under it waits until it has returned, and the end of
// a program asked to end closes it without a choice.
TEST(ModalService, APopupMenuIsANestedWaitThatTheEndClosesWithoutAChoice)
{
    QMenu menu;
    menu.addAction(QStringLiteral("one"));
    std::vector<std::string> steps;
    bool closedByTheTest = false;
    QTimer::singleShot(0, &menu, [&] {
        steps.push_back(NestedWaitRuns() ? "menu runs as a wait" : "menu runs unguarded");
        AfterModals([&steps] { steps.push_back("action"); });
        EndModalsUnanswered();
    });
    // Only when the end did not close it: the test goes on to say so.
    QTimer::singleShot(10000, &menu, [&] {
        closedByTheTest = menu.isVisible();
        menu.close();
    });
    const QAction* chosen = RunMenu(menu, QPoint(10, 10));
    AskModalsAgain();
    steps.push_back(chosen ? "chosen" : "no choice");
    EXPECT_FALSE(closedByTheTest) << "the end left the menu open";
    EXPECT_EQ(steps, (std::vector<std::string>{"menu runs as a wait", "action", "no choice"}));
    EXPECT_FALSE(NestedWaitRuns());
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
