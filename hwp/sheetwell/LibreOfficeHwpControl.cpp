#include "hwp/sheetwell/LibreOfficeHwpControl.h"

#include <poll.h>
#include <sys/socket.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QUrl>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "hwp/install/HwpInstall.h"
#include "kits/docrender/BoundedRun.h"
#include "kits/docrender/DocRender.h"
#include "kits/docrender/OfficeBox.h"
#include "kits/docrender/OfficeProfile.h"
#include "platform/FileOps.h"
#include "platform/ModuleLog.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"

namespace {

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kHelper = "sheetwell-office.py";

namespace fs = std::filesystem;

// LibreOffice's first start with a new profile takes several seconds; opening and
// saving a large document may take long too.
constexpr int kStartMs = 90000;
constexpr int kDocumentMs = 120000;
constexpr int kWindowMs = 10000;

// The control's toolbars and LibreOffice's nearest ones; the rest have no match.
const std::map<std::wstring, QString>& ToolBarResources()
{
    static const std::map<std::wstring, QString> resources{
        {L"TOOLBAR_MENU", "private:resource/menubar/menubar"},
        {L"TOOLBAR_STANDARD", "private:resource/toolbar/standardbar"},
        {L"TOOLBAR_FORMAT", "private:resource/toolbar/textobjectbar"},
        {L"TOOLBAR_IMAGE", "private:resource/toolbar/graphicobjectbar"},
        {L"TOOLBAR_DRAW", "private:resource/toolbar/drawbar"},
        {L"TOOLBAR_TABLE", "private:resource/toolbar/tableobjectbar"},
        {L"TOOLBAR_NUMBERBULLET", "private:resource/toolbar/numobjectbar"},
    };
    return resources;
}

QString OfficeProgram() { return QString::fromStdWString(hwp::LibreOfficeProgram()); }

bool HasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}


bool Sendable(const std::wstring& text)
{
    return !text.empty() && text.find_first_of(L"\t\r\n") == std::wstring::npos;
}

}  // namespace

bool LibreOfficeShowsDocuments()
{
    // LibreOffice runs in its box, which holds no display's socket: its windows could
    // never reach one.
    return !HasDisplay();
}

LibreOfficeHwpControl::LibreOfficeHwpControl() = default;

LibreOfficeHwpControl::~LibreOfficeHwpControl()
{
    StopOffice();
    delete m_window;
}

bool LibreOfficeHwpControl::Create(QWidget* host, const QString& windowName)
{
    m_soffice = OfficeProgram();
    m_helper = QString::fromStdString(platform::MovableProgramFolder()) + "/" + kHelper;
    if (m_soffice.isEmpty() || !QFileInfo(kPython).isExecutable() || !QFileInfo::exists(m_helper))
        return false;
    m_window = new QLabel(host);
    m_window->setObjectName(windowName);
    m_window->setFrameShape(QFrame::Box);
    m_window->setAlignment(Qt::AlignCenter);
    m_window->setVisible(true);
    return true;
}

QWidget* LibreOfficeHwpControl::Window() { return m_window; }

void LibreOfficeHwpControl::RegisterFilePathCheck(const wchar_t*, FILEPATHCHECKPROC proc) { m_check = proc; }

void LibreOfficeHwpControl::ShowToolBar(int show)
{
    if (show)
        m_toolbars.insert(ToolBarResources().at(L"TOOLBAR_STANDARD"));
    else
        m_toolbars.erase(ToolBarResources().at(L"TOOLBAR_STANDARD"));
}

bool LibreOfficeHwpControl::Allowed(const std::wstring& path, int access) const
{
    return !m_check || m_check(path.c_str(), access, 0, 0) != 0;
}

bool LibreOfficeHwpControl::StartOffice()
{
    if (m_office.group > 0)
        return true;
    StopOffice();
    // The office's folder (its profile and the copies of the documents it works on) is
    // held while the office runs: a process that is killed leaves it unheld, and the next
    // start of an office of this account, or of the board, clears it.
    static std::once_flag cleared;
    std::call_once(cleared, [] { platform::ClearUnheldFolders(docrender::OfficeControlFolders()); });
    m_folder = std::make_unique<platform::HeldFolder>(docrender::OfficeControlFolders());
    if (m_folder->Path().empty()) {
        m_folder.reset();
        return false;
    }
    const fs::path profile = m_folder->Path() / "profile";
    std::error_code ec;
    const fs::path documents = m_folder->Path() / "documents";
    fs::create_directories(documents, ec);
    // The documents' links and macros are turned off before LibreOffice reads one.
    if (ec || !docrender::WriteOfficeSafeSettings(profile)) {
        StopOffice();
        return false;
    }
    static int runs = 0;
    const std::string pipe = "sheetwell-" + std::to_string(getpid()) + "-" + std::to_string(++runs);
    // The helper and its LibreOffice run in LibreOffice's box: they read the run's folder
    // and the system's, reach no network and no display, and go with the box.
    const docrender::OfficeStart start = docrender::StartInOfficeBox(
        {kPython, m_helper.toStdString(), m_soffice.toStdString(),
         QUrl::fromLocalFile(QString::fromStdString(profile.string())).toString(QUrl::FullyEncoded).toStdString(),
         pipe, "1"},
        m_folder->Path(), {m_helper.toStdString()});
    if (start.command.empty()) {
        if (!start.refusal.empty())
            platform::LogWriteln(TRUE, L"Sheetwell's office: %hs", start.refusal.c_str());
        StopOffice();
        return false;
    }
    // The office ends with this process, however it ends: a keeper leads its group and
    // ends it when this process does.
    m_office = docrender::StartKeptProgram(start.command);
    if (m_office.group < 0) {
        StopOffice();
        return false;
    }
    if (!ReadLine(kStartMs).startsWith("ready ")) {
        StopOffice();
        return false;
    }
    return true;
}

void LibreOfficeHwpControl::StopOffice()
{
    // The helper ends LibreOffice itself, and its box ends with it; a helper that does
    // not end in time, or died, is killed here with its whole group (the box and all in
    // it).
    if (m_office.group > 0) {
        const std::string quit = "quit\n";
        [[maybe_unused]] const auto written = ::send(m_office.input, quit.data(), quit.size(), MSG_NOSIGNAL);
        docrender::EndKeptProgram(m_office, std::chrono::seconds(15));
    }
    m_office = {};
    m_read.clear();
    m_folder.reset();
    m_open = false;
    m_copy.clear();
}

QByteArray LibreOfficeHwpControl::ReadLine(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const qsizetype end = m_read.indexOf('\n');
        if (end >= 0) {
            const QByteArray line = m_read.left(end).trimmed();
            m_read.remove(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || m_office.output < 0)
            return {};
        pollfd ready{m_office.output, POLLIN, 0};
        const int r = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return {};
        char chunk[4096];
        const ssize_t got = ::read(m_office.output, chunk, sizeof chunk);
        if (got <= 0)
            return {};  // the helper is gone
        m_read.append(chunk, got);
    }
}

bool LibreOfficeHwpControl::Command(const QString& line, int timeoutMs)
{
    if (m_office.group < 0)
        return false;
    const QByteArray text = (line + "\n").toUtf8();
    for (qsizetype done = 0; done < text.size();) {
        const ssize_t n =
            ::send(m_office.input, text.data() + done, static_cast<std::size_t>(text.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            StopOffice();
            return false;
        }
        done += n;
    }
    const QByteArray answer = ReadLine(timeoutMs);
    if (answer.isEmpty()) {
        // LibreOffice stopped answering: it is given up, with its document.
        StopOffice();
        return false;
    }
    return answer == "1";
}

bool LibreOfficeHwpControl::Open(const std::wstring& path, const std::wstring&, const std::wstring&)
{
    std::error_code ec;
    if (!Sendable(path) || !std::filesystem::is_regular_file(platform::ToUtf8(path), ec) || !Allowed(path, 0) ||
        !StartOffice())
        return false;
    // LibreOffice works on a copy in its own folder, the only one its box may write; a
    // save puts the copy back in the document's place. Only a regular file is copied: a
    // FIFO put at the document's name since it was looked at is refused at once.
    const fs::path original = platform::ToUtf8(path);
    const fs::path copy = m_folder->Path() / "documents" / ("document" + original.extension().string());
    if (!platform::CopyFilePrivate(original.string(), copy.string(), true))
        return false;
    m_open = Command("open\t" + QString::fromStdString(copy.string()), kDocumentMs);
    if (!m_open)
        return false;
    m_copy = copy;
    m_path = path;
    for (const QString& toolbar : m_toolbars)
        Command("toolbar\t" + toolbar, kWindowMs);
    if (m_window)
        m_window->setText(QFileInfo(QString::fromStdWString(path)).fileName());
    return true;
}

bool LibreOfficeHwpControl::Save(int)
{
    if (!m_open || !Allowed(m_path, 1) || !Command("save", kDocumentMs))
        return false;
    // The saved copy replaces the document whole: written beside it, then moved there.
    const fs::path original = platform::ToUtf8(m_path);
    fs::path next = original;
    next += ".saving";
    std::error_code ec;
    const fs::perms mode = fs::status(original, ec).permissions();
    // The box writes the copy's folder: whatever it left at the copy's name, only a
    // regular file is copied back (a FIFO there is a failed save, not a wait).
    if (!ec && !platform::CopyFilePrivate(m_copy.string(), next.string(), true))
        ec = std::make_error_code(std::errc::io_error);
    // The document keeps who may read it.
    if (!ec)
        fs::permissions(next, mode & fs::perms::all, ec);
    if (!ec)
        fs::rename(next, original, ec);
    if (ec) {
        fs::remove(next, ec);
        return false;
    }
    return true;
}

void LibreOfficeHwpControl::Clear(int)
{
    if (m_open)
        Command("close", kDocumentMs);
    m_open = false;
    m_path.clear();
    if (m_window)
        m_window->clear();
}

void LibreOfficeHwpControl::SetToolBar(int, const std::wstring& name)
{
    const auto it = ToolBarResources().find(name);
    if (it == ToolBarResources().end())
        return;
    m_toolbars.insert(it->second);
    if (m_open)
        Command("toolbar\t" + it->second, kWindowMs);
}

void LibreOfficeHwpControl::HostVisible(bool visible)
{
    if (m_open)
        Command(visible ? "show\t1" : "show\t0", kWindowMs);
}

void LibreOfficeHwpControl::HostMoved(const QRect& screen)
{
    if (m_open)
        Command(QStringLiteral("move\t%1\t%2\t%3\t%4").arg(screen.x()).arg(screen.y()).arg(screen.width()).arg(
                    screen.height()),
                kWindowMs);
}
