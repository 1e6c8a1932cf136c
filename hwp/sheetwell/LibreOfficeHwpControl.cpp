#include "hwp/sheetwell/LibreOfficeHwpControl.h"

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QUrl>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "hwp/install/HwpInstall.h"
#include "kits/docrender/OfficeProfile.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"

namespace {

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kHelper = "sheetwell-office.py";
constexpr const char* kProfilePrefix = "sheetwell-";
// The log's name for the office profiles' user.
constexpr const wchar_t* kProfileWho = L"Sheetwell's office";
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

// LibreOffice shows windows only with a display and a user-interface plug-in beside its
// program; the "nogui" packages have none.
bool OfficeHasWindows(const QString& soffice)
{
    if (!HasDisplay())
        return false;
    const QDir folder = QFileInfo(QFileInfo(soffice).canonicalFilePath()).dir();
    for (const QString& plugin : folder.entryList({"libvclplug_*.so"}, QDir::Files))
        if (!plugin.contains("svp"))
            return true;
    return false;
}

bool Sendable(const std::wstring& text)
{
    return !text.empty() && text.find_first_of(L"\t\r\n") == std::wstring::npos;
}

}  // namespace

bool LibreOfficeShowsDocuments()
{
    return !HasDisplay() || OfficeHasWindows(OfficeProgram());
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
    m_helper = QString::fromStdString(platform::ProgramFolder()) + "/" + kHelper;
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
    if (m_office && m_office->state() == QProcess::Running)
        return true;
    StopOffice();
    // The profile folder is held while the office runs: a process that is killed leaves
    // it unheld, and the next start of an office of this account clears it.
    const std::string temp = platform::SpecialFolder(platform::Folder::Temp);
    static std::once_flag cleared;
    std::call_once(cleared, [&] { platform::ClearUnheldFolders(temp, kProfilePrefix, kProfileWho); });
    m_profile = std::make_unique<platform::HeldFolder>(temp, kProfilePrefix, platform::FolderHold::Exclusive,
                                                       kProfileWho);
    if (m_profile->Path().empty()) {
        m_profile.reset();
        return false;
    }
    const std::string profile = m_profile->Path().string();
    // The documents' links and macros are turned off before LibreOffice reads one.
    if (!docrender::WriteOfficeSafeSettings(profile)) {
        StopOffice();
        return false;
    }
    static int runs = 0;
    const QString pipe = QStringLiteral("sheetwell-%1-%2").arg(getpid()).arg(++runs);
    m_office = std::make_unique<QProcess>();
    m_office->setProcessChannelMode(QProcess::SeparateChannels);
    m_office->setStandardErrorFile(QProcess::nullDevice());
    m_office->start(kPython, {m_helper, m_soffice,
                              QUrl::fromLocalFile(QString::fromStdString(profile)).toString(QUrl::FullyEncoded), pipe,
                              OfficeHasWindows(m_soffice) ? "0" : "1"});
    if (!m_office->waitForStarted(kWindowMs)) {
        StopOffice();
        return false;
    }
    QByteArray line;
    while (!m_office->canReadLine() && m_office->waitForReadyRead(kStartMs)) {
    }
    line = m_office->readLine().trimmed();
    if (!line.startsWith("ready ")) {
        StopOffice();
        return false;
    }
    m_officeGroup = line.mid(6).toLongLong();
    return true;
}

void LibreOfficeHwpControl::StopOffice()
{
    // The helper ends LibreOffice's process group itself; when the helper has to be
    // killed, or died, LibreOffice is left without it and its group is killed here.
    bool helperEnded = false;
    if (m_office) {
        if (m_office->state() == QProcess::Running) {
            m_office->write("quit\n");
            m_office->closeWriteChannel();
            helperEnded = m_office->waitForFinished(15000);
            if (!helperEnded) {
                m_office->kill();
                m_office->waitForFinished(5000);
            }
        }
        m_office.reset();
    }
    if (m_officeGroup > 0 && !helperEnded)
        killpg(static_cast<pid_t>(m_officeGroup), SIGKILL);
    m_officeGroup = 0;
    m_profile.reset();
    m_open = false;
}

bool LibreOfficeHwpControl::Command(const QString& line, int timeoutMs)
{
    if (!m_office || m_office->state() != QProcess::Running)
        return false;
    m_office->write((line + "\n").toUtf8());
    m_office->waitForBytesWritten(timeoutMs);
    while (!m_office->canReadLine()) {
        if (!m_office->waitForReadyRead(timeoutMs)) {
            // LibreOffice stopped answering: it is given up, with its document.
            StopOffice();
            return false;
        }
    }
    return m_office->readLine().trimmed() == "1";
}

bool LibreOfficeHwpControl::Open(const std::wstring& path, const std::wstring&, const std::wstring&)
{
    std::error_code ec;
    if (!Sendable(path) || !std::filesystem::is_regular_file(platform::ToUtf8(path), ec) || !Allowed(path, 0) ||
        !StartOffice())
        return false;
    m_open = Command("open\t" + QString::fromStdWString(path), kDocumentMs);
    if (!m_open)
        return false;
    m_path = path;
    for (const QString& toolbar : m_toolbars)
        Command("toolbar\t" + toolbar, kWindowMs);
    if (m_window)
        m_window->setText(QFileInfo(QString::fromStdWString(path)).fileName());
    return true;
}

bool LibreOfficeHwpControl::Save(int)
{
    return m_open && Allowed(m_path, 1) && Command("save", kDocumentMs);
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
