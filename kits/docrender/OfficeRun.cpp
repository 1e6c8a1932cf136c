// LibreOffice headless runs: one start per batch, a private profile, a time-out that
// kills the whole process group.
#include <unistd.h>

#include <QUrl>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "kits/docrender/BoundedRun.h"
#include "kits/docrender/DocRender.h"
#include "kits/docrender/OfficeProfile.h"
#include "platform/SpecialFolders.h"

namespace docrender {
namespace {

namespace fs = std::filesystem;

// How far past its output allowance one file of a run may grow before the system
// refuses it: far more than LibreOffice writes between two looks at its folder.
constexpr std::uint64_t kOutputBackstopBytes = std::uint64_t{64} << 20;

// A folder for one run, removed with everything in it when the run is over.
class RunFolder {
public:
    RunFolder()
    {
        std::string pattern = platform::SpecialFolder(platform::Folder::Temp) + "/docrender-XXXXXX";
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~RunFolder()
    {
        if (!m_path.empty()) {
            std::error_code ec;
            fs::remove_all(m_path, ec);
        }
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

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
    ~ProfileTemplate()
    {
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    void CopyTo(const fs::path& profile)
    {
        std::lock_guard lock(m_mutex);
        std::error_code ec;
        if (!m_path.empty() && !fs::is_directory(m_path / "user", ec))
            m_path.clear();  // removed under us: the next good run gives a new one
        if (m_path.empty())
            return;
        fs::copy(m_path, profile, fs::copy_options::recursive, ec);
        if (ec)
            fs::remove_all(profile, ec);
    }
    void TakeFrom(const fs::path& profile)
    {
        std::lock_guard lock(m_mutex);
        if (!m_path.empty())
            return;
        std::string pattern = platform::SpecialFolder(platform::Folder::Temp) + "/docrender-profile-XXXXXX";
        if (!mkdtemp(pattern.data()))
            return;
        std::error_code ec;
        fs::copy(profile, pattern, fs::copy_options::recursive, ec);
        const bool copied = !ec;
        fs::remove(fs::path(pattern) / "user" / ".lock", ec);
        if (copied && fs::exists(fs::path(pattern) / "user", ec))
            m_path = pattern;
        else
            fs::remove_all(pattern, ec);
    }

private:
    ProfileTemplate() = default;
    std::mutex m_mutex;
    fs::path m_path;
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

bool Stage(const fs::path& input, const fs::path& staged)
{
    std::error_code ec;
    if (!fs::is_regular_file(input, ec))
        return false;
    fs::create_hard_link(input, staged, ec);
    if (!ec)
        return true;
    return fs::copy_file(input, staged, fs::copy_options::overwrite_existing, ec) && !ec;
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
    if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) || ec)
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
    if (jobs.empty())
        return result;
    RunFolder run;
    if (run.Path().empty())
        return result;
    const fs::path in = run.Path() / "in";
    const fs::path out = run.Path() / "out";
    const fs::path profile = run.Path() / "profile";
    std::error_code ec;
    fs::create_directories(in, ec);
    fs::create_directories(out, ec);
    ProfileTemplate::Instance().CopyTo(profile);
    // The documents' links and macros are turned off before LibreOffice reads one.
    if (!WriteOfficeSafeSettings(profile))
        return result;

    std::vector<std::string> args{Program(options),
                                  "-env:UserInstallation=" +
                                      QUrl::fromLocalFile(QString::fromStdString(profile.string()))
                                          .toString(QUrl::FullyEncoded)
                                          .toStdString(),
                                  "--headless", "--norestore", "--nologo", "--nolockcheck",
                                  "--convert-to", options.target, "--outdir", out.string()};
    std::vector<fs::path> staged(jobs.size());
    bool any = false;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        staged[i] = in / StagedName(i, jobs[i].input);
        if (!Stage(jobs[i].input, staged[i])) {
            staged[i].clear();
            continue;
        }
        args.push_back(staged[i].string());
        any = true;
    }
    if (!any)
        return result;

    RunBounds bounds;
    bounds.timeout = Timeout(options);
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
    const RunEnd office = RunBounded(args, bounds);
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
