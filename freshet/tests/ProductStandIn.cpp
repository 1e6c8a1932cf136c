// Stand-in for a product program: writes its arguments, one per line, to the file named
// by FRESHET_STANDIN_OUT and exits with the code in FRESHET_STANDIN_EXIT (default 0).
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv)
{
    if (const char* out = std::getenv("FRESHET_STANDIN_OUT")) {
        std::ofstream file(out, std::ios::trunc);
        for (int i = 1; i < argc; ++i)
            file << argv[i] << '\n';
    }
    const char* code = std::getenv("FRESHET_STANDIN_EXIT");
    return code ? std::atoi(code) : 0;
}
