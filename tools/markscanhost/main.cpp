// markscanhost: opens the answer sheet of a test on a classroom server in a small
// host window, as the main program's exam road does, for a person to try the sheet
// and for tests. Without --server it starts the classroom test server with its demo
// tests.
//
//   markscanhost [--server PORT] [--host ADDRESS] [--site CODE] [--estimate ID]
//                [--member ID] [--name NAME] [--academy ID] [--task N] [--mode 0|1]
//                [--lang LANGID] [--size WIDTHxHEIGHT] [--render FILE.png]
//                [--ftp PORT] [--web-root PATH] [--board] [--draw] [--answer N=TEXT]...
//                [--grade N=VALUE]... [--reply-wait MS] [--deadline MS] [--submit]
//
// With --board (a student's first sitting only) the board library sits beside the
// sheet and holds the exam paper as the main program puts it there: fetched from the
// FTP server and opened on the board ("paper: N pages"); --draw then drags a red
// filled rectangle over the top-left part of the shown page ("drawn"). The host
// prints "UM_OMR_SUBMIT wParam=W lParam=L" when the sheet asks for the submission,
// then submits as the main program does: the board saves the exam pages for the
// submission ("save N"), then the sheet submits ("submit N"). With --render it draws
// the window into FILE.png and ends.
//
// --answer fills question N's row (circles by their numbers, "2,4", or the text of a
// short answer), --grade grades question N's essay in the teacher view through the
// grade dialog, and --submit presses the submit button: the host then answers every
// box itself (Yes or OK, printed as "box: TEXT") and ends with 0 after a successful
// submission, 3 after a failed one, also when the sheet's submit button is off (a
// task already submitted). --reply-wait sets how long each statement waits for the
// classroom server's answer (20000 ms unless given), --deadline how long the paper
// fetch and the submission may take each as a whole (the library's own limits unless
// given). With --render the window is drawn off screen: no display is needed.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <map>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "markscan/Markscan.h"
#include "platform/Locale.h"
#include "platform/SessionTimings.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/StartRefusal.h"
#include "platform/ui/Window.h"
#include "slatehall/Slatehall.h"
#include "testing/ClassroomServer.h"
#include "testing/PumpEvents.h"

namespace {

struct Options {
    std::wstring host = L"127.0.0.1";
    int port = 0;  // 0: start the test server
    std::wstring site = L"demo-academy";
    int estimate = 31;
    std::wstring member = L"HANBIT-S01";
    std::wstring name = L"이민준";
    int academy = 5;
    int task = 1;
    int mode = 0;
    LANGID language = 1042;
    int width = 340;
    int height = 640;
    QString render;
    int ftpPort = 0;
    std::wstring webRoot;
    bool board = false;                     // the board beside the sheet holds the exam pages
    bool draw = false;                      // the student draws on the paper's page
    std::map<int, QString> answers;         // question row (from 1) -> answer
    std::map<int, QString> grades;          // question row (from 1) -> grade
    bool submit = false;
    int replyWaitMs = 0;  // 0: the session's own reply wait
    int deadlineMs = 0;   // 0: the library's own deadlines of the paper fetch and the submission
};

constexpr int kBoardWidth = 640;
// A dialog that ends by itself (the board's document conversion) is given this long.
constexpr int kSelfEndingDialogMs = 120000;
// The paper's pages are in the board's list this long after the open, at the latest.
constexpr int kPaperPagesMs = 30000;

// The host window: the board (when there is one) on the left, the answer sheet on
// the right; it takes the sheet's request.
class HostWindow : public QWidget, public platform::MessageWindow {
public:
    HostWindow() : MessageWindow(this) {}

    std::function<void(LPARAM)> onSubmit;
    int boardWidth = 0;
    QWidget* boardArea = nullptr;

    RECT SheetRect() const { return RECT{boardWidth, 0, width(), height()}; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == UM_OMR_SUBMIT) {
            std::printf("UM_OMR_SUBMIT wParam=%lu lParam=%ld\n", static_cast<unsigned long>(wParam),
                        static_cast<long>(lParam));
            std::fflush(stdout);
            if (onSubmit)
                onSubmit(lParam);
        }
        return 0;
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (boardArea)
            boardArea->setGeometry(0, 0, boardWidth, height());
        Markscan_OMRMoveWindow(SheetRect());
    }
};

bool ParseRowValue(const QString& value, std::map<int, QString>& into)
{
    const qsizetype equals = value.indexOf(QLatin1Char('='));
    bool ok = false;
    const int row = equals > 0 ? value.left(equals).toInt(&ok) : 0;
    if (!ok || row < 1)
        return false;
    into[row] = value.mid(equals + 1);
    return true;
}

std::optional<Options> ParseArguments(const QStringList& args)
{
    Options o;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--submit")) {
            o.submit = true;
            continue;
        }
        if (arg == QLatin1String("--board")) {
            o.board = true;
            continue;
        }
        if (arg == QLatin1String("--draw")) {
            o.draw = true;
            continue;
        }
        if (i + 1 >= args.size())
            return std::nullopt;
        const QString value = args[++i];
        bool ok = true;
        if (arg == QLatin1String("--server"))
            o.port = value.toInt(&ok);
        else if (arg == QLatin1String("--host"))
            o.host = value.toStdWString();
        else if (arg == QLatin1String("--site"))
            o.site = value.toStdWString();
        else if (arg == QLatin1String("--estimate"))
            o.estimate = value.toInt(&ok);
        else if (arg == QLatin1String("--member"))
            o.member = value.toStdWString();
        else if (arg == QLatin1String("--name"))
            o.name = value.toStdWString();
        else if (arg == QLatin1String("--academy"))
            o.academy = value.toInt(&ok);
        else if (arg == QLatin1String("--task"))
            o.task = value.toInt(&ok);
        else if (arg == QLatin1String("--mode"))
            o.mode = value.toInt(&ok);
        else if (arg == QLatin1String("--lang"))
            o.language = static_cast<LANGID>(value.toUInt(&ok));
        else if (arg == QLatin1String("--render"))
            o.render = value;
        else if (arg == QLatin1String("--ftp"))
            o.ftpPort = value.toInt(&ok);
        else if (arg == QLatin1String("--reply-wait")) {
            o.replyWaitMs = value.toInt(&ok);
            ok = ok && o.replyWaitMs > 0;
        } else if (arg == QLatin1String("--deadline")) {
            o.deadlineMs = value.toInt(&ok);
            ok = ok && o.deadlineMs > 0;
        } else if (arg == QLatin1String("--web-root"))
            o.webRoot = value.toStdWString();
        else if (arg == QLatin1String("--answer"))
            ok = ParseRowValue(value, o.answers);
        else if (arg == QLatin1String("--grade"))
            ok = ParseRowValue(value, o.grades);
        else if (arg == QLatin1String("--size")) {
            const QStringList parts = value.split(QLatin1Char('x'));
            bool okHeight = false;
            ok = parts.size() == 2;
            if (ok) {
                o.width = parts[0].toInt(&ok);
                o.height = parts[1].toInt(&okHeight);
            }
            ok = ok && okHeight && o.width > 0 && o.height > 0;
        } else
            return std::nullopt;
        if (!ok)
            return std::nullopt;
    }
    return o;
}

// The exam road of the main program, as far as the answer sheet goes: which task's
// answers the sheet shows, and which pages the main program puts on the board beside
// it (`pagesTask`: 0 for the exam paper, else the task whose submitted pages). False
// (with a line on stderr) where the program would stop.
bool SelectAnswers(const Options& o, int& pagesTask)
{
    const bool submitted = Markscan_IsSubmitted(o.task) != 0;
    pagesTask = o.task;
    if (o.mode == 1) {
        if (!submitted) {
            std::fprintf(stderr, "markscanhost: task %d was not submitted\n", o.task);
            return false;
        }
        Markscan_GetEstimateMemberResultTask(o.task);
        return true;
    }
    if (submitted) {
        Markscan_SetSubmittedCurTask(1);
        Markscan_GetEstimateMemberResultTask(o.task);
        return true;
    }
    if (o.task > 1) {
        if (!Markscan_IsSubmitted(o.task - 1)) {
            std::fprintf(stderr, "markscanhost: task %d was not submitted before task %d\n", o.task - 1, o.task);
            return false;
        }
        Markscan_GetEstimateMemberResultTask(o.task - 1);
        pagesTask = o.task - 1;
        return true;
    }
    pagesTask = 0;
    return true;
}

// The sheet's question rows in question order, and its submit button.
std::vector<QWidget*> SheetRows(QWidget& host)
{
    std::vector<QWidget*> rows;
    for (QWidget* child : host.findChildren<QWidget*>())
        if (platform::GetDlgCtrlID(child) == 4112)
            rows.push_back(child);
    std::sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    return rows;
}

QWidget* ChildWithId(QWidget& parent, int id)
{
    for (QWidget* child : parent.findChildren<QWidget*>())
        if (platform::GetDlgCtrlID(child) == id)
            return child;
    return nullptr;
}

// A person's answers: the numbered circles of a choice row are clicked, a short
// answer is typed.
bool FillAnswers(QWidget& host, const std::map<int, QString>& answers)
{
    const std::vector<QWidget*> rows = SheetRows(host);
    for (const auto& [number, text] : answers) {
        if (number > static_cast<int>(rows.size())) {
            std::fprintf(stderr, "markscanhost: the sheet has no question row %d\n", number);
            return false;
        }
        QWidget* row = rows[static_cast<std::size_t>(number - 1)];
        if (auto* box = row->findChild<QPlainTextEdit*>()) {
            box->setPlainText(text);
            continue;
        }
        for (const QString& choice : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const int position = choice.trimmed().toInt();
            QWidget* circle = position >= 1 && position <= 5 ? row->childAt(53 + 25 * (position - 1) + 9, 17) : nullptr;
            if (!circle) {
                std::fprintf(stderr, "markscanhost: row %d has no circle %s\n", number, qPrintable(choice));
                return false;
            }
            const QPoint at(9, 9);
            QMouseEvent press(QEvent::MouseButtonPress, at, circle->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at, circle->mapToGlobal(at), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(circle, &press);
            QApplication::sendEvent(circle, &release);
        }
    }
    return true;
}

// The grade the next grade dialog is given.
QString g_pendingGrade;

// The teacher grades: the row's grade button opens the grade dialog, which the
// host's box answerer fills in.
bool EnterGrades(QWidget& host, const std::map<int, QString>& grades)
{
    const std::vector<QWidget*> rows = SheetRows(host);
    for (const auto& [number, grade] : grades) {
        QWidget* row = number <= static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(number - 1)] : nullptr;
        auto* button = row ? qobject_cast<QAbstractButton*>(ChildWithId(*row, 4104)) : nullptr;
        if (!button) {
            std::fprintf(stderr, "markscanhost: question row %d has no grade button\n", number);
            return false;
        }
        g_pendingGrade = grade;
        button->click();
    }
    return true;
}

// Boxes answered so far: a box while the paper opens is the board's refusal.
int g_boxesShown = 0;

// Every box and dialog answered as a person sitting the test would: the grade dialog
// gets the pending grade and its OK button; boxes are printed and get Yes or OK.
int AnswerForThePerson(platform::ModalRequest& request)
{
    if (request.kind == platform::ModalRequest::Kind::MessageBox) {
        ++g_boxesShown;
        QString text = QString::fromStdWString(request.text);
        text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        std::printf("box: %s\n", qPrintable(text));
        std::fflush(stdout);
        return (request.style & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    }
    if (request.kind == platform::ModalRequest::Kind::Dialog && request.dialog) {
        QDialog* dialog = request.dialog;
        auto* edit = dialog->findChild<QLineEdit*>();
        QPushButton* ok = nullptr;
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->isDefault())
                ok = button;
        if (edit && ok && !g_pendingGrade.isEmpty()) {
            edit->setText(g_pendingGrade);
            ok->click();  // the dialog checks the grade and ends itself
        } else if (dialog->isVisible()) {
            // Any other dialog (the board's document conversion) ends by itself when its
            // work is done; a person waits for it, up to a limit.
            QEventLoop wait;
            QObject::connect(dialog, &QDialog::finished, &wait, &QEventLoop::quit);
            QTimer::singleShot(kSelfEndingDialogMs, &wait, &QEventLoop::quit);
            if (dialog->isVisible())
                wait.exec();
        }
    }
    return platform::CancelAnswer(request);
}

int BoardPageCount()
{
    const UINT length = SLATEHALL_GetContentsLength();
    std::wstring text(length + 1, L'\0');
    int count = 0;
    int current = 0;
    return SLATEHALL_GetContentsList(text.data(), static_cast<int>(length) + 1, count, current) ? count : 0;
}

// The exam paper on the board, as the main program's exam road puts it there for a
// student's first sitting: fetched from the FTP server and opened as pages. False
// (with a line on stderr) where the program would stop.
bool OpenExamPaper()
{
    wchar_t paper[MAX_PATH] = L"";
    if (!Markscan_GetContentFilePath(paper)) {
        std::fprintf(stderr, "markscanhost: the exam paper could not be fetched\n");
        return false;
    }
    SLATEHALL_SetPageTitle(Markscan_GetEstimateTitle());
    const int before = BoardPageCount();
    const int boxesBefore = g_boxesShown;
    // One open: the board converts the paper while the call waits; its pages are then in
    // the list, or the board has answered with a box (it refused the file).
    if (!SLATEHALL_DocControlCommand(DOCTOOL_OPEN_FILE, paper)) {
        std::fprintf(stderr, "markscanhost: the board took no open command for %s\n", platform::ToUtf8(paper).c_str());
        return false;
    }
    const bool opened = PumpUntil([&] { return BoardPageCount() > before || g_boxesShown != boxesBefore; },
                                  std::chrono::milliseconds(kPaperPagesMs));
    const int pages = BoardPageCount() - before;
    std::printf("paper: %d pages\n", pages);
    if (!opened || pages <= 0) {
        std::fprintf(stderr, "markscanhost: the board could not open %s\n", platform::ToUtf8(paper).c_str());
        return false;
    }
    return true;
}

// The student's working on the paper: a red filled rectangle dragged with the mouse
// over the top-left part of the shown page (board view points 60,60 to 160,140).
bool DrawOnPage(QWidget& boardArea)
{
    QAbstractScrollArea* canvas = nullptr;
    for (QAbstractScrollArea* view : boardArea.findChildren<QAbstractScrollArea*>())
        if (view->isVisible() && (!canvas || view->width() * view->height() > canvas->width() * canvas->height()))
            canvas = view;
    COLORREF red = RGB(255, 0, 0);
    if (!canvas || !SLATEHALL_DocControlCommand(DOCTOOL_PEN_COLOR, &red) ||
        !SLATEHALL_DocControlCommand(DOCTOOL_FILLED_RECTANGLE, nullptr)) {
        std::fprintf(stderr, "markscanhost: the board takes no drawing\n");
        return false;
    }
    QWidget* surface = canvas->viewport();
    const auto mouse = [surface](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), surface->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(surface, &event);
    };
    const QPoint from(60, 60);
    const QPoint to(160, 140);
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        mouse(QEvent::MouseMove, from + (to - from) * step / 4, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    std::printf("drawn\n");
    return true;
}

// A window drawn into a file needs no display: unless the caller chose a platform,
// --render runs off screen.
void RenderOffScreen(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--render") == 0) {
            const char* chosen = std::getenv("QT_QPA_PLATFORM");
            if (!chosen || !*chosen)
                setenv("QT_QPA_PLATFORM", "offscreen", 1);
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    RenderOffScreen(argc, argv);
    QApplication app(argc, argv);
    // It keeps a person's files and locks in their own folders: without folders of this
    // account's own it makes nothing, says why and ends with exit code 1.
    if (platform::RefuseStartWithoutOwnFolders(L"The answer-sheet host"))
        return 1;
    const std::optional<Options> parsed = ParseArguments(QApplication::arguments());
    if (!parsed) {
        std::fprintf(stderr,
                     "usage: markscanhost [--server PORT] [--host ADDRESS] [--site CODE] [--estimate ID] "
                     "[--member ID] [--name NAME] [--academy ID] [--task N] [--mode 0|1] [--lang LANGID] "
                     "[--size WIDTHxHEIGHT] [--render FILE.png] [--ftp PORT] [--web-root PATH] [--board] [--draw] "
                     "[--answer N=TEXT]... [--grade N=VALUE]... [--reply-wait MS] [--deadline MS] [--submit]\n");
        return 2;
    }
    Options o = *parsed;
    platform::SessionTimings timings = platform::GetSessionTimings();
    if (o.replyWaitMs > 0)
        timings.siteSqlReplyMs = o.replyWaitMs;
    if (o.deadlineMs > 0) {
        timings.paperFetchDeadlineMs = static_cast<DWORD>(o.deadlineMs);
        timings.submissionDeadlineMs = static_cast<DWORD>(o.deadlineMs);
    }
    platform::SetSessionTimings(timings);
    platform::SetThreadUILanguage(o.language);
    platform::SetThreadLocale(o.language);

    std::unique_ptr<ClassroomServer> server;
    if (o.port == 0) {
        try {
            server = std::make_unique<ClassroomServer>();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "markscanhost: %s\n", e.what());
            return 1;
        }
        o.port = static_cast<int>(server->Port());
        std::printf("classroom test server on 127.0.0.1:%d\n", o.port);
    }

    const bool withBoard = o.board;
    HostWindow host;
    host.boardWidth = withBoard ? kBoardWidth : 0;
    host.resize(host.boardWidth + o.width, o.height);
    host.setWindowTitle(QStringLiteral("markscanhost"));
    std::optional<platform::ScopedModalAnswerer> answerer;
    // Unattended (--submit, or the board on a platform without a display, where no
    // person can wait for its document conversion) the host answers for the person.
    const QString platformName = QGuiApplication::platformName();
    const bool noDisplay = platformName == QLatin1String("offscreen") || platformName == QLatin1String("minimal");
    if (o.submit || (withBoard && noDisplay))
        answerer.emplace(AnswerForThePerson);
    if (withBoard) {
        host.boardArea = new QWidget(&host);
        host.boardArea->setGeometry(0, 0, host.boardWidth, o.height);
        host.show();
        RECT board{0, 0, host.boardWidth, o.height};
        if (!SLATEHALL_Initialize(platform::HandleOf(host.boardArea), &board, HWND(), nullptr, HWND(), nullptr)) {
            std::fprintf(stderr, "markscanhost: the board did not start\n");
            return 1;
        }
        SLATEHALL_SetLanguageID(o.language);
        SLATEHALL_SetUserInfo(o.member.c_str(), o.name.c_str());
        SLATEHALL_SetEstimateMode(TRUE);
        SLATEHALL_SetAuthorityMode(AUTHORITY_FULL);
        SLATEHALL_ChangeView(VIEW_BOARD);
    }
    Markscan_SetServerInfo(o.host.c_str(), o.port);
    Markscan_SetSite(o.site.c_str(), L"127.0.0.1", o.ftpPort, o.webRoot.c_str());
    Markscan_SetEstimateMode(host.GetSafeHwnd(), o.mode);
    const auto finish = [&](int code) {
        Markscan_OMRDeleteWindow();
        if (withBoard)
            SLATEHALL_Finalize();
        return code;
    };
    if (!Markscan_GetEstimate(o.member.c_str(), o.name.c_str(), o.academy, o.estimate, o.task, o.mode)) {
        std::fprintf(stderr, "markscanhost: the test %d could not be loaded\n", o.estimate);
        return finish(1);
    }
    int pagesTask = 0;
    if (!SelectAnswers(o, pagesTask))
        return finish(1);
    std::printf("%s\n", platform::ToUtf8(Markscan_GetEstimateTitle()).c_str());
    std::fflush(stdout);
    if (withBoard) {
        if (pagesTask != 0) {
            std::fprintf(stderr, "markscanhost: --board holds the exam paper of a student's first sitting only\n");
            return finish(2);
        }
        if (!OpenExamPaper() || (o.draw && !DrawOnPage(*host.boardArea)))
            return finish(1);
    }
    Markscan_OMRCreateWindow(&host, host.SheetRect());
    Markscan_OMRCreateQuestion();

    // The main program's answer to the sheet's request: the board saves the exam
    // pages into the sheet's list, then the sheet submits; a success ends the program.
    host.onSubmit = [&](LPARAM) {
        if (withBoard) {
            const int saved = SLATEHALL_SaveEstimateDocumentAll(o.member.c_str(), o.estimate, o.task);
            std::printf("save %d\n", saved);
            if (!saved) {
                std::fflush(stdout);
                if (o.submit)
                    QApplication::exit(3);
                return;
            }
        }
        const int submitted = Markscan_OMRSubmit();
        std::printf("submit %d\n", submitted);
        std::fflush(stdout);
        if (submitted)
            QApplication::exit(0);
        else if (o.submit)
            QApplication::exit(3);
    };

    int result = 0;
    host.show();
    if (!FillAnswers(host, o.answers) || !EnterGrades(host, o.grades))
        return finish(2);
    if (o.submit) {
        QTimer::singleShot(0, &host, [&host] {
            auto* button = qobject_cast<QAbstractButton*>(ChildWithId(host, 4103));
            if (!button || !button->isEnabled()) {
                // A pressed button that is off does nothing: nothing would end the wait.
                std::fprintf(stderr, "markscanhost: the submit button is off\n");
                QApplication::exit(3);
                return;
            }
            button->click();
        });
        result = app.exec();
    } else if (o.render.isEmpty()) {
        std::fflush(stdout);
        result = app.exec();
    } else {
        QApplication::processEvents();
        QImage image(host.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        host.render(&image);
        if (!image.save(o.render, "PNG")) {
            std::fprintf(stderr, "markscanhost: cannot write %s\n", qPrintable(o.render));
            result = 1;
        }
    }
    return finish(result);
}
