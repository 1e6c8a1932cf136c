#include "tools/boardhost/BoardHostWindow.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPointingDevice>
#include <QShortcut>
#include <QTimer>

#include <chrono>
#include <thread>

#include <cstdio>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "slatehall/Slatehall.h"
#include "tools/hostscript/HostScript.h"

namespace {

constexpr int kListWidth = 220;
// A drag's moves between its two ends.
constexpr int kDragMoves = 10;
// Queued events (paints among them) run at most this often between input lines: a
// 60 Hz display.
constexpr std::chrono::milliseconds kFrameInterval(16);
// A packet the board keeps refusing (its receive ring stays full while its events run)
// ends the "receive" line with an error after this long; a notice waited for
// ("wait-notice") is given up after this long unless the line names its own wait.
constexpr std::chrono::seconds kReceiveStall(30);
constexpr int kNoticeWaitMs = 120000;
// An open's conversion dialog ("open") is given up after this long.
constexpr int kOpenWaitMs = 120000;

RECT RectOf(const QWidget* widget) { return {0, 0, widget->width(), widget->height()}; }

std::wstring Wide(const std::string& text) { return QString::fromStdString(text).toStdWString(); }

// A mouse event to `target` at a point of its own.
void SendMouse(QWidget* target, QEvent::Type type, QPoint local, QPoint globalOffset, Qt::MouseButtons buttons)
{
    // The device is looked up once: the default argument searches the device list for
    // every event.
    static const QPointingDevice* const mouse = QPointingDevice::primaryPointingDevice();
    QMouseEvent event(type, QPointF(local), QPointF(local + globalOffset), Qt::LeftButton, buttons, Qt::NoModifier,
                      mouse);
    QApplication::sendEvent(target, &event);
}

}  // namespace

BoardHostWindow::BoardHostWindow()
    : MessageWindow(this), m_boardArea(new QWidget(this)), m_listArea(new QWidget(this))
{
    setWindowTitle(QStringLiteral("Board host"));
    resize(1020, 640);
    // F9 shows the geometry board, or hides it while it is on screen (from its window too).
    // The start lines run with the window on screen and let its events through between
    // them, and a later one (a view, a tool) hides the geometry board: F9 pressed before
    // they are done takes effect once they are.
    auto* geometry = new QShortcut(QKeySequence(Qt::Key_F9), this);
    geometry->setContext(Qt::ApplicationShortcut);
    connect(geometry, &QShortcut::activated, this, [this] {
        if (!m_started)
            m_geometryAsked = !m_geometryAsked;
        else if (m_initialised)
            SLATEHALL_ShowGGBBoard(TRUE);
    });
}

void BoardHostWindow::StartLinesDone()
{
    m_started = true;
    if (std::exchange(m_geometryAsked, false) && m_initialised)
        SLATEHALL_ShowGGBBoard(TRUE);
}

BoardHostWindow::~BoardHostWindow()
{
    if (m_initialised)
        SLATEHALL_Finalize();
}

void BoardHostWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_listArea->setGeometry(0, 0, kListWidth, height());
    m_boardArea->setGeometry(kListWidth, 0, width() - kListWidth, height());
    if (m_initialised) {
        RECT board = RectOf(m_boardArea);
        RECT list = RectOf(m_listArea);
        SLATEHALL_ReSizeBoard(HWND(), &board);
        SLATEHALL_ReSizeContentsList(HWND(), &list);
    }
}

LRESULT BoardHostWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UM_BOARD_NOTIFY_MESSAGE) {
        m_notices.emplace_back(static_cast<long long>(wParam), static_cast<long long>(lParam));
        std::printf("notice %lld %lld\n", static_cast<long long>(wParam), static_cast<long long>(lParam));
        std::fflush(stdout);
        return 0;
    }
    return MessageWindow::WindowProc(message, wParam, lParam);
}

bool BoardHostWindow::RunLine(const std::string& line, std::string& error)
{
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command.empty() || command[0] == '#')
        return true;
    // Each line whole at once, wherever the output goes (a log file too): a host ended
    // by a signal leaves its record complete.
    const auto result = [](const char* name, long long value) {
        std::printf("%s -> %lld\n", name, value);
        std::fflush(stdout);
    };
    if (command == "init") {
        RECT board = RectOf(m_boardArea);
        RECT list = RectOf(m_listArea);
        const int ok = SLATEHALL_Initialize(platform::HandleOf(m_boardArea), &board, platform::HandleOf(m_listArea),
                                            &list, HWND(), nullptr);
        m_initialised = ok != 0;
        if (ok)
            SLATEHALL_SetMessageHandle(GetSafeHwnd());
        result("init", ok);
    } else if (command == "finalize") {
        result("finalize", SLATEHALL_Finalize());
        m_initialised = false;
    } else if (command == "view") {
        int view = 0;
        in >> view;
        result("view", SLATEHALL_ChangeView(static_cast<eViewActive>(view)));
    } else if (command == "authority") {
        int mode = 0;
        in >> mode;
        result("authority", SLATEHALL_SetAuthorityMode(static_cast<eAuthorityMode>(mode)));
    } else if (command == "add-user") {
        std::string id;
        std::string name;
        in >> id >> name;
        result("add-user", SLATEHALL_AddUserBoard(Wide(id).c_str(), Wide(name).c_str()));
    } else if (command == "remove-user") {
        std::string id;
        in >> id;
        result("remove-user", SLATEHALL_RemoveUserBoard(Wide(id).c_str()));
    } else if (command == "active-user") {
        std::string id;
        in >> id;
        result("active-user", SLATEHALL_ActiveUserBoard(Wide(id).c_str()));
    } else if (command == "file-server") {
        std::string host;
        int port = 0;
        DWORD topRoom = 0;
        DWORD roomId = 0;
        std::string user;
        std::string name;
        in >> host >> port >> topRoom >> roomId >> user >> name;
        SLATEHALL_SetFileServerInfo(Wide(host).c_str(), port, topRoom, roomId, Wide(user).c_str(), Wide(name).c_str());
    } else if (command == "ggb") {
        int show = 0;
        in >> show;
        SLATEHALL_ShowGGBBoard(show);
    } else if (command == "selector") {
        int show = 0;
        in >> show;
        SLATEHALL_ShowUserBoardSelector(show);
    } else if (command == "command") {
        int tool = 0;
        in >> tool;
        int value = 0;
        const bool withValue = static_cast<bool>(in >> value);
        result("command", SLATEHALL_DocControlCommand(static_cast<eDocTool>(tool), withValue ? &value : nullptr));
    } else if (command == "save-page") {
        std::string path;
        std::getline(in >> std::ws, path);
        result("save-page", SLATEHALL_SavePageEx(Wide(path).c_str()));
    } else if (command == "exam-pages") {
        std::string user;
        int estimate = 0;
        int task = 0;
        if (!(in >> user >> estimate >> task)) {
            error = "exam-pages needs a user, an exam and a task";
            return false;
        }
        result("exam-pages", SLATEHALL_SaveEstimateDocumentAll(Wide(user).c_str(), estimate, task));
    } else if (command == "contents") {
        int count = 0;
        int current = 0;
        const int ok = ContentsList(count, current);
        std::printf("contents %d count %d current %d\n", ok, count, current);
        std::fflush(stdout);
    } else if (command == "receive") {
        std::string path;
        std::getline(in >> std::ws, path);
        const long long taken = Receive(path, error);
        if (taken < 0)
            return false;
        result("receive", taken);
    } else if (command == "open") {
        std::string path;
        std::getline(in >> std::ws, path);
        if (path.empty()) {
            error = "open needs a file";
            return false;
        }
        const int pagesBefore = ContentsCount();
        result("open", Open(path, kOpenWaitMs));
        // What a person looks for: the file's page in the contents list.
        if (ContentsCount() <= pagesBefore) {
            error = "the board shows no page of " + path;
            return false;
        }
    } else if (command == "wait-notice") {
        long long code = 0;
        long long value = 0;
        int timeoutMs = kNoticeWaitMs;
        if (!(in >> code >> value)) {
            error = "wait-notice needs a code and a value";
            return false;
        }
        in >> timeoutMs;
        if (!WaitForNotice(code, value, timeoutMs)) {
            error = "no notice " + std::to_string(code) + " " + std::to_string(value) + " within " +
                    std::to_string(timeoutMs) + " ms";
            return false;
        }
    } else if (command == "click" || command == "drag" || command == "key-down") {
        int x = 0;
        int y = 0;
        in >> x >> y;
        if (command == "key-down") {
            QWidget* target = m_boardArea->childAt(x, y);
            if (!target) {
                error = "nothing at that point";
                return false;
            }
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
        } else {
            int x2 = x;
            int y2 = y;
            if (command == "drag")
                in >> x2 >> y2;
            Drag({x, y}, {x2, y2}, command == "drag" ? kDragMoves : 0);
        }
        // Input lines paint at display rate, as real input does: the window is not
        // painted again for every stroke.
        PaintWhenFrameDue();
        return true;
    } else if (const std::optional<bool> shared = RunSharedHostLine(*this, command, in, error)) {
        if (!*shared)
            return false;
    } else {
        error = "unknown command: " + command;
        return false;
    }
    QApplication::processEvents();
    m_sinceEvents.start();
    return true;
}

void BoardHostWindow::Drag(QPoint from, QPoint to, int moves)
{
    // The widget under the press takes the moves and the release, as the window system's
    // implicit grab gives them to it.
    QWidget* target = m_boardArea->childAt(from);
    if (!target)
        target = m_boardArea;
    const QPoint origin = target->mapFrom(m_boardArea, QPoint(0, 0));
    const QPoint globalOffset = target->mapToGlobal(QPoint(0, 0));
    SendMouse(target, QEvent::MouseButtonPress, from + origin, globalOffset, Qt::LeftButton);
    for (int step = 1; step <= moves; ++step) {
        const QPoint at(from.x() + (to.x() - from.x()) * step / moves, from.y() + (to.y() - from.y()) * step / moves);
        SendMouse(target, QEvent::MouseMove, at + origin, globalOffset, Qt::LeftButton);
    }
    SendMouse(target, QEvent::MouseButtonRelease, (moves ? to : from) + origin, globalOffset, Qt::NoButton);
}

void BoardHostWindow::PaintWhenFrameDue()
{
    if (m_sinceEvents.isValid() && m_sinceEvents.elapsed() < kFrameInterval.count())
        return;
    QApplication::processEvents();
    m_sinceEvents.start();
}

long long BoardHostWindow::Receive(const std::string& path, std::string& error)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : -1;
    std::vector<char> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
    if (size < 0 || !file.seekg(0) || !file.read(bytes.data(), size)) {
        error = "cannot read " + path;
        return -1;
    }
    long long taken = 0;
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 4) {
            error = "packet file cut inside a length: " + path;
            return -1;
        }
        std::uint32_t chars = 0;
        for (int i = 3; i >= 0; --i)
            chars = (chars << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        at += 4;
        if (chars == 0 || chars > (bytes.size() - at) / 2) {
            error = "packet file cut inside packet " + std::to_string(taken + 1) + ": " + path;
            return -1;
        }
        BYTE* text = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data() + at));
        // A board whose receive ring is full refuses the packet (0) until its events have
        // applied what waits; a packet it never takes is an error of the file.
        auto refusedSince = std::chrono::steady_clock::now();
        while (SLATEHALL_ServerPacketReceived(text, static_cast<int>(chars)) == 0) {
            if (std::chrono::steady_clock::now() - refusedSince > kReceiveStall) {
                error = "packet " + std::to_string(taken + 1) + " refused for " +
                        std::to_string(kReceiveStall.count()) + " s: " + path;
                return -1;
            }
            QApplication::processEvents();
            std::this_thread::yield();
        }
        at += 2 * static_cast<std::size_t>(chars);
        ++taken;
        PaintWhenFrameDue();
    }
    return taken;
}

int BoardHostWindow::ContentsList(int& count, int& current) const
{
    const UINT length = SLATEHALL_GetContentsLength();
    std::wstring text(length + 1, L'\0');
    return SLATEHALL_GetContentsList(text.data(), static_cast<int>(length) + 1, count, current);
}

int BoardHostWindow::ContentsCount() const
{
    int count = 0;
    int current = 0;
    return ContentsList(count, current) ? count : 0;
}

int BoardHostWindow::Open(const std::string& path, int timeoutMs)
{
    platform::ScopedModalAnswerer answer([timeoutMs](platform::ModalRequest& request) {
        if (request.kind == platform::ModalRequest::Kind::MessageBox) {
            std::printf("box %s\n", platform::ToUtf8(request.text).c_str());
            std::fflush(stdout);
            switch (request.style & MB_TYPEMASK) {
            case MB_YESNO:
            case MB_YESNOCANCEL: return IDYES;
            case MB_ABORTRETRYIGNORE: return IDABORT;
            case MB_RETRYCANCEL: return IDRETRY;
            case MB_CANCELTRYCONTINUE: return IDCANCEL;
            default: return IDOK;
            }
        }
        QDialog* dialog = request.dialog;
        if (!dialog)
            return platform::CancelAnswer(request);  // a file prompt: the file is named already
        // The dialog ends itself when its work is done; its own result counts then.
        QElapsedTimer waited;
        waited.start();
        QTimer tick;
        tick.start(50);
        while (dialog->isVisible() && waited.elapsed() <= timeoutMs)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (dialog->isVisible())
            std::fprintf(stderr, "boardhost: the open's dialog still ran after %d ms: given up\n", timeoutMs);
        return platform::CancelAnswer(request);
    });
    std::wstring file = Wide(path);
    return SLATEHALL_DocControlCommand(DOCTOOL_OPEN_FILE, file.data());
}

bool BoardHostWindow::WaitForNotice(long long code, long long value, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    const auto seen = [&] {
        for (std::size_t i = m_noticesSeen; i < m_notices.size(); ++i) {
            if (m_notices[i] == std::make_pair(code, value)) {
                m_noticesSeen = i + 1;
                return true;
            }
        }
        return false;
    };
    // The loop sleeps until an event comes; the timer wakes it to look at the clock.
    QTimer tick;
    tick.start(50);
    while (!seen()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
