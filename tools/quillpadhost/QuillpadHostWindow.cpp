#include "tools/quillpadhost/QuillpadHostWindow.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QTextEdit>
#include <QTreeWidget>

#include <QAbstractButton>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>

#include <QFile>

#include "platform/ui/ModalService.h"
#include "quillpad/rtf/RtfCodec.h"
#include "tools/hostscript/HostScript.h"
#include "quillpad/Quillpad.h"
#include "quillpad/paper/PaperLines.h"

namespace {

constexpr int kListWidth = 220;
constexpr int kBarHeight = 36;

// The board's dialogs' controls, by control id: the new-essay dialog's title and paper
// buttons, the essay list's list and open button.
constexpr int kTitleEditId = 10000;
constexpr int kFirstPaperId = 10001;
constexpr int kEssayListId = 1128;
constexpr int kEssayOpenId = 4110;
constexpr auto kDialogLimit = std::chrono::seconds(120);
// Why the HWP document commands (new and open) are greyed and refused: the main program
// greys its HWP entries the same way while the board does not run in HWP mode.
constexpr const char* kNoHwpEditing = "HWP editing is not available: the board writes on manuscript paper";

bool IsHwpCommand(int command) { return command == WRITING_TOOL_NEW_LOCAL || command == WRITING_TOOL_OPEN_LOCAL; }

RECT RectOf(const QWidget* widget) { return {0, 0, widget->width(), widget->height()}; }


// Presses the dialog's default button.
bool PressDefault(QDialog* dialog)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->isDefault()) {
            button->click();
            return true;
        }
    return false;
}

// The open essay's text field: the last visible one on the board. Null, with why in
// `error`, when no essay is open.
QTextEdit* OpenEssayEdit(QWidget* boardArea, std::string& error)
{
    QTextEdit* edit = nullptr;
    for (QTextEdit* candidate : boardArea->findChildren<QTextEdit*>())
        if (candidate->isVisible())
            edit = candidate;
    if (!edit)
        error = "no essay is open";
    return edit;
}

}  // namespace

QuillpadHostWindow::QuillpadHostWindow(QuillpadHostOptions options)
    : MessageWindow(this),
      m_options(std::move(options)),
      m_bar(new QWidget(this)),
      m_boardArea(new QWidget(this)),
      m_listArea(new QWidget(this))
{
    setWindowTitle(QStringLiteral("Writing board host"));
    auto* layout = new QHBoxLayout(m_bar);
    layout->setContentsMargins(4, 4, 4, 4);
    const char16_t* names[] = {u"새 논술", u"서버에서 열기", u"저장", u"새 한글 문서", u"한글 문서 열기", u"제출",
                               u"모두 제출"};
    for (int command = 1; command <= 7; ++command) {
        auto* button = new QPushButton(QString::fromUtf16(names[command - 1]), m_bar);
        connect(button, &QPushButton::clicked, this, [this, command] { Command(command); });
        layout->addWidget(button);
        m_buttons[static_cast<std::size_t>(command)] = button;
    }
    layout->addStretch();
    UpdateCommandButtons();
    FitToScreen();
}

void QuillpadHostWindow::FitToScreen()
{
    // 1180 x 820, within the screen it opens on with its frame (a 1024 x 768 screen holds
    // all of it); the frame is known once the window is shown, when this runs again.
    QSize size(1180, 820);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        const QSize frame = frameGeometry().size() - geometry().size();
        size = size.boundedTo(available.size() - frame);
        move(available.topLeft());
    }
    resize(size);
}

bool QuillpadHostWindow::HwpEditing() const { return m_initialised && QUILLPAD_IsRunHWPCtrl() != 0; }

void QuillpadHostWindow::UpdateCommandButtons()
{
    for (const int command : {WRITING_TOOL_NEW_LOCAL, WRITING_TOOL_OPEN_LOCAL}) {
        QPushButton* button = m_buttons[static_cast<std::size_t>(command)];
        button->setEnabled(HwpEditing());
        button->setToolTip(HwpEditing() ? QString() : QString::fromLatin1(kNoHwpEditing));
    }
}

void QuillpadHostWindow::AnswerDialogsFromScript()
{
    m_answerer.emplace([this](platform::ModalRequest& request) { return Answer(request); });
}

// The script's answer to one of the board's dialogs and boxes: boxes are printed and
// confirmed; the new-essay dialog, the essay list and the open-file prompt take the
// pending answer; any other dialog (transfers, submissions) is left to end by itself.
int QuillpadHostWindow::Answer(platform::ModalRequest& request)
{
    if (request.kind == platform::ModalRequest::Kind::OpenFile && !m_pending.empty() &&
        m_pending.front().kind == PendingAnswer::Kind::OpenFile) {
        request.fileName = m_pending.front().title.toStdWString();
        m_pending.pop_front();
        return IDOK;
    }
    if (request.kind != platform::ModalRequest::Kind::Dialog || !request.dialog) {
        std::printf("box: %s\n", QString::fromStdWString(request.text).toStdString().c_str());
        std::fflush(stdout);
        // A question takes the script's next answer ("answer yes|no"), else its cancel answer.
        if (request.kind == platform::ModalRequest::Kind::MessageBox && !m_boxAnswers.empty() &&
            ((request.style & MB_TYPEMASK) == MB_YESNO || (request.style & MB_TYPEMASK) == MB_YESNOCANCEL)) {
            const int answer = m_boxAnswers.front();
            m_boxAnswers.pop_front();
            return answer;
        }
        return platform::CancelAnswer(request);
    }
    QDialog* dialog = request.dialog;
    bool ended = false;
    connect(dialog, &QDialog::finished, dialog, [&ended] { ended = true; });
    const auto waitFor = [&](const std::function<bool()>& condition, std::chrono::milliseconds limit) {
        QElapsedTimer clock;
        clock.start();
        while (!ended && !condition() && clock.elapsed() < limit.count()) {
            QEventLoop step;
            QTimer::singleShot(20, &step, &QEventLoop::quit);
            step.exec();
        }
    };
    // A box a person waits in says where its Cancel is, once it shows: "dialog TITLE
    // cancel X Y WIDTH HEIGHT" (screen pixels), for a test that clicks it as a person does.
    if (auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("popupCancel"))) {
        waitFor([&] { return cancel->isVisible() && dialog->isVisible(); }, std::chrono::seconds(10));
        const QPoint at = cancel->mapToGlobal(QPoint(0, 0));
        std::printf("dialog %s cancel %d %d %d %d\n", dialog->windowTitle().toStdString().c_str(), at.x(), at.y(),
                    cancel->width(), cancel->height());
        std::fflush(stdout);
    }
    waitFor([] { return false; }, std::chrono::milliseconds(300));
    if (!m_nextShot.empty()) {
        SaveWindowShot(*dialog, m_nextShot);
        m_nextShot.clear();
    }
    auto* title = qobject_cast<QLineEdit*>(platform::GetDlgItem(dialog, kTitleEditId));
    auto* list = qobject_cast<QTreeWidget*>(platform::GetDlgItem(dialog, kEssayListId));
    if (!m_pending.empty() && title && m_pending.front().kind == PendingAnswer::Kind::NewEssay) {
        const PendingAnswer answer = m_pending.front();
        m_pending.pop_front();
        title->setText(answer.title);
        if (auto* paper = qobject_cast<QRadioButton*>(platform::GetDlgItem(dialog, kFirstPaperId + answer.paperType)))
            paper->setChecked(true);
        PressDefault(dialog);
    } else if (!m_pending.empty() && list && m_pending.front().kind == PendingAnswer::Kind::OpenServer) {
        const PendingAnswer answer = m_pending.front();
        m_pending.pop_front();
        const int needed = answer.rows.empty() ? 1 : *std::max_element(answer.rows.begin(), answer.rows.end()) + 1;
        waitFor([&] { return list->topLevelItemCount() >= needed; }, std::chrono::seconds(20));
        for (int row : answer.rows)
            if (QTreeWidgetItem* item = list->topLevelItem(row))
                item->setSelected(true);
        if (auto* open = qobject_cast<QAbstractButton*>(platform::GetDlgItem(dialog, kEssayOpenId)))
            open->click();
    }
    waitFor([] { return false; }, kDialogLimit);
    return IDCANCEL;
}

QuillpadHostWindow::~QuillpadHostWindow()
{
    if (m_initialised)
        QUILLPAD_Finalize();
}

void QuillpadHostWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_bar->setGeometry(0, 0, width(), kBarHeight);
    m_listArea->setGeometry(0, kBarHeight, kListWidth, height() - kBarHeight);
    m_boardArea->setGeometry(kListWidth, kBarHeight, width() - kListWidth, height() - kBarHeight);
    if (m_initialised) {
        RECT board = RectOf(m_boardArea);
        RECT list = RectOf(m_listArea);
        QUILLPAD_ReSizeBoard(HWND(), &board);
        QUILLPAD_ReSizeContentsList(platform::HandleOf(m_listArea), &list);
        QUILLPAD_MoveControls();
    }
}

LRESULT QuillpadHostWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UM_WRITING_EVENT) {
        m_notices.push_back(static_cast<long long>(wParam));
        std::printf("notice %lld\n", static_cast<long long>(wParam));
        std::fflush(stdout);
        return 0;
    }
    return MessageWindow::WindowProc(message, wParam, lParam);
}

bool QuillpadHostWindow::Initialise()
{
    if (m_initialised)
        return true;
    QUILLPAD_SetWtringBoardType(m_options.boardType);
    RECT board = RectOf(m_boardArea);
    if (!QUILLPAD_Initialize(platform::HandleOf(m_boardArea), &board, HWND(), nullptr, HWND(), nullptr))
        return false;
    m_initialised = true;
    QUILLPAD_SetFileServerInfo(m_options.serverAddress.c_str(), m_options.serverPort, 1, 9999,
                               m_options.userId.c_str(), m_options.userName.c_str());
    if (!m_options.storagePath.empty())
        QUILLPAD_SetFileStoragePath(m_options.storagePath.c_str());
    QUILLPAD_SetOwnerID(m_options.ownerId.c_str());
    QUILLPAD_SetMessageHandle(GetSafeHwnd());
    for (int kind = 0; kind <= 9; ++kind)
        QUILLPAD_AddHWPToolBar(kind);
    RECT list = RectOf(m_listArea);
    QUILLPAD_ReSizeContentsList(platform::HandleOf(m_listArea), &list);
    QUILLPAD_ShowControls();
    // The board has chosen its mode now (without an HWP program it writes on paper).
    UpdateCommandButtons();
    return true;
}

bool QuillpadHostWindow::CommandAnswered(int command, const PendingAnswer& answer, const char* missing,
                                         std::string& error)
{
    m_pending.push_back(answer);
    Command(command);
    if (m_pending.empty())
        return true;
    m_pending.clear();
    error = missing;
    return false;
}

void QuillpadHostWindow::StartWatch()
{
    if (!m_watch) {
        m_watch = new QTimer(this);
        m_watch->setTimerType(Qt::PreciseTimer);
        m_watch->setInterval(20);
        connect(m_watch, &QTimer::timeout, this, [this] {
            const qint64 now = m_watchClock.elapsed();
            m_longestStall = std::max(m_longestStall, now - m_lastTick);
            m_lastTick = now;
        });
    }
    m_watchClock.start();
    m_lastTick = 0;
    m_longestStall = 0;
    m_watch->start();
}

void QuillpadHostWindow::Command(int command)
{
    // Without HWP editing there is no HWP document to make or open (the paper refuses an
    // HWP file): the command is refused with 0, the board's answer for a command it did
    // not run, and says why.
    if (IsHwpCommand(command) && !HwpEditing()) {
        std::printf("command %d -> 0 (%s)\n", command, kNoHwpEditing);
        std::fflush(stdout);
        return;
    }
    const int result = QUILLPAD_DocControlCommand(static_cast<eWritingTool>(command), nullptr);
    std::printf("command %d -> %d\n", command, result);
    std::fflush(stdout);
}

bool QuillpadHostWindow::TypeText(const QString& text, std::string& error)
{
    QTextEdit* edit = OpenEssayEdit(m_boardArea, error);
    if (!edit)
        return false;
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    for (const QChar c : text) {
        const bool lineBreak = c == QLatin1Char('\n');
        const int key = lineBreak ? Qt::Key_Return : 0;
        const QString typed = lineBreak ? QStringLiteral("\r") : QString(c);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, typed);
        QApplication::sendEvent(edit, &release);
    }
    return true;
}

bool QuillpadHostWindow::OpenRow(int row, std::string& error)
{
    auto* tree = m_listArea->findChild<QTreeWidget*>();
    if (!tree) {
        error = "no contents list";
        return false;
    }
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QVariant data = (*it)->data(0, Qt::UserRole);
        if (!data.isValid() || data.toInt() != row)
            continue;
        tree->scrollToItem(*it);
        const QPoint at = tree->visualItemRect(*it).center();
        // A double click as the mouse gives it: press, release, double click, release.
        const QEvent::Type steps[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                      QEvent::MouseButtonRelease};
        for (const QEvent::Type type : steps) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, QPointF(at), QPointF(tree->viewport()->mapToGlobal(at)), Qt::LeftButton, held,
                              Qt::NoModifier);
            QApplication::sendEvent(tree->viewport(), &event);
        }
        return true;
    }
    error = "no such row";
    return false;
}

bool QuillpadHostWindow::RunLine(const std::string& line, std::string& error)
{
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command.empty() || command[0] == '#')
        return true;
    if (command == "init") {
        const bool ok = Initialise();
        std::printf("init -> %d\n", ok ? 1 : 0);
        if (!ok) {
            error = "the board did not start";
            return false;
        }
    } else if (command == "finalize") {
        std::printf("finalize -> %d\n", QUILLPAD_Finalize());
        m_initialised = false;
        UpdateCommandButtons();
    } else if (command == "buttons") {
        // buttons: each command button's place on the screen, whether it is enabled and its
        // tooltip, "button N X Y WIDTH HEIGHT ENABLED TOOLTIP", for a test that clicks them
        // as a person does.
        for (int number = 1; number < static_cast<int>(m_buttons.size()); ++number) {
            const QPushButton* button = m_buttons[static_cast<std::size_t>(number)];
            const QPoint at = button->mapToGlobal(QPoint(0, 0));
            std::printf("button %d %d %d %d %d %d %s\n", number, at.x(), at.y(), button->width(), button->height(),
                        button->isEnabled() ? 1 : 0, button->toolTip().toStdString().c_str());
        }
    } else if (command == "command") {
        int number = 0;
        in >> number;
        Command(number);
    } else if (command == "new") {
        // new TITLE TYPE: command 1 with its dialog filled in.
        PendingAnswer answer;
        std::string title;
        in >> title >> answer.paperType;
        answer.title = QString::fromStdString(title);
        if (!CommandAnswered(1, answer, "the new-essay dialog did not come", error))
            return false;
    } else if (command == "open-server") {
        // open-server ROW...: command 2, opening these rows of the essay list.
        PendingAnswer answer;
        answer.kind = PendingAnswer::Kind::OpenServer;
        for (int row = 0; in >> row;)
            answer.rows.push_back(row);
        if (!CommandAnswered(2, answer, "the essay list did not come", error))
            return false;
    } else if (command == "open-local") {
        // open-local FILE: the board's own command 5, choosing FILE in its file prompt, in
        // either mode: on the paper it opens an RTF essay from the disk, which the window
        // offers no button for (its "한글 문서 열기" and "command 5" want HWP editing).
        PendingAnswer answer;
        answer.kind = PendingAnswer::Kind::OpenFile;
        std::string path;
        std::getline(in >> std::ws, path);
        answer.title = QString::fromStdString(path);
        m_pending.push_back(answer);
        const int result = QUILLPAD_DocControlCommand(WRITING_TOOL_OPEN_LOCAL, nullptr);
        std::printf("open-local -> %d\n", result);
        if (!m_pending.empty()) {
            m_pending.clear();
            error = "the file prompt did not come";
            return false;
        }
    } else if (command == "answer") {
        // answer yes|no|cancel: the answer to the next question box.
        std::string word;
        in >> word;
        if (word != "yes" && word != "no" && word != "cancel") {
            error = "answer takes yes, no or cancel";
            return false;
        }
        m_boxAnswers.push_back(word == "yes" ? IDYES : word == "no" ? IDNO : IDCANCEL);
    } else if (command == "list") {
        // list: prints each row of the contents list as "row N NAME".
        auto* tree = m_listArea->findChild<QTreeWidget*>();
        for (QTreeWidgetItemIterator it(tree); tree && *it; ++it) {
            const QVariant data = (*it)->data(0, Qt::UserRole);
            if (data.isValid())
                std::printf("row %d %s\n", data.toInt(), (*it)->text(0).toStdString().c_str());
        }
    } else if (command == "window") {
        // window: prints the window's place and size on the screen and the screen's size.
        const QRect frame = frameGeometry();
        const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
        std::printf("window %d %d %d %d client %d %d screen %d %d\n", frame.x(), frame.y(), frame.width(),
                    frame.height(), width(), height(), screen.width(), screen.height());
    } else if (command == "clear") {
        // clear: the open essay's text is selected and deleted, as with Ctrl+A and Delete.
        QTextEdit* edit = OpenEssayEdit(m_boardArea, error);
        if (!edit)
            return false;
        edit->setFocus();
        edit->selectAll();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(edit, &release);
    } else if (command == "shown-text") {
        // shown-text: prints the open essay's text as the paper shows it.
        QTextEdit* edit = OpenEssayEdit(m_boardArea, error);
        if (!edit)
            return false;
        std::printf("shown-text %s\n",
                    edit->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\\n")).toStdString().c_str());
    } else if (command == "wait-file") {
        // wait-file PATH: the window runs its events until PATH exists (another
        // program's step), at most two minutes.
        std::string path;
        std::getline(in >> std::ws, path);
        QElapsedTimer clock;
        clock.start();
        while (!QFile::exists(QString::fromStdString(path))) {
            if (clock.elapsed() > 120000) {
                error = "no file came: " + path;
                return false;
            }
            QEventLoop step;
            QTimer::singleShot(20, &step, &QEventLoop::quit);
            step.exec();
        }
    } else if (command == "wait-look") {
        // wait-look: the window runs its events until the board's start has ended its look
        // over the hand-in folder, which runs beside the start in a hidden window of its
        // own, named "handInLookOver" (at most two minutes).
        const auto looking = [] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
                return window->objectName() == QLatin1String("handInLookOver");
            });
        };
        QElapsedTimer clock;
        clock.start();
        while (looking()) {
            if (clock.elapsed() > 120000) {
                error = "the start's look over the hand-in folder did not end";
                return false;
            }
            QEventLoop step;
            QTimer::singleShot(20, &step, &QEventLoop::quit);
            step.exec();
        }
        std::printf("look ended\n");
    } else if (command == "watch") {
        // watch: from now on, the longest time the window's event loop stood still.
        StartWatch();
    } else if (command == "pump") {
        // pump MS: the window runs its events for MS milliseconds.
        int milliseconds = 0;
        in >> milliseconds;
        QEventLoop loop;
        QTimer::singleShot(std::max(0, milliseconds), &loop, &QEventLoop::quit);
        loop.exec();
    } else if (command == "longest-stall") {
        // longest-stall: prints the longest stand-still since "watch", in milliseconds.
        if (!m_watch) {
            error = "no watch runs";
            return false;
        }
        std::printf("longest-stall %lld\n", std::max(m_longestStall, m_watchClock.elapsed() - m_lastTick));
    } else if (command == "laid-out") {
        // laid-out: prints how many paragraphs the paper has laid out since the start.
        std::printf("laid-out %d\n", ParagraphsLaidOut());
    } else if (command == "dialog-shot") {
        // dialog-shot FILE: the next dialog of the board is saved as a picture.
        std::getline(in >> std::ws, m_nextShot);
    } else if (command == "type") {
        std::string text;
        std::getline(in >> std::ws, text);
        if (!TypeText(QString::fromStdString(text).replace(QStringLiteral("\\n"), QStringLiteral("\n")), error))
            return false;
    } else if (command == "open-row") {
        int row = 0;
        in >> row;
        if (!OpenRow(row, error))
            return false;
    } else if (command == "essay-text") {
        // essay-text FILE: prints the text of an essay file, as the board reads it.
        std::string path;
        std::getline(in >> std::ws, path);
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly)) {
            error = "cannot read " + path;
            return false;
        }
        const QByteArray bytes = file.readAll();
        const auto text = rtf::ReadRtf(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        if (!text) {
            error = "not a readable essay: " + path;
            return false;
        }
        const QString shown = QString::fromStdWString(*text).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        std::printf("essay-text %s\n", shown.toStdString().c_str());
    } else if (const std::optional<bool> shared = RunSharedHostLine(*this, command, in, error)) {
        if (!*shared)
            return false;
    } else {
        error = "unknown command: " + command;
        return false;
    }
    std::fflush(stdout);
    QApplication::processEvents();
    return true;
}
