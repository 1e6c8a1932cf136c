#include "freshet/SecondStage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include <vector>

#include "freshet/ShellRun.h"
#include "freshet/XmlFileList.h"
#include "platform/CommandLine.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/ProgramLaunch.h"
#include "platform/TextCodec.h"

namespace {

bool Carriable(const std::wstring& value)
{
    for (wchar_t c : value) {
        if (c == L'"' || c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

std::wstring MasterListName(WORD productType) { return platform::FormatW(L"master_%d", static_cast<int>(productType)); }

}  // namespace

bool BuildSecondStageLine(const std::wstring& downloadPath, WORD productType, const std::wstring& productId,
                          const std::wstring& installFolder, std::wstring& line, const ArchiveSeal& seal)
{
    if (!Carriable(downloadPath) || !Carriable(productId) || !Carriable(installFolder))
        return false;
    line = L"/CopyFile";
    line += L" /DNP \"" + downloadPath + L"\"";
    line += L" /MML \"" + MasterListName(productType) + L"\"";
    line += L" /PML \"" + productId + L"\" ";
    line += L" /SEP \"" + installFolder + L"\" ";
    if (seal.Known()) {
        line += L"/ASZ " + std::to_wstring(seal.size) + L" /ASH " + platform::FromUtf8(seal.sha256) + L" /AXR " +
                (seal.programsAllowed ? L"1" : L"0");
    }
    return true;
}

bool BuildForwardLine(const std::wstring& downloadPath, WORD productType, const std::wstring& productId,
                      const std::wstring& installFolder, std::wstring& line)
{
    if (!BuildSecondStageLine(downloadPath, productType, productId, installFolder, line))
        return false;
    line.insert(std::wstring(L"/CopyFile").size(), L" /FWD");
    return true;
}

std::wstring OwnProgramPath()
{
    std::string buffer(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return {};
    buffer.resize(static_cast<std::size_t>(n));
    return platform::FromUtf8(buffer);
}

bool startPatch(const wchar_t* className, const std::wstring& program, const std::wstring& line,
                const UpdateSettings& settings, int* exitCode, bool pump, std::string* why)
{
    platform::LogWriteln(TRUE, L"%s::startPatch() param.c_str()=%s", className, line.c_str());
    if (why)
        why->clear();
    std::vector<std::wstring> argv;
    if (!settings.elevationProgram.empty())
        argv.push_back(settings.elevationProgram);
    argv.push_back(program);
    for (std::wstring& word : platform::SplitCommandLine(line))
        argv.push_back(std::move(word));
    // Its standard output comes through a pipe: the reason it gives is there.
    int pipe[2] = {-1, -1};
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        pipe[0] = pipe[1] = -1;
    const int pid = program.empty() ? -1 : platform::SpawnProgram(argv, pipe[1]);
    if (pipe[1] >= 0)
        ::close(pipe[1]);
    if (pid < 0) {
        if (pipe[0] >= 0)
            ::close(pipe[0]);
        platform::LogWriteln(TRUE, L"%s::RunEx failed", className);
        return false;
    }
    std::string written;
    const int code = freshet::WaitForProgram(pid, pump, pipe[0], &written);
    if (pipe[0] >= 0)
        ::close(pipe[0]);
    if (exitCode)
        *exitCode = code;
    if (why) {
        why->clear();
        const std::size_t at = written.rfind(kSecondStageWhyMark);
        if (at != std::string::npos && (at == 0 || written[at - 1] == '\n')) {
            const std::size_t from = at + std::strlen(kSecondStageWhyMark);
            const std::size_t end = written.find('\n', from);
            *why = written.substr(from, end == std::string::npos ? std::string::npos : end - from);
        }
    }
    return true;
}

void SecondStageSays(const std::string& why)
{
    std::string line = kSecondStageWhyMark;
    for (char c : why)
        line += c == '\n' ? std::string("; ") : std::string(1, c);
    line += '\n';
    platform::WriteAll(STDOUT_FILENO, line.data(), line.size());
}

ListVersions getXMLVersion(const std::wstring& folder, WORD productType, const std::wstring& productId)
{
    std::wstring base = folder;
    if (!base.empty() && base.back() != L'/')
        base += L'/';
    ListVersions versions;
    versions.master = ReadListVersion(platform::ToUtf8(base + MasterListName(productType) + L".xml"));
    versions.product = ReadListVersion(platform::ToUtf8(base + platform::FormatW(L"%s.xml", productId.c_str())));
    return versions;
}

bool checkCompleteVersion(const ListVersions& update, const std::wstring& configFolder, WORD productType,
                          const std::wstring& productId, std::wstring& failureCode)
{
    const ListVersions installed = getXMLVersion(configFolder, productType, productId);
    platform::LogWriteln(TRUE, L"checkCompleteVersion master : szUpdVer=%s", update.master.c_str());
    platform::LogWriteln(TRUE, L"checkCompleteVersion product : szUpdVer=%s", update.product.c_str());
    platform::LogWriteln(TRUE, L"checkCompleteVersion master : szNewVer=%s", installed.master.c_str());
    platform::LogWriteln(TRUE, L"checkCompleteVersion product : szNewVer=%s", installed.product.c_str());
    // An update without a version proves nothing about what was installed: it fails.
    if (update.master.empty() || update.master != installed.master) {
        failureCode = L" (7-1)";
        return false;
    }
    if (update.product.empty() || update.product != installed.product) {
        failureCode = L" (7-2)";
        return false;
    }
    return true;
}
