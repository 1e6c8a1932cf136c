#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "hwp/sheetwell/Sheetwell.h"
#include "hwp/sheetwell/SheetwellControl.h"
#include "hwp/sheetwell/tests/RecordingHwpControl.h"
#include "platform/Registry.h"
#include "platform/SpecialFolders.h"
#include "quillpad/ContentListDlg.h"
#include "quillpad/DlgBoardContainer.h"
#include "quillpad/DlgContentsList.h"
#include "quillpad/Quillpad.h"
#include "quillpad/QuillpadSkin.h"
#include "quillpad/paper/PaperBack.h"
#include "quillpad/paper/PaperEdit.h"
#include "quillpad/rtf/RtfCodec.h"
#include "quillpad/tests/QuillpadTestSupport.h"
#include "testing/PumpEvents.h"
#include "uikit/GroupListCtrl.h"

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kAlreadyOpen[] = L"이미 열려있는 문서입니다.";

using ContainerTest = BoardTest;

}  // namespace

TEST_F(ContainerTest, ExportsNeedTheirArgumentsAndTheContainer)
{
    RECT rect{0, 0, 100, 100};
    EXPECT_EQ(QUILLPAD_Initialize(HWND(), &rect, HWND(), nullptr, HWND(), nullptr), 0);
    EXPECT_EQ(QUILLPAD_Initialize(platform::HandleOf(host.board), nullptr, HWND(), nullptr, HWND(), nullptr), 0);
    EXPECT_EQ(TheBoardContainer(), nullptr);
    EXPECT_EQ(QUILLPAD_DocControlCommand(static_cast<eWritingTool>(1), nullptr), 0);
    QUILLPAD_SetWtringBoardType(kBoardTypePaper);
    ASSERT_EQ(host.Initialize(), 1);
    EXPECT_EQ(QUILLPAD_DocControlCommand(static_cast<eWritingTool>(8), nullptr), 1);
    EXPECT_TRUE(answers.boxes.empty());
    EXPECT_EQ(QUILLPAD_Finalize(), 1);
    EXPECT_EQ(QUILLPAD_DocControlCommand(static_cast<eWritingTool>(1), nullptr), 0);
}

TEST_F(ContainerTest, PaperModeNeverTouchesTheHwpControl)
{
    QUILLPAD_SetWtringBoardType(kBoardTypePaper);
    ASSERT_EQ(host.Initialize(), 1);
    EXPECT_EQ(QUILLPAD_IsRunHWPCtrl(), 0);
    for (int kind = 0; kind < 10; ++kind)
        QUILLPAD_AddHWPToolBar(kind);
    QUILLPAD_ShowControls();
    QUILLPAD_MoveControls();
    QUILLPAD_HideControls();
    NewEssay(L"Essay", 1);
    EXPECT_TRUE(script.calls.empty());
    EXPECT_EQ(script.window, nullptr);
    EXPECT_EQ(QUILLPAD_GetHWPDocType(), -1);
    EXPECT_EQ(QUILLPAD_GetHWPDocFileName(), nullptr);
}

TEST_F(ContainerTest, HwpModeWithoutTheWordProcessorFallsBackToThePaper)
{
    // LibreOffice with its HWP filter counts as the word processor: none here.
    setenv("VARSK_SOFFICE", "/nonexistent/soffice", 1);
    QUILLPAD_SetWtringBoardType(kBoardTypeHwp);
    const int initialized = host.Initialize();
    unsetenv("VARSK_SOFFICE");
    ASSERT_EQ(initialized, 1);
    EXPECT_EQ(QUILLPAD_IsRunHWPCtrl(), 0);
    EXPECT_TRUE(script.calls.empty());
    ASSERT_NE(TheBoardContainer()->PaperViewer(), nullptr);
}

TEST_F(ContainerTest, HwpModeStaysWhenTheWordProcessorIsInstalled)
{
    InstalledHwp hwp(fileServer.Server());
    QUILLPAD_SetWtringBoardType(kBoardTypeHwp);
    ASSERT_EQ(host.Initialize(), 1);
    EXPECT_EQ(QUILLPAD_IsRunHWPCtrl(), 1);
    ASSERT_NE(script.window, nullptr);
    script.calls.clear();
    for (int kind = 0; kind < 10; ++kind)
        QUILLPAD_AddHWPToolBar(kind);
    const wchar_t* names[] = {L"TOOLBAR_MENU",   L"TOOLBAR_STANDARD",     L"TOOLBAR_FORMAT",        L"TOOLBAR_IMAGE",
                              L"TOOLBAR_DRAW",   L"TOOLBAR_TABLE",        L"TOOLBAR_NUMBERBULLET",  L"TOOLBAR_HEADER_FOOTER",
                              L"TOOLBAR_MASTERPAGE", L"TOOLBAR_NOTE"};
    ASSERT_EQ(script.calls.size(), 10u);
    for (int kind = 0; kind < 10; ++kind)
        EXPECT_EQ(script.calls[static_cast<std::size_t>(kind)], std::wstring(L"36 -1 ") + names[kind]);
    EXPECT_EQ(QUILLPAD_GetHWPDocType(), 0);
}

TEST_F(ContainerTest, NewEssayIsOpenedOnItsPaperAndAnnounced)
{
    QUILLPAD_SetWtringBoardType(kBoardTypePaper);
    ASSERT_EQ(host.Initialize(), 1);
    NewEssay(L"Essay", 1);
    ASSERT_NE(Paper(), nullptr);
    EXPECT_TRUE(Paper()->IsOpen());
    EXPECT_EQ(fs::path(Paper()->Path()), EssayFile("Essay_1.rtf"));
    EXPECT_EQ(Paper()->PaperType(), 1);
    EXPECT_TRUE(WaitForOpened(1));
    EXPECT_TRUE(answers.boxes.empty());

    // The same title again: the open essay is told, never moved aside, and keeps its
    // text on the paper, in its file and after reopening.
    Paper()->Edit()->insertPlainText(QStringLiteral("첫 논술"));
    NewEssay(L"Essay", 1);
    EXPECT_EQ(answers.boxes, std::vector<std::wstring>{kAlreadyOpen});
    EXPECT_FALSE(fs::exists(EssayFile("Essay_1.rtf_bak")));
    EXPECT_EQ(Paper()->Edit()->toPlainText(), QStringLiteral("첫 논술"));
    NewEssay(L"Other", 0);
    const auto written = rtf::ReadRtf(TestFolder::Read(EssayFile("Essay_1.rtf")));
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(*written, L"첫 논술");
    TheBoardContainer()->OpenListedDocument(L"Essay_1.rtf");
    EXPECT_EQ(Paper()->Edit()->toPlainText(), QStringLiteral("첫 논술"));
}

// Two runs end without sending the essay; the third still lists it with its text, a
// new essay of its title does not touch it, and the server's older draft of the same
// name is taken only when the user says so.
TEST_F(ContainerTest, AnUnsentEssayOutlivesShutdownsUntilItIsSent)
{
    QUILLPAD_SetWtringBoardType(kBoardTypePaper);
    const auto restart = [&] {
        QUILLPAD_Finalize();
        OpenDocuments().Clear();  // a new process starts with no open documents
        ASSERT_EQ(host.Initialize(), 1);
    };
    ASSERT_EQ(host.Initialize(), 1);
    NewEssay(L"Essay", 1);
    Paper()->Edit()->insertPlainText(QStringLiteral("보내지 않은 글"));
    restart();
    restart();
    CDlgContentsList* list = TheBoardContainer()->ContentsList();
    ASSERT_EQ(list->List()->GetItemCount(), 1);
    EXPECT_EQ(list->List()->GetItemText(0, 0), QStringLiteral("Essay_1.rtf"));
    list->OpenRow(0);
    ASSERT_TRUE(Paper()->IsOpen());
    EXPECT_EQ(Paper()->Edit()->toPlainText(), QStringLiteral("보내지 않은 글"));

    NewEssay(L"Essay", 1);
    EXPECT_EQ(answers.boxes, std::vector<std::wstring>{kAlreadyOpen});
    EXPECT_FALSE(fs::exists(EssayFile("Essay_1.rtf_bak")));

    // The save before the new-essay dialog sent the kept essay, though it had no new
    // changes: the server did not have it.
    const fs::path drafts = fileServer.Root("DocFiles/_WRITING_TEMP_/kim");
    ASSERT_TRUE(fs::exists(drafts / "Essay_1.rtf_kim"));
    EXPECT_EQ(*rtf::ReadRtf(TestFolder::Read(drafts / "Essay_1.rtf_kim")), L"보내지 않은 글");

    // Another board stores its own text of the essay: the server's is the newer one and
    // is offered; the text not opened stays beside it, as Essay-2_1.rtf.
    TestFolder::Write(drafts / "Essay_1.rtf_kim", rtf::WriteRtf(L"다른 창의 글", L"굴림", 57));
    answers.boxes.clear();
    answers.script = [](QDialog& dialog) {
        auto& open = dynamic_cast<CContentListDlg&>(dialog);
        ASSERT_TRUE(PumpUntil([&] { return open.List()->topLevelItemCount() == 1; }, std::chrono::seconds(20)));
        open.List()->topLevelItem(0)->setSelected(true);
        open.Button(CContentListDlg::kOpenId).click();
    };
    EXPECT_EQ(QUILLPAD_DocControlCommand(WRITING_TOOL_OPEN_SERVER, nullptr), 1);
    ASSERT_EQ(answers.boxes.size(), 1u) << "the user is asked before the local essay is replaced";
    EXPECT_NE(answers.boxes[0].find(L"더 나중에 고친 것은 서버의 논술입니다."), std::wstring::npos)
        << QString::fromStdWString(answers.boxes[0]).toStdString();
    EXPECT_EQ(Paper()->Edit()->toPlainText(), QStringLiteral("다른 창의 글"));
    EXPECT_EQ(*rtf::ReadRtf(TestFolder::Read(EssayFile("Essay_1.rtf"))), L"다른 창의 글");
    EXPECT_EQ(*rtf::ReadRtf(TestFolder::Read(EssayFile("Essay-2_1.rtf"))), L"보내지 않은 글");
    ASSERT_EQ(list->List()->GetItemCount(), 2);
    EXPECT_EQ(list->List()->GetItemText(1, 0), QStringLiteral("Essay-2_1.rtf"));

    // Essay_1 sent: the next shutdown lets it go; the kept text stays listed.
    Paper()->Edit()->insertPlainText(QStringLiteral("새 글 "));
    EXPECT_EQ(QUILLPAD_DocControlCommand(WRITING_TOOL_SAVE, nullptr), 1);
    ASSERT_TRUE(fs::exists(drafts / "Essay_1.rtf_kim"));
    EXPECT_EQ(*rtf::ReadRtf(TestFolder::Read(drafts / "Essay_1.rtf_kim")), L"새 글 다른 창의 글");
    restart();
    list = TheBoardContainer()->ContentsList();
    ASSERT_EQ(list->List()->GetItemCount(), 1);
    EXPECT_EQ(list->List()->GetItemText(0, 0), QStringLiteral("Essay-2_1.rtf"));
    EXPECT_FALSE(fs::exists(EssayFile("Essay_1.rtf")));
    EXPECT_EQ(*rtf::ReadRtf(TestFolder::Read(EssayFile("Essay-2_1.rtf"))), L"보내지 않은 글");
}

// Opening another document in HWP mode, from the list, the disk or the server, writes
// the open one first; so does the end of the board.
TEST_F(ContainerTest, HwpModeSavesTheOpenDocumentBeforeOpeningAnother)
{
    InstalledHwp hwp(fileServer.Server());
    QUILLPAD_SetWtringBoardType(kBoardTypeHwp);
    ASSERT_EQ(host.Initialize(), 1);
    const std::wstring first = W(settings.Folder() / "first.hwp");
    const std::wstring second = W(settings.Folder() / "second.hwp");
    TestFolder::Write(settings.Folder() / "first.hwp", "one");
    TestFolder::Write(settings.Folder() / "second.hwp", "two");
    const auto opened = [&](const std::wstring& path) { return L"26 " + path + L" [] []"; };
    const auto callsAfterClear = [&](const std::function<void()>& step) {
        script.calls.clear();
        step();
        return script.calls;
    };
    answers.promptFile = first;
    EXPECT_EQ(callsAfterClear([] { QUILLPAD_DocControlCommand(WRITING_TOOL_OPEN_LOCAL, nullptr); }),
              std::vector<std::wstring>{opened(first)});
    answers.promptFile = second;
    EXPECT_EQ(callsAfterClear([] { QUILLPAD_DocControlCommand(WRITING_TOOL_OPEN_LOCAL, nullptr); }),
              (std::vector<std::wstring>{L"30 1", opened(second)}));
    EXPECT_EQ(callsAfterClear([] { TheBoardContainer()->OpenListedDocument(L"first.hwp"); }),
              (std::vector<std::wstring>{L"30 1", opened(first)}));

    // A document that cannot be written is let go only when the user says so.
    script.save = false;
    answers.yesNo = IDNO;
    EXPECT_EQ(callsAfterClear([] { TheBoardContainer()->OpenListedDocument(L"second.hwp"); }),
              std::vector<std::wstring>{L"30 1"});
    EXPECT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(std::wstring(QUILLPAD_GetHWPDocFileName()), first);
    answers.yesNo = IDYES;
    EXPECT_EQ(callsAfterClear([] { TheBoardContainer()->OpenListedDocument(L"second.hwp"); }),
              (std::vector<std::wstring>{L"30 1", opened(second)}));

    script.save = true;
    script.calls.clear();
    QUILLPAD_Finalize();
    EXPECT_EQ(script.calls.front(), L"30 1");
}

// HWP mode: a new essay and a new local document start as copies of the templates
// the program ships; without a template the user is told and nothing is announced.
TEST_F(ContainerTest, HwpModeDocumentsStartFromTheShippedTemplates)
{
    InstalledHwp hwp(fileServer.Server());
    QUILLPAD_SetWtringBoardType(kBoardTypeHwp);
    ASSERT_EQ(host.Initialize(), 1);
    const fs::path data = fs::path(platform::MovableProgramFolder()) / "data";
    script.calls.clear();
    NewEssay(L"Essay", 1);
    const fs::path essay = EssayFile("Essay_1.hwp");
    EXPECT_EQ(script.calls, std::vector<std::wstring>{L"26 " + W(essay) + L" [] []"});
    ASSERT_TRUE(fs::exists(essay));
    EXPECT_EQ(TestFolder::Read(essay), TestFolder::Read(data / "W_400.wdt"));
    EXPECT_EQ(TestFolder::Read(essay).substr(30, 47), "mimetypeapplication/vnd.oasis.opendocument.text")
        << "a document the word processor reads";
    const fs::path local = settings.Folder() / "mine.hwp";
    answers.promptFile = W(local);
    script.calls.clear();
    EXPECT_EQ(QUILLPAD_DocControlCommand(WRITING_TOOL_NEW_LOCAL, nullptr), 1);
    EXPECT_EQ(TestFolder::Read(local), TestFolder::Read(data / "W_Temp.wdt"));
    EXPECT_EQ(script.calls, (std::vector<std::wstring>{L"30 1", L"26 " + W(local) + L" [] []"}));
    EXPECT_TRUE(WaitForOpened(2));
    EXPECT_TRUE(answers.boxes.empty());

    // A program folder without its templates.
    TestFolder empty;
    setenv("VARSK_PROGRAM_DIR", empty.Path().c_str(), 1);
    script.calls.clear();
    NewEssay(L"Other", 0);
    answers.promptFile = W(settings.Folder() / "other.hwp");
    QUILLPAD_DocControlCommand(WRITING_TOOL_NEW_LOCAL, nullptr);
    unsetenv("VARSK_PROGRAM_DIR");
    ASSERT_EQ(answers.boxes.size(), 2u);
    EXPECT_NE(answers.boxes[0].find(L"W_200.wdt"), std::wstring::npos);
    EXPECT_NE(answers.boxes[1].find(L"W_Temp.wdt"), std::wstring::npos);
    EXPECT_EQ(std::count(script.calls.begin(), script.calls.end(), L"30 1"), script.calls.size()) << "nothing opened";
    EXPECT_FALSE(fs::exists(settings.Folder() / "other.hwp"));
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(std::count(host.window.codes.begin(), host.window.codes.end(), WRITING_EVENT_OPENED), 2);
}

TEST_F(ContainerTest, SecondEssayWritesTheFirstBackAndTheListBringsItBack)
{
    QUILLPAD_SetWtringBoardType(kBoardTypePaper);
    ASSERT_EQ(host.Initialize(), 1);
    NewEssay(L"Essay", 1);
    Paper()->Edit()->insertPlainText(QStringLiteral("첫째 논술의 글"));
    NewEssay(L"Second", 0);
    EXPECT_EQ(fs::path(Paper()->Path()), EssayFile("Second_0.rtf"));
    EXPECT_TRUE(Paper()->Edit()->toPlainText().isEmpty());
    const auto first = rtf::ReadRtf(TestFolder::Read(EssayFile("Essay_1.rtf")));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, L"첫째 논술의 글");

    CDlgContentsList* list = TheBoardContainer()->ContentsList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->parentWidget(), host.list);
    ASSERT_EQ(list->List()->GetItemCount(), 2);
    EXPECT_EQ(list->List()->GetItemText(0, 0), QStringLiteral("Essay_1.rtf"));
    list->OpenRow(0);
    EXPECT_EQ(fs::path(Paper()->Path()), EssayFile("Essay_1.rtf"));
    EXPECT_EQ(Paper()->Edit()->toPlainText(), QStringLiteral("첫째 논술의 글"));
    EXPECT_EQ(Paper()->PaperType(), 1);
    EXPECT_TRUE(WaitForOpened(3));
    EXPECT_TRUE(answers.boxes.empty());
}

// An essay of 7,998 paragraph marks (7,999 of the 8,000 rows the paper holds) opens from
// the list in one pass over its text, every one of its lines a row of the grid: the
// characters the document reports changed while it opens are the essay's, once (a
// second pass giving each paragraph its row height changes them all again, a pass a
// paragraph at a time once per paragraph). Opening an essay (a new one too) is no step
// the user can undo, and a line added after it takes a row.
TEST_F(ContainerTest, LongEssayOpensFromTheListWithEveryLineOnARow)
{
    constexpr int kParagraphs = 7998;
    QUILLPAD_SetWtringBoardType(kBoardTypePaper);
    ASSERT_EQ(host.Initialize(), 1);
    NewEssay(L"Long", 2);
    EXPECT_FALSE(Paper()->Edit()->document()->isUndoAvailable()) << "a new essay";
    NewEssay(L"Other", 0);
    std::string rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < kParagraphs; ++i)
        rtf += "\\par";
    rtf += "}";
    TestFolder::Write(EssayFile("Long_2.rtf"), rtf);
    CDlgContentsList* list = TheBoardContainer()->ContentsList();
    ASSERT_EQ(list->List()->GetItemText(0, 0), QStringLiteral("Long_2.rtf"));

    QTextDocument* document = Paper()->Edit()->document();
    // The characters each change of the document reports added (or changed in place).
    std::vector<int> changes;
    const QMetaObject::Connection watch = QObject::connect(
        document, &QTextDocument::contentsChange, [&](int, int, int added) { changes.push_back(added); });
    list->OpenRow(0);
    QObject::disconnect(watch);
    ASSERT_EQ(fs::path(Paper()->Path()), EssayFile("Long_2.rtf"));
    ASSERT_EQ(Paper()->Edit()->document(), document);
    // One change brings the essay's paragraphs; the few others (the essay before it
    // written back and the document emptied) touch a paragraph mark at most, where a
    // pass a paragraph at a time would be a change for each.
    const auto whole = std::count_if(changes.begin(), changes.end(), [](int added) { return added >= kParagraphs; });
    EXPECT_EQ(whole, 1) << "the essay's paragraphs were changed again after they went in (" << changes.size()
                        << " changes)";
    std::string reported;
    for (int added : changes)
        reported += " " + std::to_string(added);
    EXPECT_LT(changes.size(), std::size_t{kParagraphs / 100})
        << "the essay's paragraphs were changed one at a time:" << reported;
    ASSERT_EQ(document->blockCount(), kParagraphs + 1);
    const int pitch = Paper()->Geometry()->RowPitch();
    for (const QTextBlock& block : {document->firstBlock(), document->findBlockByNumber(kParagraphs / 2),
                                    document->lastBlock()}) {
        EXPECT_EQ(block.blockFormat().lineHeightType(), QTextBlockFormat::FixedHeight) << block.blockNumber();
        EXPECT_EQ(block.blockFormat().lineHeight(), pitch) << block.blockNumber();
    }
    EXPECT_FALSE(document->isUndoAvailable());
    EXPECT_FALSE(Paper()->IsModified());
    Paper()->Edit()->moveCursor(QTextCursor::End);
    Paper()->Edit()->insertPlainText(QStringLiteral("끝\n줄"));
    EXPECT_EQ(document->lastBlock().blockFormat().lineHeight(), pitch);
    EXPECT_TRUE(Paper()->IsModified());
    EXPECT_TRUE(answers.boxes.empty());
}

// An essay of more rows than the paper holds (8,000: what the window lays out within
// seconds), or of more characters than those rows hold, is refused with a box naming how
// many pages the paper holds, before its text goes in, and its file is kept as it is; so
// is one with a character of more combining marks than a cell holds. One of 8,000 rows
// opens, every line on its row, and the shown window is drawn. Each
// opening is bounded: one whose layout never ends fails the program with a message.
TEST_F(ContainerTest, EssayLongerThanThePaperHoldsIsRefusedWithABox)
{
    const auto lines = [](int count) {
        std::string rtf = "{\\rtf1\\ansi ";
        for (int i = 0; i < count; ++i)
            rtf += "\\par";
        return rtf + "}";
    };
    const auto marks = [](int count) {
        std::string rtf = "{\\rtf1\\ansi a";
        for (int i = 0; i < count; ++i)
            rtf += "\\u769?";  // a combining acute accent
        return rtf + "}";
    };
    std::string words = "{\\rtf1\\ansi ";
    while (words.size() < 4000000)
        words += "essay paper words of a line ";
    words += "}";
    struct Case {
        const char* what;
        const char* file;
        std::string rtf;
        const wchar_t* box;  // none: it opens
        int rows = 0;        // when it opens
    } cases[] = {
        {"1,000,000 empty lines", "Million_1.rtf", lines(1000000), L"원고지 400쪽까지"},
        {"8,001 empty lines", "Over_0.rtf", lines(8000), L"원고지 800쪽까지"},
        {"one line of words of 4 MB", "Words_1.rtf", words, L"원고지 400쪽까지"},
        {"one row of 1 MB of spaces", "Spaces_2.rtf", "{\\rtf1\\ansi x" + std::string(1000000, ' ') + "}",
         L"원고지 200쪽까지"},
        {"a letter with 31 marks", "Marks_0.rtf", marks(31), L"한 글자에 붙는 부호는 30개까지"},
        {"8,000 empty lines", "Under_1.rtf", lines(7999), nullptr, 8000},
        {"a letter with 30 marks", "Marked_0.rtf", marks(30), nullptr, 1},
    };
    QUILLPAD_SetWtringBoardType(kBoardTypePaper);
    ASSERT_EQ(host.Initialize(), 1);
    for (const Case& c : cases) {
        const std::string file = c.file;
        const std::string title = file.substr(0, file.find('_'));
        NewEssay(std::wstring(title.begin(), title.end()), file[title.size() + 1] - '0');
    }
    NewEssay(L"Other", 0);
    for (const Case& c : cases)
        TestFolder::Write(EssayFile(c.file), c.rtf);
    CDlgContentsList* list = TheBoardContainer()->ContentsList();
    const auto open = [&](const QString& file) {
        for (int row = 0; row < list->List()->GetItemCount(); ++row)
            if (list->List()->GetItemText(row, 0) == file)
                return list->OpenRow(row), true;
        return false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answers.boxes.clear();
        EndProgramUnlessWithin(std::chrono::seconds(60), std::string("opening ") + c.what, [&] {
            ASSERT_TRUE(open(QString::fromLatin1(c.file)));
            (void)host.window.grab();  // the shown window drawn, its text laid out
        });
        if (c.box) {
            ASSERT_EQ(answers.boxes.size(), 1u);
            EXPECT_NE(answers.boxes[0].find(c.box), std::wstring::npos)
                << QString::fromStdWString(answers.boxes[0]).toStdString();
            EXPECT_FALSE(Paper()->IsOpen());
        } else {
            EXPECT_TRUE(answers.boxes.empty());
            ASSERT_TRUE(Paper()->IsOpen());
            EXPECT_EQ(Paper()->Edit()->GetLineCount(), c.rows);
        }
    }
    ASSERT_TRUE(open(QStringLiteral("Other_0.rtf")));
    for (const Case& c : cases)
        if (c.box)
            EXPECT_EQ(TestFolder::Read(EssayFile(c.file)), c.rtf) << c.what << ": the file is kept as it was";
}

// A paste, a typed key or a committed input that would take the essay past what the
// paper holds, or give a character more marks than a cell holds (with the marks before
// or after where it is written), is refused with the box; the essay keeps its text, and
// a key that fits still writes. So no essay is written that the paper would refuse to
// open.
TEST_F(ContainerTest, WritingLongerThanThePaperHoldsIsRefused)
{
    QUILLPAD_SetWtringBoardType(kBoardTypePaper);
    ASSERT_EQ(host.Initialize(), 1);
    NewEssay(L"Pasted", 1);
    CPaperEdit* edit = Paper()->Edit();
    edit->insertPlainText(QStringLiteral("첫 줄"));
    QApplication::clipboard()->setText(QString(140000, QLatin1Char('\n')));
    edit->paste();
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_NE(answers.boxes[0].find(L"원고지 400쪽까지"), std::wstring::npos);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("첫 줄"));
    QApplication::clipboard()->setText(QStringLiteral("\n둘째 줄"));
    edit->paste();
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("첫 줄\n둘째 줄"));
    EXPECT_EQ(answers.boxes.size(), 1u);

    const auto key = [&](int code, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &release);
    };
    const auto commit = [&](const QString& text) {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(edit, &event);
    };
    const QString lines7999 = QString(7998, QLatin1Char('\n'));
    const QString lines8000 = QString(7999, QLatin1Char('\n'));
    const QString marked = QStringLiteral("a") + QString(30, QChar(0x301));  // as many marks as a cell holds
    const struct {
        const char* what;
        QString before;  // the essay's text
        int caret;       // where it is written; -1: at the end
        std::function<void()> write;
        QString added;  // at the caret; null: refused with the box
        const wchar_t* box;
    } cases[] = {
        {"a letter in the last row but one", lines7999, -1, [&] { key(Qt::Key_A, QStringLiteral("a")); },
         QStringLiteral("a"), nullptr},
        {"a new line in the last row but one", lines7999, -1, [&] { key(Qt::Key_Return, QStringLiteral("\r")); }, {},
         L"원고지 400쪽까지"},
        {"a letter in the last row", lines8000, -1, [&] { key(Qt::Key_A, QStringLiteral("a")); }, {},
         L"원고지 400쪽까지"},
        {"a tab in the last row", lines8000, -1, [&] { key(Qt::Key_Tab, QStringLiteral("\t")); }, {},
         L"원고지 400쪽까지"},
        {"a committed input in the last row", lines8000, -1, [&] { commit(QStringLiteral("가")); }, {},
         L"원고지 400쪽까지"},
        {"a committed input in the last row but one", lines7999, -1, [&] { commit(QStringLiteral("가")); },
         QStringLiteral("가"), nullptr},
        {"a mark after a letter's 30", marked, -1, [&] { commit(QString(QChar(0x301))); }, {},
         L"부호는 30개까지"},
        {"a mark before a letter's 30", marked, 1, [&] { commit(QString(QChar(0x301))); }, {}, L"부호는 30개까지"},
        {"a letter after a letter's 30 marks", marked, -1, [&] { key(Qt::Key_B, QStringLiteral("b")); },
         QStringLiteral("b"), nullptr},
    };
    edit->setFocus();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        edit->clear();
        edit->insertPlainText(c.before);
        if (c.caret >= 0) {
            QTextCursor caret = edit->textCursor();
            caret.setPosition(c.caret);
            edit->setTextCursor(caret);
        }
        answers.boxes.clear();
        c.write();
        QString text = c.before;
        text.insert(c.caret >= 0 ? c.caret : text.size(), c.added);
        EXPECT_EQ(edit->toPlainText(), text);
        if (c.box) {
            ASSERT_EQ(answers.boxes.size(), 1u);
            EXPECT_NE(answers.boxes[0].find(c.box), std::wstring::npos);
        } else {
            EXPECT_TRUE(answers.boxes.empty());
        }
    }
}

TEST_F(ContainerTest, TitleThatIsNoFileNameIsRefused)
{
    QUILLPAD_SetWtringBoardType(kBoardTypePaper);
    ASSERT_EQ(host.Initialize(), 1);
    for (const wchar_t* title : {L"../x", L"a/b", L".."}) {
        answers.boxes.clear();
        NewEssay(title, 0);
        EXPECT_EQ(answers.boxes.size(), 1u) << QString::fromWCharArray(title).toStdString();
    }
    EXPECT_FALSE(Paper() && Paper()->IsOpen());
    EXPECT_EQ(TheBoardContainer()->ContentsList()->List()->GetItemCount(), 0);
    EXPECT_FALSE(fs::exists(settings.WorkFolder() / "WritingTemp" / "x_0.rtf"));
}

TEST_F(ContainerTest, EmptyTitleKeepsTheDialogOpen)
{
    QUILLPAD_SetWtringBoardType(kBoardTypePaper);
    ASSERT_EQ(host.Initialize(), 1);
    NewEssay(L"   ", 2);  // OK with a blank title: the dialog tells and stays; the answerer then cancels
    EXPECT_EQ(answers.boxes, std::vector<std::wstring>{L"논술 제목을 입력하십시오."});
    EXPECT_FALSE(Paper() && Paper()->IsOpen());
}

// A kept list that cannot be read (here: past the size the board reads) is said at the
// start, and no end of the board deletes anything while it cannot tell what is kept.
TEST_F(ContainerTest, AKeptListThatCannotBeReadDeletesNothing)
{
    QUILLPAD_SetWtringBoardType(kBoardTypePaper);
    ASSERT_EQ(host.Initialize(), 1);
    NewEssay(L"Kept", 1);
    Paper()->Edit()->insertPlainText(QStringLiteral("남겨 둘 글"));
    QUILLPAD_Finalize();
    OpenDocuments().Clear();
    const fs::path list = settings.WorkFolder() / "unsent-essays.txt";
    ASSERT_TRUE(fs::exists(list));
    TestFolder::Write(list, TestFolder::Read(list) + std::string(2 * 1024 * 1024, '#'));
    answers.boxes.clear();
    ASSERT_EQ(host.Initialize(), 1);
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_NE(answers.boxes[0].find(L"목록을 읽을 수 없습니다"), std::wstring::npos);
    QUILLPAD_Finalize();
    ASSERT_TRUE(fs::exists(EssayFile("Kept_1.rtf")));
    EXPECT_EQ(*rtf::ReadRtf(TestFolder::Read(EssayFile("Kept_1.rtf"))), L"남겨 둘 글");
}

// A kept list edited by hand (or put back from an old copy) may name any file: an entry
// outside the work folder, or one that steps out of it, is not offered, leaves the list,
// and its file stays as it was; the board's own kept essay is offered as before.
TEST_F(ContainerTest, AKeptEntryNamingAFileOutsideTheWorkFolderIsNotOffered)
{
    QUILLPAD_SetWtringBoardType(kBoardTypePaper);
    ASSERT_EQ(host.Initialize(), 1);
    NewEssay(L"Kept", 1);
    Paper()->Edit()->insertPlainText(QStringLiteral("남겨 둘 글"));
    QUILLPAD_Finalize();
    OpenDocuments().Clear();
    const fs::path list = settings.WorkFolder() / "unsent-essays.txt";
    const std::string listed = TestFolder::Read(list);
    ASSERT_FALSE(listed.empty());
    const std::string user = listed.substr(0, listed.find('\t'));
    const fs::path outside = settings.WorkFolder().parent_path() / "Outside_1.rtf";
    TestFolder::Write(outside, "{\\rtf1 another file}");
    const std::string way = (settings.WorkFolder() / "WritingTemp" / ".." / ".." / "Outside_1.rtf").string();
    TestFolder::Write(list, listed + user + "\t" + outside.string() + "\n" + user + "\t" + way + "\n");

    ASSERT_EQ(host.Initialize(), 1);
    CDlgContentsList* contents = TheBoardContainer()->ContentsList();
    std::vector<QString> offered;
    for (int row = 0; row < contents->List()->GetItemCount(); ++row)
        offered.push_back(contents->List()->GetItemText(row, 0));
    EXPECT_EQ(offered, std::vector<QString>{QStringLiteral("Kept_1.rtf")});
    QUILLPAD_Finalize();
    EXPECT_EQ(TestFolder::Read(outside), "{\\rtf1 another file}");
    EXPECT_EQ(TestFolder::Read(list).find("Outside"), std::string::npos) << TestFolder::Read(list);
    EXPECT_TRUE(fs::exists(EssayFile("Kept_1.rtf")));
}

TEST_F(ContainerTest, FinalizeDeletesTheWorkFolder)
{
    QUILLPAD_SetWtringBoardType(kBoardTypePaper);
    ASSERT_EQ(host.Initialize(), 1);
    NewEssay(L"Essay", 0);
    ASSERT_TRUE(fs::is_directory(settings.WorkFolder()));
    QUILLPAD_Finalize();
    EXPECT_FALSE(fs::exists(settings.WorkFolder()));
}

TEST(ContentsList, KindIconsFromTheExtension)
{
    const struct {
        const wchar_t* path;
        int kind;
    } cases[] = {{L"/a/essay.RTF", 2}, {L"/a/notes.gul", 0}, {L"/a/a.xyz", 10}, {L"/a/x.DOCX", 2},
                 {L"/a/deck.pptx", 4}, {L"/a/pdf", 5},       {L"/a/b.hwp", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GetKindIconIndex(c.path), c.kind) << QString::fromWCharArray(c.path).toStdString();
}

TEST(ContentsList, DocumentTypesGoIntoTwoCaptionedGroups)
{
    QuillpadSettingsScope settings;
    QWidget parent;
    std::vector<std::wstring> opened;
    CDlgContentsList list(&parent, [&](const std::wstring& name) { opened.push_back(name); });
    EXPECT_EQ(list.AddDocument(L"/w/Essay_1.rtf", kDocBoardEssay), 0);
    EXPECT_EQ(list.AddDocument(L"/d/notes.hwp", kDocLocal), 1);
    EXPECT_EQ(list.AddDocument(L"/w/Other_0.rtf", kDocBoardEssay), 2);
    EXPECT_EQ(list.RowKind(0), 2);
    EXPECT_EQ(list.RowKind(1), 0);
    ASSERT_EQ(list.List()->GetGroupCount(), 2);
    const std::wstring essays = GetDocumentGroupName(kDocBoardEssay, L"Kim");
    const std::wstring local = GetDocumentGroupName(kDocLocal, L"Kim");
    EXPECT_NE(essays.find(L"Kim"), std::wstring::npos);
    EXPECT_NE(local.find(L"Kim"), std::wstring::npos);
    EXPECT_NE(essays, local);
    const std::vector<int> groups = list.List()->GetGroupIds();
    EXPECT_EQ(list.List()->GetGroupHeaderText(groups[0]).toStdWString(), essays);
    EXPECT_EQ(list.List()->GetGroupHeaderText(groups[1]).toStdWString(), local);
    EXPECT_EQ(list.List()->GetItemGroupId(0), list.List()->GetItemGroupId(2));
    list.OpenRow(1);
    EXPECT_EQ(opened, std::vector<std::wstring>{L"notes.hwp"});
}

TEST(QuillpadSkin, LayoutTableHoldsTheFiftySixRowsTheLibraryReads)
{
    const SkinTableSet& tables = QuillpadSkinTables();
    ASSERT_EQ(tables.layout.size(), 56u);
    for (std::size_t i = 0; i < tables.layout.size(); ++i)
        EXPECT_EQ(tables.layout[i].id, kFirstLayoutId + static_cast<int>(i));
    EXPECT_EQ(tables.images.size(), 17u);
    const SkinLayoutRow& popup = tables.layout[4133 - kFirstLayoutId];
    EXPECT_EQ(popup.cx, 393);
    EXPECT_EQ(popup.cy, 145);
    EXPECT_EQ(popup.image, 1);
    EXPECT_EQ(std::wstring(tables.images[1].path), L"/skins/background/common_popup_bg.png");
    EXPECT_EQ(popup.captionColour, 0x7D4B2Fu);
    EXPECT_EQ(popup.captionColour2, 0xCA8F71u);
    const SkinLayoutRow& text = tables.layout[4134 - kFirstLayoutId];
    EXPECT_EQ((std::vector<int>(text.offsets, text.offsets + 4)), (std::vector<int>{20, 60, 350, 98}));
    ASSERT_EQ(tables.bitmaps.size(), 1u);
    EXPECT_EQ(tables.bitmaps[0].id, 132u);
}
