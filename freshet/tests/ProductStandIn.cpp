// Stand-in for a product program: writes its arguments, one per line, to the file named
// by FRESHET_STANDIN_OUT and exits with the code in FRESHET_STANDIN_EXIT (default 0).
// The file appears whole (written beside it, then renamed), so a test that sees it can
// read it at once.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (const char* out = std::getenv("FRESHET_STANDIN_OUT")) {
        const std::string part = std::string(out) + ".part";
        {
            std::ofstream file(part, std::ios::trunc);
            for (int i = 1; i < argc; ++i)
                file << argv[i] << '\n';
        }
        std::rename(part.c_str(), out);
    }
    const char* code = std::getenv("FRESHET_STANDIN_EXIT");
    return code ? std::atoi(code) : 0;
}
