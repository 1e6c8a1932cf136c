// The converter registry, the dialog's channels and the converters that need no real
// LibreOffice (a stand-in LibreOffice makes the PDF where a document is printed).
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <regex>
#include <thread>

#include "hwp/install/HwpInstall.h"
#include "kits/pdf2image/RenderProgram.h"
#include "hwp/wordmill/Wordmill.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "platform/Registry.h"
#include "platform/SpecialFolders.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Window.h"
#include "slatehall/contents/convert/Converters.h"
#include "slatehall/contents/convert/DocPrinter.h"
#include "slatehall/contents/convert/PdfPages.h"
#include "slatehall/contents/convert/PrintSpooler.h"
#include "slatehall/contents/convert/tests/ConvertHarness.h"
#include "testing/FakeOffice.h"
#include "testing/LedgerLock.h"
#include "testing/OtherAccount.h"
#include "testing/PdfFixture.h"
#include "testing/PumpEvents.h"
#include "testing/ReviewPictures.h"
#include "uikit/BoardSkinTables.h"
#include "uikit/SkinTables.h"

namespace {

// The stand-in LibreOffice written into `folder`, and its child, have ended within two
// seconds.
bool Gone(const fs::path& folder)
{
    for (int i = 0; i < 100; ++i) {
        if (FakeOfficeProcesses(folder).empty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A request to draw the pages of `pdf` into a run folder under `parent`, within 3 minutes.
CPdfPages::Request PagesRequest(const fs::path& pdf, const fs::path& parent)
{
    CPdfPages::Request request;
    request.pdf = platform::FromUtf8(pdf.string());
    request.parent = platform::FromUtf8(parent.string());
    request.deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    return request;
}

constexpr fs::perms kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;
constexpr fs::perms kOpenToAll = kOwnerOnly | fs::perms::group_read | fs::perms::others_read;

class ConvertTest : public ConvertHarness {
protected:
    // LibreOffice replaced by a script that hands out a PDF of `pages` pages.
    void FakeOffice(int pages)
    {
        const fs::path pdf = Folder() / "fake.pdf";
        ASSERT_TRUE(WritePdfFixture(pdf.string(), pages));
        setenv("VARSK_SOFFICE", WriteFakeOffice(Folder().Path()).c_str(), 1);
        setenv("FAKE_OFFICE_MODE", "copy", 1);
        setenv("FAKE_OFFICE_PDF", pdf.c_str(), 1);
    }
    void UsersPrinter()
    {
        printstandin::AddPrinter(L"Office Printer");
        printstandin::SetDefaultPrinter(L"Office Printer");
    }
};

TEST_F(ConvertTest, RegistryOrderExtensionsAndFlags)
{
    const auto& registry = ConverterRegistry();
    ASSERT_EQ(registry.size(), 9u);
    struct Case {
        const wchar_t* ext;
        int index;  // -1: no converter
    };
    const Case cases[] = {{L"txt", 0},  {L"ini", 0},  {L"INF", 0},  {L"ppt", 1},  {L"PPTX", 1}, {L"hwp", 2},
                          {L"HWP", 2},  {L"Hwp", 2},  {L"gul", 2},  {L"pdf", 3},  {L"PDF", 3},  {L"bmp", 4},
                          {L"jpeg", 4}, {L"ppm", 4},  {L"wbmp", 4}, {L"doc", 5},  {L"DOCX", 5}, {L"rtf", 5},
                          {L"xls", 6},  {L"xlsx", 6}, {L"sym", 7},  {L"dnt", 7},  {L"swf", 8},  {L"exe", -1},
                          {L"", -1},    {L"pd", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(FindConverter(c.ext), c.index < 0 ? nullptr : registry[c.index]) << Utf8(c.ext);
    const int automation[] = {0, 1, 1, 1, 0, 0, 0, 0, 0};
    const int printer[] = {1, 1, 1, 1, 0, 1, 1, 0, 1};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(registry[i]->m_bUseAutomation, automation[i]) << i;
        EXPECT_EQ(registry[i]->m_bUsesPrinter, printer[i]) << i;
        EXPECT_EQ(registry[i]->m_bUseSourceFile, 0) << i;
    }
    EXPECT_TRUE(IsImageFile(L"/a/b/photo.JPEG"));
    EXPECT_TRUE(IsImageFile(L"x.tga"));
    EXPECT_FALSE(IsImageFile(L"x.pdf"));
    EXPECT_FALSE(IsImageFile(L"png"));
    EXPECT_TRUE(ConverterAcceptsExt(L"GUL", registry[2]));
    EXPECT_FALSE(ConverterAcceptsExt(L"gul", nullptr));
}

TEST_F(ConvertTest, ProjectFilterTable)
{
    struct Case {
        ProjectFilter filter;
        const wchar_t* ext;
        BOOL allowed;
    };
    const Case cases[] = {
        {{1, 1, 2001}, L"sym", TRUE},     {{2000, 1, 2001}, L"pdf", TRUE},  {{2000, 1, 2002}, L"docx", FALSE},
        {{2000, 1, 2001}, L"sym", FALSE}, {{2000, 1, 7}, L"docx", TRUE},    {{2000, 1, 7}, L"SYM", FALSE},
        {{2000, 0, 2001}, L"sym", TRUE},  {{2000, 0, 2002}, L"PDF", TRUE},  {{2000, 0, 2001}, L"png", FALSE},
        {{2000, 0, 7}, L"sym", TRUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProjectAllowsExtension(c.filter, c.ext), c.allowed)
            << c.filter.projectId << "/" << c.filter.userType << "/" << c.filter.subId << " " << Utf8(c.ext);
}

TEST_F(ConvertTest, WorkingCopyAndAppPaths)
{
    TestFolder::Write(In("a.txt"), "text");
    TestFolder::Write(Work() / "b.txt", "in place");
    const std::wstring inPlace = platform::FromUtf8((Work() / "b.txt").string());
    EXPECT_EQ(CopyToWorkFolder(inPlace), inPlace);
    const std::wstring copy = CopyToWorkFolder(platform::FromUtf8(In("a.txt").string()));
    EXPECT_EQ(fs::path(Utf8(copy)), Work() / "a.txt");
    EXPECT_EQ(TestFolder::Read(Work() / "a.txt"), "text");
    EXPECT_EQ(CopyToWorkFolder(platform::FromUtf8(In("missing.txt").string())), L"");

    const std::wstring key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Test.exe";
    const fs::path program = Folder() / "test program";
    TestFolder::Write(program, "#!/bin/sh\n");
    std::wstring found;
    EXPECT_FALSE(FindAppPath(key, found));  // no key
    platform::RegistryKey::WriteString(platform::RegistryHive::LocalMachine, key, L"",
                                       L"\"" + platform::FromUtf8(program.string()) + L"\"");
    ASSERT_TRUE(FindAppPath(key, found));
    EXPECT_EQ(fs::path(Utf8(found)), program);
    platform::RegistryKey::WriteString(platform::RegistryHive::LocalMachine, key, L"",
                                       platform::FromUtf8((Folder() / "gone").string()));
    EXPECT_FALSE(FindAppPath(key, found));
    // A value of 128 characters does not fit the read buffer.
    const fs::path longName = Folder() / std::string(126 - Folder().Path().string().size(), 'x');
    TestFolder::Write(longName, "#!/bin/sh\n");
    platform::RegistryKey::WriteString(platform::RegistryHive::LocalMachine, key, L"",
                                       platform::FromUtf8(longName.string()));
    EXPECT_TRUE(FindAppPath(key, found));
    const fs::path tooLong = Folder() / std::string(127 - Folder().Path().string().size(), 'y');
    TestFolder::Write(tooLong, "#!/bin/sh\n");
    platform::RegistryKey::WriteString(platform::RegistryHive::LocalMachine, key, L"",
                                       platform::FromUtf8(tooLong.string()));
    EXPECT_FALSE(FindAppPath(key, found));
}

TEST_F(ConvertTest, ImageIsOneByteCopiedPage)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(In("photo.png").string())));
    fs::permissions(In("photo.png"), kOpenToAll);
    const Outcome out = Convert(In("photo.png"));
    EXPECT_EQ(out.result, IDOK);
    EXPECT_TRUE(out.boxes.empty());
    ASSERT_EQ(out.pages.size(), 1u);
    const fs::path page = Utf8(out.pages[0]);
    EXPECT_EQ(page.parent_path(), Work());
    EXPECT_TRUE(std::regex_match(page.filename().string(), std::regex("Img_-?[0-9]+\\.png"))) << page;
    EXPECT_EQ(TestFolder::Read(page), TestFolder::Read(In("photo.png")));
    // The working copy and the page are the person's alone in the room folder, whatever
    // the picture's own mode.
    for (const fs::path& copy : {Work() / "photo.png", page})
        EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, kOwnerOnly) << copy;

    // With the use-source-file flag the working copy itself is the page.
    CConvObj* images = FindConverter(L"png");
    images->m_bUseSourceFile = 1;
    CDlgDocConv dialog(images, platform::FromUtf8(In("photo.png").string()));
    platform::ScopedModalAnswerer answer([](platform::ModalRequest& r) {
        while (r.dialog && r.dialog->isVisible())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return IDCANCEL;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    images->m_bUseSourceFile = 0;
    ASSERT_EQ(dialog.GetPageList().size(), 1u);
    EXPECT_EQ(fs::path(Utf8(dialog.GetPageList()[0])), Work() / "photo.png");
}

TEST_F(ConvertTest, TwelvePagePdfSharesOneTick)
{
    ASSERT_TRUE(WritePdfFixture(In("twelve.pdf").string(), 12));
    const Outcome out = Convert(In("twelve.pdf"));
    EXPECT_EQ(out.result, IDOK);
    EXPECT_TRUE(out.boxes.empty());
    ExpectPageNames(out.pages, Work(), 4, "jpg", 12);
    for (std::size_t i = 0; i < out.pages.size(); ++i) {
        EXPECT_TRUE(ShowsPage(QImage(QString::fromStdWString(out.pages[i])), static_cast<int>(i))) << i;
        // The renderer's mode does not follow the page into the room folder.
        EXPECT_EQ(fs::status(Utf8(out.pages[i])).permissions() & fs::perms::all, kOwnerOnly) << i;
    }
    // Nothing is left of the library's own page names.
    EXPECT_EQ(WorkFiles(".jpg").size(), 12u);
}

// A document known to hold a web page under a name that asks for another format is
// refused before LibreOffice runs, and the box says why in the converter's words, on the
// printed-document route, the presentations' and the HWP converter program's.
TEST_F(ConvertTest, AWebPageUnderAnotherNameIsRefusedWithWhy)
{
    FakeOffice(1);
    UsersPrinter();
    const std::string page = "<!DOCTYPE html><html><body><p>A lesson</p></body></html>";
    for (const char* name : {"lesson.doc", "slides.ppt", "essay.hwp"}) {
        SCOPED_TRACE(name);
        TestFolder::Write(In(name), page);
        const Outcome out = Convert(In(name), {}, 60000);
        EXPECT_FALSE(out.timedOut);
        EXPECT_EQ(out.result, IDCANCEL);
        EXPECT_TRUE(out.pages.empty());
        ASSERT_EQ(out.boxes.size(), 1u);
        const std::wstring ext = fs::path(name).extension().wstring();
        EXPECT_NE(out.boxes[0].text.find(L"this " + ext + L" holds a web page"), std::wstring::npos)
            << platform::ToUtf8(out.boxes[0].text);
    }
}

TEST_F(ConvertTest, FailuresEndWithTheirTextsAndNoPages)
{
    TestFolder::Write(In("broken.pdf"), "%PDF-1.4\nthis is not a PDF\n");
    TestFolder::Write(In("clip.swf"), "FWS");
    TestFolder::Write(In("setup.ini"), "[a]\nb=c\n");
    TestFolder::Write(In("file.xyz"), "?");
    TestFolder::Write(In("marks.sym"), "sym");
    struct Case {
        const char* file;
        int result;
        const wchar_t* text;  // null: no box
        const wchar_t* caption;
    };
    const Case cases[] = {
        {"broken.pdf", IDCANCEL, L"The document could not be converted.", L""},
        {"clip.swf", IDCANCEL, L"The document could not be converted.", L""},
        {"setup.ini", IDCANCEL, L"The document could not be converted.", L""},
        {"missing.docx", IDCANCEL, L"The file does not exist.", L""},
        {"file.xyz", 0, L"This type of file cannot be opened.", L"Whiteboard"},
        {"marks.sym", IDCANCEL, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Outcome out = Convert(In(c.file));
        EXPECT_FALSE(out.timedOut);
        EXPECT_EQ(out.result, c.result);
        EXPECT_TRUE(out.pages.empty());
        if (c.text) {
            ASSERT_EQ(out.boxes.size(), 1u);
            EXPECT_EQ(out.boxes[0].text, c.text);
            EXPECT_EQ(out.boxes[0].caption, c.caption);
            EXPECT_EQ(out.boxes[0].style, 0x40040u);
        } else {
            EXPECT_TRUE(out.boxes.empty());
        }
    }
    EXPECT_TRUE(WorkFiles(".jpg").empty());
    // A project that allows only PDF refuses a document with text 1003.
    TestFolder::Write(In("letter.docx"), "x");
    const Outcome refused = Convert(In("letter.docx"), {2000, 1, 2001});
    EXPECT_EQ(refused.result, 0);
    ASSERT_EQ(refused.boxes.size(), 1u);
    EXPECT_EQ(refused.boxes[0].text, L"This type of file cannot be opened.");
}

TEST_F(ConvertTest, PrintedDocumentFirstUseInstallsPrinterAndRestoresDefault)
{
    FakeOffice(3);
    UsersPrinter();
    TestFolder::Write(In("letter.docx"), "not read by the stand-in");
    ASSERT_FALSE(printstandin::PrinterExists(printstandin::kVirtualPrinter));

    const Outcome out = Convert(In("letter.docx"));
    EXPECT_EQ(out.result, IDOK);
    EXPECT_TRUE(out.boxes.empty());
    ExpectPageNames(out.pages, Work(), 3, "jpg", 3);
    for (std::size_t i = 0; i < out.pages.size(); ++i)
        EXPECT_TRUE(ShowsPage(QImage(QString::fromStdWString(out.pages[i])), static_cast<int>(i), 24)) << i;
    // The working copies: the document under its name and the printed "word_<tick>" one.
    EXPECT_TRUE(fs::exists(Work() / "letter.docx"));
    ASSERT_EQ(WorkFiles(".docx").size(), 2u);

    // The installer ran once and left its marker; the settings name the dialog.
    EXPECT_TRUE(printstandin::PrinterExists(printstandin::kVirtualPrinter));
    EXPECT_EQ(platform::ReadProfileString(CDocPrinter::InstallMarker(), L"VirtualPrint", L"Installed"), L"1");
    const auto key = platform::RegistryKey::Open(platform::RegistryHive::LocalMachine, printstandin::kPrinterSettingsKey);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ReadString(L"TagWndTitle"), std::wstring(kConverterTitle));
    EXPECT_EQ(key->ReadString(L"OutputFormat"), L"JPG");
    EXPECT_EQ(key->ReadString(L"JPEGQuality"), L"70");
    EXPECT_EQ(key->ReadString(L"TransMode"), L"1");
    EXPECT_EQ(key->ReadString(L"OutputFolder"), DefaultPrinterOutputFolder());
    // The report and the printer's own files were moved or removed.
    EXPECT_TRUE(fs::is_empty(Utf8(DefaultPrinterOutputFolder())));
    EXPECT_EQ(printstandin::GetDefaultPrinter(), L"Office Printer");

    // The marker says "1" but the printer is gone: the installer runs again. A second
    // conversion gets pages of its own.
    printstandin::RemovePrinter(printstandin::kVirtualPrinter);
    TestFolder::Write(In("notes.txt"), "text");
    const Outcome again = Convert(In("notes.txt"));
    EXPECT_EQ(again.result, IDOK);
    ExpectPageNames(again.pages, Work(), 3, "jpg", 3);
    for (const auto& page : again.pages)
        for (const auto& earlier : out.pages)
            EXPECT_NE(page, earlier);
    EXPECT_TRUE(printstandin::PrinterExists(printstandin::kVirtualPrinter));
    EXPECT_EQ(printstandin::GetDefaultPrinter(), L"Office Printer");
}

TEST_F(ConvertTest, PrinterThatCannotBeInstalledCancelsWithText)
{
    FakeOffice(1);
    UsersPrinter();
    setenv("VARSK_IMGPRT_FAIL", "1", 1);
    TestFolder::Write(In("notes.txt"), "text");
    const Outcome out = Convert(In("notes.txt"));
    EXPECT_EQ(out.result, IDCANCEL);
    ASSERT_EQ(out.boxes.size(), 1u);
    EXPECT_EQ(out.boxes[0].text, L"The document could not be converted.");
    EXPECT_EQ(out.boxes[0].caption, L"Whiteboard");
    EXPECT_TRUE(out.pages.empty());
    EXPECT_FALSE(printstandin::PrinterExists(printstandin::kVirtualPrinter));
    EXPECT_EQ(printstandin::GetDefaultPrinter(), L"Office Printer");

    // An installer that does not end in time is given up the same way.
    unsetenv("VARSK_IMGPRT_FAIL");
    setenv("VARSK_IMGPRT_DELAY_MS", "20000", 1);
    setenv("VARSK_PRINTER_INSTALL_TIMEOUT_MS", "700", 1);
    QElapsedTimer clock;
    clock.start();
    const Outcome slow = Convert(In("notes.txt"), {}, 30000);
    unsetenv("VARSK_PRINTER_INSTALL_TIMEOUT_MS");
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(slow.result, IDCANCEL);
    ASSERT_EQ(slow.boxes.size(), 1u);
    EXPECT_EQ(slow.boxes[0].caption, L"Whiteboard");
    EXPECT_FALSE(printstandin::PrinterExists(printstandin::kVirtualPrinter));
}

TEST_F(ConvertTest, CancelIsRefusedWhileThePrinterInstallsAndEnterDoesNothing)
{
    FakeOffice(2);
    UsersPrinter();
    setenv("VARSK_IMGPRT_DELAY_MS", "1500", 1);
    TestFolder::Write(In("notes.txt"), "text");
    std::vector<Box> boxes;
    bool stayedOpen = false;
    int stateSeen = -1;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& r) {
        if (r.kind == platform::ModalRequest::Kind::MessageBox) {
            boxes.push_back({r.text, r.caption, r.style});
            return IDOK;
        }
        auto* dialog = dynamic_cast<CDlgDocConv*>(r.dialog);
        QElapsedTimer clock;
        clock.start();
        while (dialog && dialog->GetState() != 1 && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        stateSeen = dialog ? dialog->GetState() : -1;
        platform::SendMessage(dialog->GetSafeHwnd(), WM_COMMAND, IDOK, 0);
        platform::SendMessage(dialog->GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
        platform::SendMessage(dialog->GetSafeHwnd(), WM_COMMAND, CDlgDocConv::kCancelCommand, 0);
        stayedOpen = dialog->isVisible();
        QEventLoop loop;
        QObject::connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        if (dialog->isVisible())
            loop.exec();
        return IDCANCEL;
    });
    DocConversion out;
    RunDocConversion(platform::FromUtf8(In("notes.txt").string()), {}, out);
    EXPECT_EQ(stateSeen, 1);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(boxes.size(), 2u);
    for (const Box& box : boxes) {
        EXPECT_EQ(box.text, L"The document printer is being installed. Please wait.");
        EXPECT_EQ(box.caption, L"Whiteboard");
    }
    EXPECT_EQ(out.result, IDOK);
    EXPECT_EQ(out.pages.size(), 2u);
}

// The box shown while a document becomes pages says what it waits for and has a Cancel
// a person can press: a click on it, or Esc, ends the box and LibreOffice at once.
TEST_F(ConvertTest, CancelWhileConvertingEndsTheDialogAndLibreOffice)
{
    setenv("VARSK_SOFFICE", WriteFakeOffice(Folder().Path()).c_str(), 1);
    setenv("FAKE_OFFICE_MODE", "hang", 1);
    UsersPrinter();
    TestFolder::Write(In("report.rtf"), "{\\rtf1 x}");
    // The board's skin, as the board library sets it up.
    InitSkinTables(BoardSkinTables());
    InitSkinResources();
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Esc" : "a click on Cancel");
        QElapsedTimer clock;
        int boxes = 0;
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& r) -> int {
            auto* dialog = dynamic_cast<CDlgDocConv*>(r.dialog);
            if (!dialog) {
                ++boxes;
                return IDOK;
            }
            while (FakeOfficeProcesses(Folder().Path()).size() < 2 && dialog->isVisible())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            EXPECT_EQ(dialog->GetState(), 2);
            // What a person sees: the words and the Cancel, whole inside the box.
            QWidget* words = platform::GetDlgItem(dialog, 0xFFFF);
            EXPECT_TRUE(words && words->isVisible());
            EXPECT_FALSE(dialog->GetMessageText().isEmpty());
            auto* close = dynamic_cast<QAbstractButton*>(platform::GetDlgItem(dialog, CDlgDocConv::kCancelCommand));
            auto* cancel = dynamic_cast<QAbstractButton*>(platform::GetDlgItem(dialog, IDCANCEL));
            EXPECT_TRUE(close && cancel);
            if (!close || !cancel)
                return IDCANCEL;
            for (QAbstractButton* button : {close, cancel}) {
                EXPECT_TRUE(button->isVisible());
                EXPECT_FALSE(button->geometry().isEmpty());
                EXPECT_TRUE(dialog->rect().contains(button->geometry()));
            }
            EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
            SaveForReview(dialog->grab(), escape ? "convert-box-esc.png" : "convert-box.png", "slatehall-convert");
            clock.start();
            if (escape)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
            QCoreApplication::processEvents();
            EXPECT_FALSE(dialog->isVisible()) << "the box did not end on it";
            return IDCANCEL;
        });
        DocConversion out;
        RunDocConversion(platform::FromUtf8(In("report.rtf").string()), {}, out);
        EXPECT_EQ(out.result, IDCANCEL);
        EXPECT_LT(clock.elapsed(), 3000);
        QCoreApplication::processEvents();
        EXPECT_EQ(boxes, 0) << "a cancelled conversion reports no failure";
        EXPECT_TRUE(Gone(Folder().Path())) << "LibreOffice's group still runs after the cancel";
        EXPECT_EQ(printstandin::GetDefaultPrinter(), L"Office Printer");
    }
}

TEST_F(ConvertTest, HungLibreOfficeIsKilledAndTheDialogEnds)
{
    setenv("VARSK_SOFFICE", WriteFakeOffice(Folder().Path()).c_str(), 1);
    setenv("FAKE_OFFICE_MODE", "hang", 1);
    setenv("VARSK_OFFICE_TIMEOUT_MS", "1500", 1);
    UsersPrinter();
    TestFolder::Write(In("report.doc"), "x");
    const Outcome out = Convert(In("report.doc"), {}, 30000);
    EXPECT_FALSE(out.timedOut);
    EXPECT_EQ(out.result, IDCANCEL);
    ASSERT_EQ(out.boxes.size(), 1u);
    EXPECT_EQ(out.boxes[0].text, L"The document could not be converted.");
    EXPECT_TRUE(out.pages.empty());
    EXPECT_TRUE(Gone(Folder().Path())) << "the hung child still runs";
    EXPECT_EQ(printstandin::GetDefaultPrinter(), L"Office Printer");
}

TEST_F(ConvertTest, ReportIniCases)
{
    CDlgDocConv dialog(FindConverter(L"txt"), L"unused.txt");
    const fs::path out = Folder() / "printer";
    fs::create_directories(out);
    const auto report = [&](const std::string& name, const std::string& text) {
        TestFolder::Write(out / name, text);
        return platform::FromUtf8((out / name).string());
    };
    TestFolder::Write(out / "p1.jpg", "one");
    TestFolder::Write(out / "p2.png", "two");
    // Pages keep their extension; an entry that is missing is skipped; the report goes.
    const std::wstring first = report("r1.ini", "[Output]\nFileCount=3\nFile0=" + (out / "p1.jpg").string() +
                                                    "\nFile2=" + (out / "p2.png").string() + "\n");
    ASSERT_TRUE(dialog.CollectPrinterOutput(first));
    const auto pages = dialog.GetPageList();
    ASSERT_EQ(pages.size(), 2u);
    std::smatch m;
    const std::string a = fs::path(Utf8(pages[0])).filename().string();
    const std::string b = fs::path(Utf8(pages[1])).filename().string();
    ASSERT_TRUE(std::regex_match(a, m, std::regex("(-?[0-9]+)-001\\.jpg")));
    EXPECT_EQ(b, m[1].str() + "-003.png");
    EXPECT_EQ(TestFolder::Read(Work() / a), "one");
    EXPECT_EQ(TestFolder::Read(Work() / b), "two");
    EXPECT_FALSE(fs::exists(out / "r1.ini"));

    // Section "JPG" when "Output" has no count; a second report gets another tick.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    TestFolder::Write(out / "q.jpg", "three");
    ASSERT_TRUE(dialog.CollectPrinterOutput(report("r2.ini", "[Output]\nFile0=x\n[JPG]\nFileCount=1\nFile0=" +
                                                                 (out / "q.jpg").string() + "\n")));
    ASSERT_EQ(dialog.GetPageList().size(), 3u);
    const std::string c = fs::path(Utf8(dialog.GetPageList()[2])).filename().string();
    EXPECT_EQ(c.substr(c.size() - 8), "-001.jpg");
    EXPECT_NE(c.substr(0, c.size() - 8), m[1].str());

    // No count, or a count of 0: FALSE and the report stays.
    for (const char* text : {"[Output]\nFile0=a\n", "[Output]\nFileCount=0\n", "[Output]\nFileCount=-2\n"}) {
        const std::wstring r = report("bad.ini", text);
        EXPECT_FALSE(dialog.CollectPrinterOutput(r)) << text;
        EXPECT_TRUE(fs::exists(out / "bad.ini"));
    }
    // 600 entries give 512 pages (a page whose move fails is listed all the same).
    std::string many = "[Output]\nFileCount=600\n";
    for (int i = 0; i < 600; ++i)
        many += "File" + std::to_string(i) + "=" + (out / ("m" + std::to_string(i) + ".jpg")).string() + "\n";
    CDlgDocConv second(FindConverter(L"txt"), L"unused.txt");
    ASSERT_TRUE(second.CollectPrinterOutput(report("many.ini", many)));
    EXPECT_EQ(second.GetPageList().size(), 512u);
}

TEST_F(ConvertTest, WordmillPagesAndResults)
{
    // The HWP word processor "installed" through the settings store.
    const fs::path hnc = Folder() / "hnc";
    fs::create_directories(hnc / "HOffice9" / "Bin");
    TestFolder::Write(hnc / "HOffice9" / "Bin" / "hwp.exe", "");
    platform::RegistryKey::WriteString(platform::RegistryHive::LocalMachine, L"SOFTWARE\\HNC\\Shared", L"Hnc Path90",
                                       platform::FromUtf8(hnc.string() + "/"));
    std::wstring program;
    ASSERT_TRUE(CConvHwp::FindHwpInstall(program));
    EXPECT_EQ(fs::path(Utf8(program)), hnc / "HOffice9" / "Bin" / "hwp.exe");

    FakeOffice(3);
    TestFolder::Write(In("essay.hwp"), "hwp");
    const Outcome out = Convert(In("essay.hwp"));
    EXPECT_EQ(out.result, IDOK);
    EXPECT_TRUE(out.boxes.empty());
    ExpectPageNames(out.pages, Work(), 4, "jpg", 3);

    // A document named with commas, as the server may list one ("x,Desk,.hwp"), cannot
    // be named to the converter: it is refused in words, and no page is written, in the
    // board's folder or where the program runs.
    TestFolder::Write(In("x,Desk,.hwp"), "hwp");
    TestFolder::Write(Work() / "x", "hwp");
    const Outcome commas = Convert(In("x,Desk,.hwp"), {}, 30000);
    EXPECT_FALSE(commas.timedOut);
    EXPECT_EQ(commas.result, IDCANCEL);
    ASSERT_EQ(commas.boxes.size(), 1u);
    EXPECT_EQ(commas.boxes[0].text, L"'x,Desk,.hwp' cannot be turned into pages: a comma in its name or folder cannot "
                                    L"be passed to the converter. Rename it without a comma and open it again.");
    EXPECT_TRUE(commas.pages.empty());
    EXPECT_FALSE(fs::exists("Desk"));
    EXPECT_FALSE(fs::exists(Work() / "x,Desk,.hwp"));
    fs::remove(Work() / "x");

    // Wordmill reporting "0" (LibreOffice hangs and is killed): text 1024.
    setenv("FAKE_OFFICE_MODE", "hang", 1);
    setenv("VARSK_OFFICE_TIMEOUT_MS", "1000", 1);
    const Outcome failed = Convert(In("essay.hwp"), {}, 30000);
    EXPECT_EQ(failed.result, IDCANCEL);
    ASSERT_EQ(failed.boxes.size(), 1u);
    EXPECT_EQ(failed.boxes[0].text, L"The document could not be converted.");

    // A converter program that ends without a result does not leave the dialog open.
    const fs::path programs = Folder() / "programs";
    fs::create_directories(programs);
    TestFolder::Write(programs / "Wordmill", "#!/bin/sh\nexit 3\n");
    fs::permissions(programs / "Wordmill", fs::perms::owner_all);
    setenv("VARSK_PROGRAM_DIR", programs.c_str(), 1);
    const Outcome silent = Convert(In("essay.hwp"), {}, 30000);
    EXPECT_FALSE(silent.timedOut);
    EXPECT_EQ(silent.result, IDCANCEL);
    ASSERT_EQ(silent.boxes.size(), 1u);
    EXPECT_EQ(silent.boxes[0].text, L"The document could not be converted.");

    // Neither the program nor a printer that can print: text 1024 instead of waiting.
    fs::remove(programs / "Wordmill");
    const Outcome nothing = Convert(In("essay.hwp"), {}, 30000);
    EXPECT_FALSE(nothing.timedOut);
    EXPECT_EQ(nothing.result, IDCANCEL);
    ASSERT_EQ(nothing.boxes.size(), 1u);
}

// The HWP converter program's pages take from the disk's allowance before they are
// written: a document whose pages pass it is refused with the allowance named, as the
// board's own conversions are, and none of its pages is kept or counted.
TEST_F(ConvertTest, TheConverterProgramIsRefusedWithTheAllowanceNamed)
{
    FakeOffice(3);  // pages of about 4 MB each as the program's bitmaps
    TestFolder::Write(Folder() / hwp::kHwpFilterLibrary, "");
    TestFolder::Write(In("essay.hwp"), "hwp");
    // The seam is the allowance of every share, the converter program's too: each one
    // measures the disk as it opens.
    setenv("VARSK_PDF_OUTPUT_BYTES", std::to_string(std::uint64_t{6} << 20).c_str(), 1);
    const docrender::ConversionShare open(Work().string());
    ASSERT_TRUE(open.Open());
    const Outcome out = Convert(In("essay.hwp"));
    unsetenv("VARSK_PDF_OUTPUT_BYTES");
    EXPECT_EQ(out.result, IDCANCEL);
    EXPECT_TRUE(out.pages.empty());
    ASSERT_EQ(out.boxes.size(), 1u);
    EXPECT_EQ(out.boxes[0].text, platform::FormatW(LangText(kOutputLimitText).c_str(), L"6"));
    EXPECT_TRUE(WorkFiles(".jpg").empty());
    EXPECT_TRUE(WorkFiles(".bmp").empty());
    EXPECT_EQ(open.Left(), open.Bound());
}

// A fresh profile where LibreOffice with its HWP filter is installed: the HWP check
// finds it without anything in the settings store, and the converter program makes the
// pages.
TEST_F(ConvertTest, HwpOnAFreshProfileGoesToTheConverterProgram)
{
    FakeOffice(2);
    TestFolder::Write(Folder() / hwp::kHwpFilterLibrary, "");  // beside the fake LibreOffice
    TestFolder::Write(In("essay.hwp"), "hwp");
    const Outcome out = Convert(In("essay.hwp"));
    EXPECT_EQ(out.result, IDOK);
    EXPECT_TRUE(out.boxes.empty());
    ExpectPageNames(out.pages, Work(), 4, "jpg", 2);
    EXPECT_FALSE(platform::RegistryKey::Open(platform::RegistryHive::LocalMachine, L"SOFTWARE\\HNC\\Shared"));
}

// Without the converter program an HWP document is printed: on the virtual printer,
// made the default printer for that print only, so the result does not depend on what
// was converted before, and the user's default printer comes back.
TEST_F(ConvertTest, HwpPrintFallbackUsesTheVirtualPrinterForThatPrintOnly)
{
    FakeOffice(2);  // no HWP filter beside it: no HWP, so no converter program
    TestFolder::Write(In("essay.hwp"), "hwp");
    TestFolder::Write(In("letter.docx"), "x");
    UsersPrinter();
    const Outcome letter = Convert(In("letter.docx"));  // installs the virtual printer
    ASSERT_EQ(letter.result, IDOK);
    ASSERT_EQ(printstandin::GetDefaultPrinter(), L"Office Printer");
    for (const char* round : {"first", "after another document"}) {
        SCOPED_TRACE(round);
        const Outcome essay = Convert(In("essay.hwp"));
        EXPECT_EQ(essay.result, IDOK);
        EXPECT_TRUE(essay.boxes.empty());
        EXPECT_EQ(essay.pages.size(), 2u);
        EXPECT_EQ(printstandin::GetDefaultPrinter(), L"Office Printer");
        const Outcome again = Convert(In("letter.docx"));
        EXPECT_EQ(again.result, IDOK);
        EXPECT_EQ(again.pages.size(), letter.pages.size());
    }
}

// Four documents of noise pages converted at once on a disk of 64 MB, without the
// tests' seam: each takes over a third of the allowance, so two fit together and three
// do not. Their files together never take more than the one allowance (half the disk's
// free space when the first starts); at least the two that fit are drawn (one that does
// not fit waits for the bytes of one that gives way, or of one whose pages are removed
// once drawn), and the others are refused; once none runs the whole allowance is there
// again for the next.
TEST_F(ConvertTest, ConversionsAtOnceShareOneAllowanceOnASmallDisk)
{
    SmallDisk disk(Folder() / "small", std::uint64_t{64} << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why();
    const fs::path small = Folder() / "small";
    const std::uint64_t bound = disk.Available() / 2;
    const std::uint64_t usedBefore = disk.Used();
    // Six pages of about 2 MB each: over a third of the allowance.
    ASSERT_TRUE(WriteNoisePagesPdf(In("noise.pdf").string(), 6));
    constexpr int kConversions = 4;
    std::atomic<bool> converting{true};
    std::atomic<std::uint64_t> peak{0};
    std::thread watch([&] {
        while (converting) {
            peak = std::max<std::uint64_t>(peak, disk.Used() - usedBefore);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    struct Result {
        CPdfPages::End end = CPdfPages::End::NoRenderer;
        std::uint64_t limit = 0;
        std::uint64_t pageBytes = 0;
    };
    std::vector<Result> results(kConversions);
    std::atomic<int> started{0};
    std::vector<std::thread> conversions;
    for (int i = 0; i < kConversions; ++i) {
        conversions.emplace_back([&, i] {
            const fs::path parent = small / std::to_string(i);
            fs::create_directories(parent);
            const CPdfPages::Request request = PagesRequest(In("noise.pdf"), parent);
            ++started;
            while (started < kConversions)
                std::this_thread::yield();
            const CPdfPages pages(request);
            results[i].end = pages.end;
            results[i].limit = pages.limitBytes;
            for (const std::wstring& file : pages.files)
                results[i].pageBytes += file.empty() ? 0 : fs::file_size(Utf8(file));
        });
    }
    for (std::thread& conversion : conversions)
        conversion.join();
    converting = false;
    watch.join();
    int drawn = 0;
    for (const Result& result : results) {
        EXPECT_EQ(result.limit, bound);
        EXPECT_TRUE(result.end == CPdfPages::End::Drawn || result.end == CPdfPages::End::OverLimit)
            << static_cast<int>(result.end);
        drawn += result.end == CPdfPages::End::Drawn;
        EXPECT_LE(result.pageBytes, bound);
    }
    EXPECT_GE(drawn, 2) << "four conversions, of which two fit together, did not draw two";
    // The disk counts whole 4 KB pages per file: a few of those over the bytes at most.
    EXPECT_LE(peak.load(), bound + (std::uint64_t{64} << 12))
        << "the conversions at once took " << (peak >> 20) << " MB of a " << (bound >> 20) << " MB allowance";
    EXPECT_EQ(disk.Used(), usedBefore) << "a conversion left files behind";
    const docrender::ConversionShare next(small.string());
    EXPECT_EQ(next.Bound(), bound);
    EXPECT_EQ(next.Left(), next.Bound());
}

// While a conversion runs, the files another one removes give their bytes back to the
// allowance, and the pages it keeps stay counted.
TEST_F(ConvertTest, FilesRemovedGiveTheirBytesBackAndPagesKeptStayCounted)
{
    // The seam is the allowance of every share here (each one measures as it opens).
    setenv("VARSK_PDF_OUTPUT_BYTES", std::to_string(std::uint64_t{10} << 20).c_str(), 1);
    const docrender::ConversionShare running(Work().string());
    ASSERT_TRUE(WriteNoisePagesPdf(In("eight.pdf").string(), 8));
    ASSERT_TRUE(WriteNoisePagesPdf(In("two.pdf").string(), 2));
    CPdfPages::Request request = PagesRequest(In("eight.pdf"), Work());
    {
        const CPdfPages refused(request);
        EXPECT_EQ(refused.end, CPdfPages::End::OverLimit);
        EXPECT_LT(running.Left(), running.Bound() / 2) << "the refused conversion wrote nothing";
    }
    EXPECT_EQ(running.Left(), running.Bound());
    request.pdf = platform::FromUtf8(In("two.pdf").string());
    const fs::path kept = Folder() / "kept.jpg";
    {
        CPdfPages drawn(request);
        ASSERT_EQ(drawn.end, CPdfPages::End::Drawn);
        ASSERT_TRUE(drawn.MovePage(0, platform::FromUtf8(kept.string())));
    }
    EXPECT_EQ(running.Left(), running.Bound() - fs::file_size(kept));
    unsetenv("VARSK_PDF_OUTPUT_BYTES");
}

// A run's page files are removed before their bytes come back to the allowance: while the
// give-back waits for the ledger (held locked here, as another program's change would),
// the files are already gone, so no other conversion can take those bytes and write
// them while the old files still stand.
TEST_F(ConvertTest, ARunsFilesGoBeforeTheirBytesComeBack)
{
    setenv("VARSK_PDF_OUTPUT_BYTES", std::to_string(std::uint64_t{10} << 20).c_str(), 1);
    // The give-back waits for the ledger as long as the test holds it.
    setenv("VARSK_ALLOWANCE_LOCK_MS", "120000", 1);
    const docrender::ConversionShare running(Work().string());
    ASSERT_TRUE(running.Open());
    ASSERT_TRUE(WriteNoisePagesPdf(In("two.pdf").string(), 2));
    auto drawn = std::make_unique<CPdfPages>(PagesRequest(In("two.pdf"), Work()));
    ASSERT_EQ(drawn->end, CPdfPages::End::Drawn);
    ASSERT_FALSE(drawn->files.empty());
    const fs::path runFolder = fs::path(Utf8(drawn->files.front())).parent_path();
    ASSERT_TRUE(fs::is_directory(runFolder));
    const std::uint64_t held = running.Bound() - running.Left();
    ASSERT_GT(held, std::uint64_t{1} << 20) << "the pages took nothing";

    // The ledger's own lock (its first byte), as any change of it takes it.
    struct stat place{};
    ASSERT_EQ(::stat(Work().c_str(), &place), 0);
    const std::string ledger = docrender::AllowanceLedgerFolder() + "/disk-" + std::to_string(place.st_dev);
    const int locked = ::open(ledger.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(locked, 0) << ledger;
    ASSERT_TRUE(SetLedgerLock(locked, true));
    std::atomic<bool> ended{false};
    std::thread end([&] {
        drawn.reset();
        ended = true;
    });
    // The files go while the ledger is held: their bytes have not come back yet.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (fs::exists(runFolder) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool goneFirst = !fs::exists(runFolder);
    EXPECT_TRUE(goneFirst) << "the run's page files still stand while their bytes are being given back";
    EXPECT_FALSE(ended) << "the run ended without giving its bytes back through the ledger";
    SetLedgerLock(locked, false);
    ::close(locked);
    end.join();
    EXPECT_FALSE(fs::exists(runFolder));
    EXPECT_EQ(running.Left(), running.Bound()) << "the run's bytes did not come back";
    unsetenv("VARSK_ALLOWANCE_LOCK_MS");
    unsetenv("VARSK_PDF_OUTPUT_BYTES");
}

// A page file of a run that cannot be removed (made immutable here, as root) keeps its
// bytes counted: only what is gone comes back to the allowance.
TEST_F(ConvertTest, ARunsPageThatCannotBeRemovedStaysCounted)
{
    setenv("VARSK_PDF_OUTPUT_BYTES", std::to_string(std::uint64_t{10} << 20).c_str(), 1);
    const docrender::ConversionShare running(Work().string());
    ASSERT_TRUE(running.Open());
    ASSERT_TRUE(WriteNoisePagesPdf(In("two.pdf").string(), 2));
    auto drawn = std::make_unique<CPdfPages>(PagesRequest(In("two.pdf"), Work()));
    ASSERT_EQ(drawn->end, CPdfPages::End::Drawn);
    ASSERT_EQ(drawn->files.size(), 2u);
    const fs::path stuck = Utf8(drawn->files[1]);
    const std::uint64_t stuckBytes = fs::file_size(stuck);
    const auto setImmutable = [&](bool on) {
        const int fd = ::open(stuck.c_str(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0)
            ::close(fd);
        return done;
    };
    if (!setImmutable(true))
        GTEST_SKIP() << "this file system or user cannot make a file immutable";
    drawn.reset();
    // What still stands of the run (the removal may stop at the page it cannot remove).
    std::uint64_t standing = 0;
    for (const auto& entry : fs::recursive_directory_iterator(stuck.parent_path()))
        standing += entry.is_regular_file() ? entry.file_size() : 0;
    const bool stood = fs::exists(stuck);
    EXPECT_TRUE(setImmutable(false));
    ASSERT_TRUE(stood);
    EXPECT_GE(standing, stuckBytes);
    EXPECT_EQ(running.Left(), running.Bound() - standing) << "bytes of page files that still stand came back";
    fs::remove_all(stuck.parent_path());
}

// The bytes of the page files (JPEG, and the bitmaps the HWP converter program leaves
// beside them) under `folder`.
std::uint64_t PageFileBytes(const fs::path& folder)
{
    std::uint64_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && (entry.path().extension() == ".jpg" || entry.path().extension() == ".bmp"))
            bytes += entry.file_size();
    return bytes;
}

// Boards converting at once in programs of their own on a disk of 64 MB, without the
// tests' seam, the HWP converter program among them, and those of two users of the
// machine (as root only): their files together never take
// more than the one allowance of that disk (half its free space), whichever program
// writes them; those that fit are drawn (one that does not fit waits for the bytes of
// another that gives way), and the others are refused with the allowance named and keep
// no page; none ends with pages missing. Pages kept stay counted, and nothing else: what
// the refused ones took came back.
TEST_F(ConvertTest, ProgramsConvertingAtOnceOnASmallDiskShareOneAllowance)
{
    const fs::path small = Folder() / "small";
    SmallDisk disk(small, std::uint64_t{64} << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why();
    // Twelve noise pages of about 2 MB, and an HWP document that LibreOffice (a stand-in
    // here) makes three such pages of, which the converter program writes as bitmaps
    // and JPEGs at 122 dots per inch: about 7 MB a page. Each fits the allowance alone;
    // no two do together. Six such pages: two fit together, three do not.
    ASSERT_TRUE(WriteNoisePagesPdf(In("twelve.pdf").string(), 12));
    ASSERT_TRUE(WriteNoisePagesPdf(In("six.pdf").string(), 6));
    ASSERT_TRUE(WriteNoisePagesPdf(In("three.pdf").string(), 3));
    FakeOffice(1);
    setenv("FAKE_OFFICE_PDF", In("three.pdf").c_str(), 1);
    TestFolder::Write(Folder() / hwp::kHwpFilterLibrary, "");  // beside the stand-in: HWP is there
    TestFolder::Write(In("essay.hwp"), "hwp");
    // Another user's board reaches the documents, the programs and the shared data, and
    // writes in its own folders.
    constexpr int kOtherUser = 65534;
    const bool twoUsers =
        ::geteuid() == 0 && fs::exists("/usr/bin/setpriv") && OtherUserRunsTheBoardProgram(kOtherUser);
    if (!twoUsers)
        std::fprintf(stderr, "the case of two users is left out: it needs root, setpriv and a build that "
                             "every user may run\n");
    if (twoUsers) {
        fs::permissions(Folder().Path(), fs::perms(0755));
        for (const char* open : {"local", "tmp"})
            fs::permissions(Folder() / open, fs::perms(01777));
        fs::permissions(small, fs::perms(0755));
    }
    const struct {
        const char* name;
        std::vector<std::string> documents;
        int fit;                // how many fit together
        int otherUsersProgram;  // the program (from 0) that runs as another user; -1: none
    } cases[] = {
        {"two programs", {"twelve.pdf", "twelve.pdf"}, 1, -1},
        {"three programs, one through the HWP converter program", {"twelve.pdf", "essay.hwp", "twelve.pdf"}, 1, -1},
        {"three programs, two of which fit together", {"six.pdf", "six.pdf", "six.pdf"}, 2, -1},
        {"two users' three programs, two of which fit together", {"six.pdf", "six.pdf", "six.pdf"}, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherUsersProgram >= 0 && !twoUsers)
            continue;  // only root runs programs as another user
        // Each round a board's data folder, each program a folder in it.
        const fs::path round = small / "Slatehall" / std::to_string(&c - cases);
        const fs::path start = Folder() / ("start-" + std::to_string(&c - cases));
        // This share keeps the allowance open while the programs run: its bound is the
        // one they all take from.
        const docrender::ConversionShare open(small.string());
        ASSERT_TRUE(open.Open());
        const std::uint64_t bound = open.Bound();
        const std::uint64_t usedBefore = disk.Used();
        std::vector<std::unique_ptr<BoardProgram>> programs;
        for (std::size_t i = 0; i < c.documents.size(); ++i) {
            fs::create_directories(round / std::to_string(i));
            const bool other = static_cast<int>(i) == c.otherUsersProgram;
            if (other) {
                fs::permissions(round, fs::perms(0755));
                ASSERT_EQ(::chown((round / std::to_string(i)).c_str(), kOtherUser, kOtherUser), 0);
            }
            programs.push_back(std::make_unique<BoardProgram>(In(c.documents[i]), round / std::to_string(i), start,
                                                              other ? kOtherUser : -1));
        }
        for (const auto& program : programs)
            ASSERT_TRUE(program->Ready());
        std::atomic<bool> converting{true};
        std::atomic<std::uint64_t> peak{0};
        std::thread watch([&] {
            while (converting) {
                peak = std::max<std::uint64_t>(peak, disk.Used() - usedBefore);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        TestFolder::Write(start, "");
        std::vector<BoardProgram::Outcome> outcomes;
        for (const auto& program : programs)
            outcomes.push_back(program->Wait(std::chrono::minutes(4)));
        converting = false;
        watch.join();

        const std::wstring refusal =
            platform::FormatW(LangText(kOutputLimitText).c_str(), std::to_wstring(bound >> 20).c_str());
        int refused = 0;
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            SCOPED_TRACE(c.documents[i]);
            const BoardProgram::Outcome& out = outcomes[i];
            ASSERT_TRUE(out.ended);
            if (out.result == IDOK) {
                EXPECT_TRUE(out.boxes.empty()) << Utf8(out.boxes.front());
                EXPECT_EQ(out.pages.size(), c.documents[i] == "essay.hwp" ? 3u : c.documents[i] == "six.pdf" ? 6u : 12u)
                    << "pages missing";
                for (const fs::path& page : out.pages) {
                    EXPECT_TRUE(fs::is_regular_file(page)) << page;
                    struct stat st{};
                    if (static_cast<int>(i) == c.otherUsersProgram && ::stat(page.c_str(), &st) == 0)
                        EXPECT_EQ(st.st_uid, static_cast<uid_t>(kOtherUser)) << "not the other user's page: " << page;
                }
                continue;
            }
            ++refused;
            EXPECT_EQ(out.result, IDCANCEL);
            EXPECT_TRUE(out.pages.empty());
            ASSERT_EQ(out.boxes.size(), 1u);
            EXPECT_EQ(out.boxes[0], refusal);
        }
        EXPECT_EQ(static_cast<int>(outcomes.size()) - refused, c.fit)
            << "the conversions at once that fit were not all drawn, or more were";
        // The disk counts whole 4 KB pages per file: a few of those over the bytes at most.
        EXPECT_LE(peak.load(), bound + (std::uint64_t{64} << 12))
            << "the programs at once took " << (peak >> 20) << " MB of a " << (bound >> 20) << " MB allowance";
        // The pages kept stay counted, and nothing else. Another user's pages count as
        // the disk's measure shows them (half of them here: the allowance is half the
        // free space), as no figure another account writes is taken on trust.
        const std::uint64_t left = open.Left();
        if (c.otherUsersProgram < 0) {
            EXPECT_EQ(left, bound - PageFileBytes(round)) << "the allowance lost or kept other bytes";
        } else {
            EXPECT_GE(left, bound - PageFileBytes(round)) << "the allowance lost bytes";
            EXPECT_LE(left, bound) << "the allowance grew";
        }
        fs::remove_all(round);
    }
}

// A board killed while it converts gives its share of the allowance back, with the
// renderer that wrote for it; the next conversion on that disk has the allowance whole.
TEST_F(ConvertTest, AKilledBoardsShareOfTheAllowanceComesBack)
{
    const fs::path small = Folder() / "small";
    SmallDisk disk(small, std::uint64_t{64} << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why();
    ASSERT_TRUE(WriteNoisePagesPdf(In("twelve.pdf").string(), 12));
    const docrender::ConversionShare open(small.string());
    ASSERT_TRUE(open.Open());
    const std::uint64_t bound = open.Bound();
    fs::create_directories(small / "killed");
    BoardProgram killed(In("twelve.pdf"), small / "killed", Folder() / "start");
    ASSERT_TRUE(killed.Ready());
    TestFolder::Write(Folder() / "start", "");
    // Killed once its renderer has taken bytes for the pages it writes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (open.Left() == bound && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_LT(open.Left(), bound) << "the board took nothing from the allowance";
    killed.Kill();
    // The renderer dies with the board's thread that ran it; the share is the renderer's
    // too until then.
    const auto given = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (open.Left() != bound && std::chrono::steady_clock::now() < given)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(open.Left(), bound) << "the killed board's share was not given back";

    fs::create_directories(small / "next");
    BoardProgram next(In("twelve.pdf"), small / "next", Folder() / "start");
    ASSERT_TRUE(next.Ready());
    const BoardProgram::Outcome out = next.Wait(std::chrono::minutes(4));
    ASSERT_TRUE(out.ended);
    EXPECT_EQ(out.result, IDOK);
    EXPECT_TRUE(out.boxes.empty()) << Utf8(out.boxes.front());
    EXPECT_EQ(out.pages.size(), 12u);
}

// The allowance without the tests' seam: half the free space of the disk the pages go
// to, measured when the conversion starts, and never more than 2 GiB. A document whose
// pages pass it on a small disk is refused, the allowance named in megabytes, and
// leaves no page on that disk.
TEST_F(ConvertTest, TheAllowanceIsHalfTheFreeSpaceAndAtMostTwoGiB)
{
    const struct {
        const char* name;
        std::uint64_t diskBytes;
        std::uint64_t filledBytes;  // written there before the conversion starts
        bool twoGiB;                // the allowance is 2 GiB (else half the free space)
    } cases[] = {
        // Half of what is free here is 21.75 MB: the document's own working copy on that
        // disk leaves it at 21 whole megabytes.
        {"small disk", std::uint64_t{64} << 20, (std::uint64_t{41} << 19), false},
        {"large disk", std::uint64_t{8} << 30, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = Folder() / c.name;
        SmallDisk disk(folder, c.diskBytes);
        if (!disk.Mounted())
            GTEST_SKIP() << disk.Why();
        TestFolder::Write(folder / "filled", std::string(c.filledBytes, 'x'));
        const std::uint64_t expected = c.twoGiB ? std::uint64_t{2} << 30 : disk.Available() / 2;
        EXPECT_EQ(docrender::ConversionShare(folder.string()).Bound(), expected);
        if (c.twoGiB)
            continue;
        // Twenty-four pages of about 2 MB: more than the allowance of this disk.
        ASSERT_TRUE(WriteNoisePagesPdf(In("noise.pdf").string(), 24));
        SetBoardWorkFolder(platform::FromUtf8(folder.string()));
        const Outcome out = Convert(In("noise.pdf"));
        EXPECT_EQ(out.result, IDCANCEL);
        EXPECT_TRUE(out.pages.empty());
        ASSERT_EQ(out.boxes.size(), 1u);
        EXPECT_EQ(out.boxes[0].text,
                  platform::FormatW(LangText(kOutputLimitText).c_str(), std::to_wstring(expected >> 20).c_str()));
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            EXPECT_NE(entry.path().extension(), ".jpg") << entry.path();
        SetBoardWorkFolder(platform::FromUtf8(Work().string()));
    }
}

// A renderer that does not keep to its allowance (a stand-in here) is held to it all
// the same: one file cannot grow past it (the system's file size limit), and page files
// that together pass it are refused when they are counted after the run.
TEST_F(ConvertTest, ARendererThatIgnoresItsAllowanceIsHeldToIt)
{
    const fs::path programs = Folder() / "programs";
    fs::create_directories(programs);
    const fs::path record = Folder() / "sizes";
    TestFolder::Write(programs / pdf2image::kRenderProgram, R"(#!/bin/sh
# pdf2image_render PDF OUTPUT BYTES ...: $FILES page files of $TENTHS tenths of BYTES each.
out=${2%.jpg}
echo "pages $FILES"
n=1
while [ $n -le $FILES ]; do
  page=$(printf '%s%04d.jpg' "$out" $n)
  head -c $(( $3 / 10 * TENTHS )) /dev/zero > "$page" 2>/dev/null
  wc -c < "$page" >> "$RECORD"
  n=$((n + 1))
done
echo "written $FILES"
)");
    fs::permissions(programs / pdf2image::kRenderProgram, fs::perms::owner_all);
    constexpr std::uint64_t kAllowance = std::uint64_t{1} << 20;
    setenv("VARSK_PROGRAM_DIR", programs.c_str(), 1);
    setenv("VARSK_PDF_OUTPUT_BYTES", std::to_string(kAllowance).c_str(), 1);
    setenv("RECORD", record.c_str(), 1);
    ASSERT_TRUE(WritePdfFixture(In("three.pdf").string(), 3));
    const struct {
        const char* name;
        int files;
        int tenths;
        CPdfPages::End end;
    } cases[] = {
        {"one file four times the allowance", 1, 40, CPdfPages::End::Drawn},
        {"three files of 0.6 times the allowance", 3, 6, CPdfPages::End::OverLimit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(record);
        setenv("FILES", std::to_string(c.files).c_str(), 1);
        setenv("TENTHS", std::to_string(c.tenths).c_str(), 1);
        CPdfPages::Request request;
        request.pdf = platform::FromUtf8(In("three.pdf").string());
        request.parent = platform::FromUtf8(Work().string());
        request.deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        {
            const CPdfPages pages(request);
            EXPECT_EQ(pages.end, c.end);
            if (c.end == CPdfPages::End::OverLimit)
                EXPECT_TRUE(pages.files.empty());
        }
        std::istringstream sizes(TestFolder::Read(record));
        int written = 0;
        for (std::uint64_t size = 0; sizes >> size; ++written)
            EXPECT_LE(size, kAllowance) << "a page file grew past the allowance";
        EXPECT_EQ(written, c.files);
        EXPECT_TRUE(fs::is_empty(Work())) << "the run left files";
    }
    for (const char* v : {"VARSK_PDF_OUTPUT_BYTES", "RECORD", "FILES", "TENTHS"})
        unsetenv(v);
}

// The dialog's worker is waited for before the dialog goes, however long the renderer
// it waits for takes to end after the kill (here it is seen to end 1.5 s after it), and
// nothing of the conversion reaches the person after the dialog went.
TEST_F(ConvertTest, TheDialogWaitsForItsWorkerWhenTheRendererEndsLateAfterTheKill)
{
    const fs::path programs = Folder() / "programs";
    const fs::path marks = Folder() / "marks";
    fs::create_directories(programs);
    fs::create_directories(marks);
    fs::copy_file(platform::MovableProgramFolder() + "/convert_holding_renderer", programs / pdf2image::kRenderProgram);
    setenv("VARSK_PROGRAM_DIR", programs.c_str(), 1);
    setenv("HOLD_RENDERER_MARKS", marks.c_str(), 1);
    setenv("HOLD_RENDERER_MS", "1500", 1);
    ASSERT_TRUE(WritePdfFixture(In("two.pdf").string(), 2));
    std::vector<std::wstring> boxes;
    bool ready = false;
    QElapsedTimer sinceCancel;
    {
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& r) {
            auto* dialog = dynamic_cast<CDlgDocConv*>(r.dialog);
            if (!dialog) {
                boxes.push_back(r.text);
                return IDOK;
            }
            ready = PumpUntil([&] { return fs::exists(marks / "ready") || !dialog->isVisible(); },
                              std::chrono::seconds(60)) &&
                    fs::exists(marks / "ready");
            sinceCancel.start();
            platform::SendMessage(dialog->GetSafeHwnd(), WM_COMMAND, CDlgDocConv::kCancelCommand, 0);
            return IDCANCEL;
        });
        DocConversion out;
        RunDocConversion(platform::FromUtf8(In("two.pdf").string()), {}, out);
        EXPECT_EQ(out.result, IDCANCEL);
        EXPECT_TRUE(out.pages.empty());
    }
    const qint64 gone = sinceCancel.elapsed();
    for (const char* v : {"HOLD_RENDERER_MARKS", "HOLD_RENDERER_MS"})
        unsetenv(v);
    ASSERT_TRUE(ready) << "the stand-in renderer did not start";
    const std::string renderer = TestFolder::Read(marks / "ready");
    if (renderer == "untraced")
        GTEST_SKIP() << "a process cannot trace its parent here";
    EXPECT_TRUE(fs::exists(marks / "released")) << "the dialog went " << gone << " ms after the cancel, while "
                                                << "its worker still waited for the renderer";
    EXPECT_GE(gone, 1500);
    // The worker took the renderer's end before the dialog went.
    EXPECT_NE(kill(std::stoi(renderer), 0), 0) << "the renderer was not waited for";
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.empty()) << Utf8(boxes.front());
}

namespace {

// A window that takes the virtual printer's reports.
class ReportWindow : public QWidget, public platform::MessageWindow {
public:
    ReportWindow() : MessageWindow(this) {}
    std::vector<std::string> reports;
    std::vector<fs::perms> reportFolderModes;  // the mode of each report's folder as it came

protected:
    LRESULT WindowProc(UINT message, WPARAM, LPARAM lParam) override
    {
        if (message != WM_COPYDATA)
            return 0;
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        reports.emplace_back(static_cast<const char*>(data->lpData));
        reportFolderModes.push_back(fs::status(fs::path(reports.back()).parent_path()).permissions() & fs::perms::all);
        return 1;
    }
};

}  // namespace

// The printer's report is the conversion's result: a window busy for longer than the
// printer's wait gets it late, never not at all.
TEST_F(ConvertTest, ThePrintersReportWaitsForABusyWindow)
{
    FakeOffice(1);
    ASSERT_TRUE(printstandin::AddPrinter(printstandin::kVirtualPrinter));
    ASSERT_TRUE(printstandin::SetDefaultPrinter(printstandin::kVirtualPrinter));
    ASSERT_TRUE(CDocPrinter::WriteSettings());
    ReportWindow window;
    printstandin::RegisterPrinterTarget(kConverterTitle, window.GetSafeHwnd());
    TestFolder::Write(In("notes.txt"), "x");
    std::atomic<int> printed{-1};
    std::thread printer([&] { printed = printstandin::PrintDocument(platform::FromUtf8(In("notes.txt").string())) ? 1 : 0; });
    // This thread, the window's, is busy from before the report is written until
    // longer than the printer's wait after it.
    const auto reportWritten = [] {
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(Utf8(DefaultPrinterOutputFolder()), ec))
            if (entry.path().extension() == ".ini")
                return true;
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!reportWritten() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_TRUE(PumpUntil([&] { return printed != -1; }));
    printer.join();
    printstandin::UnregisterPrinterTarget(window.GetSafeHwnd());
    EXPECT_EQ(printed, 1);
    ASSERT_EQ(window.reports.size(), 1u);
    EXPECT_EQ(fs::path(window.reports[0]).extension(), ".ini");
    // The job's pages and report lay in a folder of this account's alone, in the output
    // folder every account shares, and went with the job.
    EXPECT_EQ(fs::path(window.reports[0]).parent_path().parent_path(), Utf8(DefaultPrinterOutputFolder()));
    EXPECT_EQ(window.reportFolderModes[0], fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(Utf8(DefaultPrinterOutputFolder())));
}

namespace {

// Prints `document` on the virtual printer as a converter does, its report going to
// `window`; true when it printed.
bool PrintTo(ReportWindow& window, const fs::path& document)
{
    printstandin::RegisterPrinterTarget(kConverterTitle, window.GetSafeHwnd());
    std::atomic<int> printed{-1};
    std::thread printer([&] { printed = printstandin::PrintDocument(platform::FromUtf8(document.string())) ? 1 : 0; });
    PumpUntil([&] { return printed != -1; });
    printer.join();
    printstandin::UnregisterPrinterTarget(window.GetSafeHwnd());
    return printed == 1;
}

}  // namespace

// A job killed while it printed leaves its folder: the next print of the same account
// removes it, never a live job's folder (one whose job holds it), another account's or
// another name. The output folder is shared by every account: the one this account made
// lets another make its own job folder there; one another account left open to all
// without the sticky bit (where it could swap this account's job folder for its own) is
// not used, the person's own data folder serves.
TEST_F(ConvertTest, ThePrintersJobFoldersAcrossKillsAndAccounts)
{
    FakeOffice(1);
    ASSERT_TRUE(printstandin::AddPrinter(printstandin::kVirtualPrinter));
    ASSERT_TRUE(printstandin::SetDefaultPrinter(printstandin::kVirtualPrinter));
    ASSERT_TRUE(CDocPrinter::WriteSettings());
    TestFolder::Write(In("notes.txt"), "x");
    const fs::path shared = Utf8(DefaultPrinterOutputFolder());
    ReportWindow window;
    ASSERT_TRUE(PrintTo(window, In("notes.txt")));
    EXPECT_EQ(fs::status(shared).permissions() & fs::perms::mask,
              fs::perms::all | fs::perms::sticky_bit) << "the output folder is not a shared sticky folder";
    OpenToOtherAccounts(Folder().Path(), shared.parent_path());  // a computer's common folder
    if (const std::optional<bool> made = OtherAccountMakesFolder(shared / ".job-nobody"))
        EXPECT_TRUE(*made) << "another account cannot make its job folder";

    const auto leave = [&](const std::string& name) {
        fs::create_directories(shared / name / "sub");
        TestFolder::Write(shared / name / "sub" / "job1-1.jpg", "page");
        fs::permissions(shared / name, fs::perms::owner_all);
    };
    leave(".job-killed1");
    leave(".job-killed2");
    leave(".job-live");
    leave("other-name");
    fs::create_symlink(shared / "other-name", shared / ".job-link");
    const int live = ::open((shared / ".job-live").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_SH), 0);  // as the job printing into it holds it
    ASSERT_TRUE(PrintTo(window, In("notes.txt")));
    ::close(live);
    EXPECT_FALSE(fs::exists(shared / ".job-killed1"));
    EXPECT_FALSE(fs::exists(shared / ".job-killed2"));
    for (const char* stays : {".job-live", "other-name/sub/job1-1.jpg", ".job-link"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(shared / stays))) << stays;
    if (::geteuid() == 0)
        EXPECT_TRUE(fs::exists(shared / ".job-nobody")) << "another account's job folder was taken";
    ASSERT_EQ(window.reports.size(), 2u);

    // Another account's output folder, open to all without the sticky bit.
    if (::geteuid() == 0) {
        fs::remove_all(shared);
        fs::create_directories(shared);
        ASSERT_EQ(::chown(shared.c_str(), 65534, 65534), 0);
        fs::permissions(shared, fs::perms::all);
        ASSERT_TRUE(PrintTo(window, In("notes.txt")));
        ASSERT_EQ(window.reports.size(), 3u);
        EXPECT_EQ(fs::path(window.reports[2]).parent_path().parent_path(), Folder() / "local" / "LumoraPlusTemp");
        EXPECT_EQ(window.reportFolderModes[2], fs::perms::owner_all);
        EXPECT_TRUE(fs::is_empty(shared)) << "the job went into another account's open folder";
    }
}

// Where the computer has no shared data folder and the person's own stands in for it, the
// virtual printer's output folder there is theirs alone (0700), also one an older program
// left open to every account (1777), and so is the conversions' ledgers' folder.
TEST_F(ConvertTest, ThePrintersOutputFolderInThePersonsOwnIsTheirsAlone)
{
    FakeOffice(1);
    ASSERT_TRUE(printstandin::AddPrinter(printstandin::kVirtualPrinter));
    ASSERT_TRUE(printstandin::SetDefaultPrinter(printstandin::kVirtualPrinter));
    const fs::path local = Folder() / "local";
    setenv("VARSK_COMMON_APPDATA", local.c_str(), 1);
    ASSERT_TRUE(CDocPrinter::WriteSettings());
    const fs::path output = Utf8(DefaultPrinterOutputFolder());
    ASSERT_EQ(output, local / "LumoraPlusTemp");
    TestFolder::Write(In("notes.txt"), "x");
    ReportWindow window;
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "left open by an older program" : "made new");
        if (older) {
            fs::permissions(output, fs::perms(01777));
            fs::create_directories(local / "ConversionAllowance");
            fs::permissions(local / "ConversionAllowance", fs::perms(01777));
        }
        ASSERT_TRUE(PrintTo(window, In("notes.txt")));
        for (const fs::path& folder : {output, local / "ConversionAllowance"})
            EXPECT_EQ(fs::status(folder).permissions() & fs::perms::mask, fs::perms::owner_all) << folder;
        EXPECT_EQ(window.reportFolderModes.back(), fs::perms::owner_all);
    }
}

// Boards of two accounts print a document on one computer, as converting a Word file
// does: each gets its pages, in a job folder of its own in the output folder the first
// made. A board killed while its document printed leaves its job folder: the next print
// of the same account removes it.
TEST_F(ConvertTest, TwoAccountsPrintAndAKilledBoardsJobGoesAtTheNextPrint)
{
    constexpr int kOtherUser = 65534;
    if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv") || !OtherUserRunsTheBoardProgram(kOtherUser))
        GTEST_SKIP() << "two accounts need root, setpriv and a build every user may run";
    FakeOffice(1);
    ASSERT_TRUE(printstandin::AddPrinter(printstandin::kVirtualPrinter));
    ASSERT_TRUE(printstandin::SetDefaultPrinter(printstandin::kVirtualPrinter));
    ASSERT_TRUE(CDocPrinter::WriteSettings());
    TestFolder::Write(In("notes.rtf"), "{\\rtf1 notes}");
    // A computer whose folders every account may enter; each board writes in its own.
    fs::permissions(Folder().Path(), fs::perms(0755));
    for (const char* open : {"local", "tmp"})
        fs::permissions(Folder() / open, fs::perms(01777));
    for (const char* shared : {"common", "in"})
        OpenToOtherAccounts(Folder().Path(), Folder() / shared);
    // The computer's settings are every account's to read; the other account has the
    // printer installed in a data folder of its own.
    for (const auto& entry : fs::recursive_directory_iterator(Folder() / "common"))
        if (entry.is_regular_file())
            fs::permissions(entry.path(), fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
    const fs::path otherLocal = Folder() / "other-local";
    fs::create_directories(otherLocal);
    fs::copy_file(Utf8(printstandin::SpoolerFile()), otherLocal / "print-spooler.ini");
    for (const fs::path& own : {otherLocal, otherLocal / "print-spooler.ini"})
        ASSERT_EQ(::chown(own.c_str(), kOtherUser, kOtherUser), 0);
    const fs::path shared = Utf8(DefaultPrinterOutputFolder());
    const auto jobFolders = [&] {
        std::vector<fs::path> found;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(shared, ec))
            if (entry.path().filename().string().rfind(".job-", 0) == 0)
                found.push_back(entry.path());
        return found;
    };
    const auto print = [&](const char* name, int uid) {
        const fs::path work = Folder() / "boards" / name;
        fs::create_directories(work);
        fs::permissions(work.parent_path(), fs::perms(0755));
        if (uid >= 0)
            EXPECT_EQ(::chown(work.c_str(), uid, uid), 0);
        if (uid >= 0)
            setenv("VARSK_LOCAL_APPDATA", otherLocal.c_str(), 1);
        BoardProgram board(In("notes.rtf"), work, Folder() / "start", uid);
        setenv("VARSK_LOCAL_APPDATA", (Folder() / "local").c_str(), 1);
        EXPECT_TRUE(board.Ready());
        TestFolder::Write(Folder() / "start", "");
        return board.Wait(std::chrono::minutes(2));
    };

    // A board of this account is killed while LibreOffice works on its document.
    setenv("FAKE_OFFICE_MODE", "hang", 1);
    {
        fs::create_directories(Folder() / "boards" / "killed");
        BoardProgram killed(In("notes.rtf"), Folder() / "boards" / "killed", Folder() / "start");
        ASSERT_TRUE(killed.Ready());
        TestFolder::Write(Folder() / "start", "");
        ASSERT_TRUE(PumpUntil([&] { return FakeOfficeProcesses(Folder().Path()).size() >= 2; },
                              std::chrono::minutes(1)));
        killed.Kill();
        // The stand-in LibreOffice runs in a box and a group of its own: it goes with them.
        for (const int office : FakeOfficeProcesses(Folder().Path()))
            ::kill(office, SIGKILL);
    }
    ASSERT_EQ(jobFolders().size(), 1u) << "the killed board's job left no folder";
    const fs::path left = jobFolders()[0];
    setenv("FAKE_OFFICE_MODE", "copy", 1);

    // The other account prints in the output folder this account made.
    const BoardProgram::Outcome theirs = print("theirs", kOtherUser);
    ASSERT_TRUE(theirs.ended);
    EXPECT_EQ(theirs.result, IDOK);
    EXPECT_EQ(theirs.pages.size(), 1u) << (theirs.boxes.empty() ? "" : Utf8(theirs.boxes.front()));
    EXPECT_TRUE(fs::exists(left)) << "another account took this account's job folder";

    // The next print of this account: its pages, and the killed board's job folder gone.
    const BoardProgram::Outcome mine = print("mine", -1);
    ASSERT_TRUE(mine.ended);
    EXPECT_EQ(mine.result, IDOK);
    EXPECT_EQ(mine.pages.size(), 1u);
    for (const fs::path& page : mine.pages)
        EXPECT_EQ(fs::status(page).permissions() & fs::perms::all, kOwnerOnly) << "a printed page open to others";
    EXPECT_FALSE(fs::exists(left)) << "the killed board's job folder is still there";
    EXPECT_TRUE(jobFolders().empty());
}

TEST_F(ConvertTest, HwpPacketsInOrderThenResult)
{
    // Packets as the converter program sends them, straight to the dialog's handler.
    CConvObj* hwp = FindConverter(L"hwp");
    CDlgDocConv dialog(hwp, platform::FromUtf8(In("none.hwp").string()));
    const auto send = [&](std::uint8_t command, const std::string& text) {
        stHWP_PACKETtag packet;
        packet.command = command;
        packet.text = text;
        auto block = packet.Build();
        COPYDATASTRUCT data;
        data.dwData = HWP_PACKET_ID;
        data.cbData = static_cast<DWORD>(block->size());
        data.lpData = block->data();
        return platform::SendMessage(dialog.GetSafeHwnd(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    };
    send(2, "/w/a.jpg");
    send(2, "/w/b.jpg");
    send(7, "ignored");
    send(2, "/w/c.jpg");
    ASSERT_EQ(dialog.GetPageList().size(), 3u);
    EXPECT_EQ(dialog.GetPageList()[0], L"/w/a.jpg");
    EXPECT_EQ(dialog.GetPageList()[2], L"/w/c.jpg");
}

}  // namespace

// A shared ledger of the disk's allowance that another user planted or holds (a pipe, a
// link or a folder at its name, its lock held and never let go) refuses no conversion:
// the board's own conversion of a PDF, a printed document and the HWP converter
// program's alike count alone in the person's own folder. Where that cannot be used
// either, the refusal is a box that names it and what is wrong with it, not the general
// text, within seconds. A bound written into the ledger as 1 byte is measured again, and
// the documents are drawn.
TEST_F(ConvertTest, APlantedLedgerRefusesNoConversionAndABoundWrittenLowIsMeasuredAgain)
{
    FakeOffice(3);
    UsersPrinter();
    TestFolder::Write(In("letter.docx"), "not read by the stand-in");
    TestFolder::Write(Folder() / hwp::kHwpFilterLibrary, "");  // beside the stand-in: HWP is there
    TestFolder::Write(In("essay.hwp"), "hwp");
    ASSERT_TRUE(WritePdfFixture(In("two.pdf").string(), 2));
    struct stat work{};
    ASSERT_EQ(::stat(Work().c_str(), &work), 0);
    const fs::path ledger = Folder() / "common" / "ConversionAllowance" / ("disk-" + std::to_string(work.st_dev));
    {
        const docrender::ConversionShare first(Work().string());  // makes the folder and the ledger
        ASSERT_TRUE(first.Open());
    }
    ASSERT_TRUE(fs::is_regular_file(ledger));
    int holder = -1;
    const struct {
        const char* name;
        std::function<void()> plant;
    } cases[] = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(ledger.c_str(), 0666), 0); }},
        {"a link", [&] { fs::create_symlink(Folder() / "elsewhere", ledger); }},
        {"a folder", [&] { fs::create_directory(ledger); }},
        {"its lock held",
         [&] {
             TestFolder::Write(ledger, "");
             holder = ::open(ledger.c_str(), O_RDWR | O_CLOEXEC);
             ASSERT_GE(holder, 0);
             ASSERT_TRUE(SetLedgerLock(holder, true));
         }},
    };
    // Planted in the shared folder, it refuses nothing: the conversions count alone in
    // the person's own folder. Planted there too, the refusal names it.
    const fs::path own = Folder() / "local" / "ConversionAllowance";
    for (const bool ownToo : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (ownToo ? ", and the person's own folder a file" : ""));
            fs::remove_all(ledger);
            fs::remove_all(own);
            if (ownToo)
                TestFolder::Write(own, "not a folder");
            c.plant();
            const std::wstring refusal =
                platform::FormatW(LangText(kLedgerTroubleText).c_str(),
                                  platform::FromUtf8("'" + own.string() + "' is not a folder").c_str());
            for (const auto& [document, pages] :
                 {std::pair{"two.pdf", 2u}, std::pair{"letter.docx", 3u}, std::pair{"essay.hwp", 3u}}) {
                SCOPED_TRACE(document);
                const auto started = std::chrono::steady_clock::now();
                const Outcome out = Convert(In(document));
                EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << "it hung";
                if (ownToo) {
                    EXPECT_EQ(out.result, IDCANCEL);
                    EXPECT_TRUE(out.pages.empty());
                    ASSERT_EQ(out.boxes.size(), 1u);
                    EXPECT_EQ(out.boxes[0].text, refusal);
                } else {
                    EXPECT_EQ(out.result, IDOK) << "a conversion refused for a ledger planted in the shared folder";
                    EXPECT_TRUE(out.boxes.empty()) << Utf8(out.boxes.front().text);
                    EXPECT_EQ(out.pages.size(), pages);
                }
            }
            if (holder >= 0)
                ::close(holder);
            holder = -1;
        }
    }
    fs::remove_all(own);

    fs::remove_all(ledger);
    const docrender::ConversionShare open(Work().string());
    ASSERT_TRUE(open.Open());
    std::optional<platform::DiskLedger> planted = platform::DiskLedger::Parse(TestFolder::Read(ledger));
    ASSERT_TRUE(planted && planted->open);
    planted->bound = 1;
    TestFolder::Write(ledger, planted->Text());
    for (const auto& [document, pages] :
         {std::pair{"two.pdf", 2u}, std::pair{"letter.docx", 3u}, std::pair{"essay.hwp", 3u}}) {
        SCOPED_TRACE(document);
        const Outcome out = Convert(In(document));
        EXPECT_EQ(out.result, IDOK);
        EXPECT_TRUE(out.boxes.empty()) << Utf8(out.boxes.front().text);
        EXPECT_EQ(out.pages.size(), pages);
    }
}
