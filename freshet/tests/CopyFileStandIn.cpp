// Stand-in for the updater program's "/CopyFile" start until the program itself is
// built: it hands its switch line to the second stage, as the program's entry does.
#include <string>
#include <vector>

#include "freshet/UnzipMove.h"
#include "platform/CommandLine.h"
#include "platform/TextCodec.h"

int main(int argc, char** argv)
{
    std::vector<std::wstring> words;
    for (int i = 1; i < argc; ++i)
        words.push_back(platform::FromUtf8(argv[i]));
    std::wstring line;
    if (words.empty() || words.front() != L"/CopyFile" || !platform::JoinCommandLine(words, line))
        return 2;
    CUnzipMove move;
    return move.Run(line.c_str()) ? 0 : 1;
}
