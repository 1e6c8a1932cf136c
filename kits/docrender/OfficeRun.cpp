// LibreOffice headless runs: one start per batch, a private profile, a time-out that
// kills the whole process group, a group that ends with its caller.
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QUrl>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

#include "kits/docrender/BoundedRun.h"
#include "kits/docrender/DocRender.h"
#include "kits/docrender/OfficeBox.h"
#include "kits/docrender/OfficeInput.h"
#include "kits/docrender/OfficeProfile.h"
#include "platform/FileOps.h"
#include "platform/HeldFolder.h"
#include "platform/ModuleLog.h"
#include "platform/SpecialFolders.h"

namespace docrender {
namespace {

namespace fs = std::filesystem;

// How far past its output allowance one file of a run may grow before the system
// refuses it: far more than LibreOffice writes between two looks at its folder.
constexpr std::uint64_t kOutputBackstopBytes = std::uint64_t{64} << 20;

constexpr const char* kRunPrefix = "docrender-";

// The profile folder LibreOffice is given, as the URL it is named by.
std::string ProfileUrl(const fs::path& profile)
{
    return QUrl::fromLocalFile(QString::fromStdString(profile.string())).toString(QUrl::FullyEncoded).toStdString();
}

// LibreOffice listens on a socket named after its user's number and the profile's URL
// (the MD5 of its UTF-16 text, each byte in hexadecimal without a leading zero), in
// /tmp or, where that is not writable, /var/tmp; an office that is killed leaves it
// there. It is removed when it is a socket of this user's (never through a link).
void RemoveOfficeSocket(const fs::path& profile)
{
    const QString url = QString::fromStdString(ProfileUrl(profile));
    QByteArray utf16;
    for (const QChar c : url) {
        utf16.append(static_cast<char>(c.unicode() & 0xFF));
        utf16.append(static_cast<char>(c.unicode() >> 8));
    }
    std::string name = "OSL_PIPE_" + std::to_string(::getuid()) + "_SingleOfficeIPC_";
    for (const char byte : QCryptographicHash::hash(utf16, QCryptographicHash::Md5)) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(static_cast<unsigned char>(byte)));
        name += hex;
    }
    for (const char* folder : {"/tmp/", "/var/tmp/"}) {
        const std::string path = folder + name;
        struct stat st{};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT)
                platform::LogWriteln(TRUE, L"LibreOffice's socket %hs cannot be looked at: %hs", path.c_str(),
                                     std::strerror(errno));
            continue;
        }
        if (S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid() && ::unlink(path.c_str()) != 0 && errno != ENOENT)
            platform::LogWriteln(TRUE, L"LibreOffice's socket %hs cannot be removed: %hs", path.c_str(),
                                 std::strerror(errno));
    }
}

// The runs' folders in the temporary folder (a run's, or the profile template), each held
// with a lock on the folder itself while it is in use: a process that is killed leaves
// its folders unlocked, and the next process clears them (ClearLeftOfficeRuns). The
// socket of an office that ran unboxed with its profile there goes with it (a boxed
// office's is in the box's own /tmp, gone with the box).
const platform::HeldFolderKind& OfficeRunFolders()
{
    static const platform::HeldFolderKind kind{
        [] { return fs::path(platform::SpecialFolder(platform::Folder::Temp)); }, kRunPrefix,
        platform::FolderHold::Exclusive, L"The conversion",
        [](const fs::path& folder) { RemoveOfficeSocket(folder / "profile"); }};
    return kind;
}

}  // namespace

const platform::HeldFolderKind& OfficeControlFolders()
{
    static const platform::HeldFolderKind kind{
        [] { return fs::path(platform::SpecialFolder(platform::Folder::Temp)); }, "sheetwell-",
        platform::FolderHold::Exclusive, L"Sheetwell's office", {}};
    return kind;
}

void ClearLeftOfficeRuns()
{
    platform::ClearUnheldFolders(OfficeRunFolders());
    platform::ClearUnheldFolders(OfficeControlFolders());
}

namespace {

// A profile that LibreOffice has set up once, copied into each run's own profile
// folder: a fresh profile costs LibreOffice seconds of first-start work per run.
// Taken from the first run of the process that ended by itself and converted
// something; removed when the process ends.
class ProfileTemplate {
public:
    static ProfileTemplate& Instance()
    {
        static ProfileTemplate instance;
        return instance;
    }
    void CopyTo(const fs::path& profile)
    {
        std::lock_guard lock(m_mutex);
        std::error_code ec;
        if (m_folder && !fs::is_directory(Template() / "user", ec))
            m_folder.reset();  // removed under us: the next good run gives a new one
        if (!m_folder)
            return;
        fs::copy(Template(), profile, fs::copy_options::recursive, ec);
        if (ec)
            fs::remove_all(profile, ec);
    }
    void TakeFrom(const fs::path& profile)
    {
        std::lock_guard lock(m_mutex);
        if (m_folder)
            return;
        auto folder = std::make_unique<platform::HeldFolder>(OfficeRunFolders(), "profile-");
        if (folder->Path().empty())
            return;
        const fs::path copy = folder->Path() / "profile";
        std::error_code ec;
        fs::copy(profile, copy, fs::copy_options::recursive, ec);
        const bool copied = !ec;
        fs::remove(copy / "user" / ".lock", ec);
        if (copied && fs::exists(copy / "user", ec))
            m_folder = std::move(folder);
    }

private:
    ProfileTemplate() = default;
    fs::path Template() const { return m_folder->Path() / "profile"; }
    std::mutex m_mutex;
    std::unique_ptr<platform::HeldFolder> m_folder;
};

std::string Program(const OfficeOptions& options)
{
    if (!options.program.empty())
        return options.program;
    if (const char* v = std::getenv("VARSK_SOFFICE"); v && *v)
        return v;
    return "soffice";
}

std::chrono::milliseconds Timeout(const OfficeOptions& options)
{
    if (options.timeout.count() > 0)
        return options.timeout;
    return TimeLimitFromEnvironment("VARSK_OFFICE_TIMEOUT_MS", std::chrono::minutes(3));
}

// The extension tells LibreOffice the format; only letters and digits are kept from it.
std::string StagedName(std::size_t index, const fs::path& input)
{
    std::string name = "doc" + std::to_string(index);
    std::string ext = input.extension().string();
    if (ext.size() > 1 && ext.size() <= 16) {
        bool plain = true;
        for (char c : ext.substr(1))
            plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
        if (plain)
            name += ext;
    }
    return name;
}

bool PlainTextName(const fs::path& name)
{
    std::string ext = name.extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".txt";
}

// The words for a document that is refused because it holds a web page under a name
// that asks for another format.
std::string WebPageWords(const fs::path& input)
{
    std::string ext = input.extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string what = ext.size() > 1 && ext.size() <= 16 ? "this " + ext : "this document";
    return "'" + input.filename().string() + "' is not converted: " + what +
           " holds a web page, which is not one of the formats converted.";
}

// The document as LibreOffice gets it: a copy in the run's own folder (what is looked
// at is what LibreOffice reads, whatever happens to the original then), refused when it
// is known to be HTML (`refusal` then says why), and an RTF document without its linking
// fields.
bool Stage(const fs::path& input, const fs::path& staged, std::string& refusal)
{
    std::error_code ec;
    // The document is whatever the person named: only a regular file is copied, and a
    // FIFO at its name (also one put there after a look) is refused at once.
    if (!platform::CopyFilePrivate(input.string(), staged.string(), true))
        return false;
    std::ifstream in(staged, std::ios::binary);
    std::string head(kSniffedHeadBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    switch (SniffOfficeInput(head)) {
    case OfficeInput::Other: return true;
    case OfficeInput::Html:
        // A .txt file is read as plain text, whatever it holds: its markup is its text.
        if (PlainTextName(staged))
            return true;
        platform::LogWriteln(TRUE, L"%hs is not converted: it holds HTML, which is not one of the formats converted",
                             input.c_str());
        refusal = WebPageWords(input);
        fs::remove(staged, ec);
        return false;
    case OfficeInput::Rtf: break;
    }
    in.clear();
    in.seekg(0);
    std::string rtf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        fs::remove(staged, ec);
        return false;
    }
    in.close();
    const std::string kept = WithoutLinkingFields(rtf);
    std::ofstream out(staged, std::ios::binary | std::ios::trunc);
    out.write(kept.data(), static_cast<std::streamsize>(kept.size()));
    out.close();
    if (!out) {
        fs::remove(staged, ec);
        return false;
    }
    return true;
}

// Output of `bytes` is within the options' bound.
bool OutputFits(const OfficeOptions& options, std::uint64_t bytes)
{
    return bytes < options.outputBytes && (!options.outputFits || options.outputFits(bytes));
}

bool MoveInto(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec)
        return true;
    // The box writes the folder `from` lies in: only a regular file is copied out.
    if (!platform::CopyFilePrivate(from.string(), to.string(), true))
        return false;
    fs::remove(from, ec);
    return true;
}

}  // namespace

bool BatchResult::AllConverted() const
{
    if (converted.empty())
        return false;
    for (bool c : converted)
        if (!c)
            return false;
    return true;
}

BatchResult ConvertDocuments(const std::vector<ConvertJob>& jobs, const OfficeOptions& options)
{
    BatchResult result;
    result.converted.assign(jobs.size(), false);
    result.refusals.assign(jobs.size(), {});
    if (jobs.empty())
        return result;
    // A run of this person's that was killed left its folder: cleared at the first run
    // of the next process.
    static std::once_flag cleared;
    std::call_once(cleared, ClearLeftOfficeRuns);
    platform::HeldFolder run(OfficeRunFolders());
    if (run.Path().empty())
        return result;
    const fs::path in = run.Path() / "in";
    const fs::path out = run.Path() / "out";
    const fs::path profile = run.Path() / "profile";
    const fs::path temp = run.Path() / "tmp";
    std::error_code ec;
    fs::create_directories(in, ec);
    fs::create_directories(out, ec);
    fs::create_directories(temp, ec);
    ProfileTemplate::Instance().CopyTo(profile);
    // The documents' links and macros are turned off before LibreOffice reads one.
    if (!WriteOfficeSafeSettings(profile))
        return result;

    std::vector<std::string> command{Program(options),
                                     "-env:UserInstallation=" + ProfileUrl(profile),
                                     "--headless", "--norestore", "--nologo", "--nolockcheck",
                                     "--convert-to", options.target, "--outdir", out.string()};
    std::vector<fs::path> staged(jobs.size());
    bool any = false;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        staged[i] = in / StagedName(i, jobs[i].input);
        if (!Stage(jobs[i].input, staged[i], result.refusals[i])) {
            staged[i].clear();
            if (!result.refusals[i].empty() && options.refused)
                options.refused(result.refusals[i]);
            continue;
        }
        command.push_back(staged[i].string());
        any = true;
    }
    if (!any)
        return result;
    // LibreOffice reads only what the run's folder holds and reaches no network.
    const OfficeStart start = StartInOfficeBox(command, run.Path());
    if (start.command.empty()) {
        result.boxRefusal = start.refusal;
        if (!start.refusal.empty() && options.refused)
            options.refused(start.refusal);
        return result;
    }

    RunBounds bounds;
    bounds.timeout = Timeout(options);
    // LibreOffice ends with its caller, whatever ends the caller, and keeps its
    // temporary files in the run's folder.
    bounds.keepGroupWithCaller = true;
    for (const char* variable : {"TMPDIR", "TMP", "TEMP"})
        bounds.environment.push_back(std::string(variable) + "=" + temp.string());
    bounds.cancelled = options.cancelled;
    bool overLimit = false;
    if (options.outputBytes > 0) {
        // What LibreOffice writes counts against the caller's allowance: its output
        // folder is looked at each time the run is (every 20 ms at most), and the run
        // killed once the folder holds more. A file refused at the allowance itself would
        // make LibreOffice give up and remove it before it is seen, and the cause would
        // be lost: the file limit is a backstop a little past it.
        bounds.fileBytes = options.outputBytes + kOutputBackstopBytes;
        bounds.cancelled = [&options, &overLimit, &out] {
            if (options.cancelled && options.cancelled())
                return true;
            overLimit = !OutputFits(options, FolderBytes(out));
            return overLimit;
        };
    }
    const RunEnd office = RunBounded(start.command, bounds);
    result.started = office.started;
    result.timedOut = office.started && !office.ended;
    // Output that passed the allowance as the run ended is over it too.
    result.overLimit = overLimit || (options.outputBytes > 0 && !OutputFits(options, FolderBytes(out)));
    if (result.overLimit)
        return result;
    if (!office.ended)
        return result;
    // LibreOffice names its output after the input with the target's extension.
    const std::string extension = options.target.substr(0, options.target.find(':'));
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (staged[i].empty())
            continue;
        const fs::path made = out / (staged[i].stem().string() + "." + extension);
        if (fs::is_regular_file(made, ec) && fs::file_size(made, ec) > 0 && !ec)
            result.converted[i] = MoveInto(made, jobs[i].output);
    }
    for (bool converted : result.converted)
        if (converted) {
            ProfileTemplate::Instance().TakeFrom(profile);
            break;
        }
    return result;
}

}  // namespace docrender
