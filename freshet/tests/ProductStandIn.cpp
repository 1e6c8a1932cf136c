// Stand-in for a product program: writes its arguments, one per line, to the file named
// by FRESHET_STANDIN_OUT and exits with the code in FRESHET_STANDIN_EXIT (default 0).
// The file appears whole (written beside it, then renamed), so a test that sees it can
// read it at once. With FRESHET_STANDIN_WHERE it also writes there the file it runs from
// and its working directory ("exe=...", "cwd=..."), the same way.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void WriteWhole(const std::string& path, const std::string& text)
{
    const std::string part = path + ".part";
    {
        std::ofstream file(part, std::ios::trunc);
        file << text;
    }
    std::rename(part.c_str(), path.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    if (const char* where = std::getenv("FRESHET_STANDIN_WHERE")) {
        char exe[PATH_MAX] = {}, cwd[PATH_MAX] = {};
        const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (length > 0)
            exe[length] = '\0';
        if (!::getcwd(cwd, sizeof cwd))
            cwd[0] = '\0';
        WriteWhole(where, std::string("exe=") + exe + "\ncwd=" + cwd + "\n");
    }
    if (const char* out = std::getenv("FRESHET_STANDIN_OUT")) {
        std::string text;
        for (int i = 1; i < argc; ++i)
            text += std::string(argv[i]) + '\n';
        WriteWhole(out, text);
    }
    const char* code = std::getenv("FRESHET_STANDIN_EXIT");
    return code ? std::atoi(code) : 0;
}
