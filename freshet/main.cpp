// The updater program. Its arguments become one command-line text: a launch URI is
// wrapped in double quotes, as the URI handler of the installation passes it.
#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "freshet/Freshet.h"
#include "platform/CommandLine.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"

int main(int argc, char** argv)
{
    std::vector<std::wstring> words;
    for (int i = 1; i < argc; ++i)
        words.push_back(platform::FromUtf8(argv[i]));
    // The second stage shows nothing and may run elevated without a display.
    const bool copyFile = !words.empty() && platform::EqualNoCase(words.front(), L"/CopyFile");
    std::unique_ptr<QCoreApplication> app;
    if (copyFile)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
    std::wstring text;
    if (words.size() == 1) {
        // One argument is the whole text: a launch file's path stays as it is, blanks too.
        text = words.front();
        if (text.find(kLaunchScheme) != std::wstring::npos && text.front() != L'"')
            text = L"\"" + text + L"\"";
    } else if (!platform::JoinCommandLine(words, text)) {
        text.clear();
        for (const std::wstring& word : words)
            text += (text.empty() ? L"" : L" ") + word;
    }
    return FreshetMain(text, 1);
}
