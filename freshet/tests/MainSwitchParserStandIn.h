#pragma once
// Stand-in for the main program's switch parser (its ParseCommandLine), which does not
// exist yet: only the reading of the switch line that the updater builds, so a test can
// parse the product's arguments back the way the main program will. The real parser
// replaces it when the main program is built.
//
// Rules: each argument (the program path included) is matched on its first five
// characters without case ("/proxy" on six); its value is the argument from the sixth
// character on with surrounding white space removed; integers are read like wtol; a
// switch given twice takes the last value; unrecognised arguments are skipped; a text
// longer than its field is cut to the field.
#include <cwctype>
#include <string>
#include <vector>

struct MainSwitches {
    int langId = 0;
    std::wstring productId;     // 260
    std::wstring caption;       // 260
    std::wstring userName;      // 40, "/ALS:"
    std::wstring password;      // 60, "/UID:" in lower case
    bool userIdGiven = false;
    std::wstring ownerId;       // 40, "/MID:"
    std::wstring serverAddr;    // 100, "/SIP:"
    std::wstring fileServerAddr;
    std::wstring storageAddr;
    int serverPort = 0;         // "/MSP:"
    int fileServerPort = 0;     // "/FSP:"
    int storagePort = 0;
};

namespace mainswitch {

inline std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

inline std::wstring Trim(const std::wstring& text)
{
    std::size_t a = 0, b = text.size();
    while (a < b && std::iswspace(text[a]))
        ++a;
    while (b > a && std::iswspace(text[b - 1]))
        --b;
    return text.substr(a, b - a);
}

inline int Wtol(const std::wstring& text)
{
    try {
        return std::stoi(text);
    } catch (...) {
        return 0;
    }
}

inline std::wstring Cut(const std::wstring& text, std::size_t chars) { return text.substr(0, chars - 1); }

}  // namespace mainswitch

inline MainSwitches ParseMainSwitches(const std::vector<std::wstring>& args)
{
    using namespace mainswitch;
    MainSwitches s;
    std::wstring uid;
    for (const std::wstring& arg : args) {
        if (Upper(arg.substr(0, 6)) == L"/PROXY")
            continue;
        const std::wstring name = Upper(arg.substr(0, 5));
        const std::wstring value = arg.size() > 5 ? Trim(arg.substr(5)) : std::wstring();
        if (name == L"/LID:") s.langId = Wtol(value);
        else if (name == L"/PID:") s.productId = Cut(value, 260);
        else if (name == L"/CAP:") s.caption = Cut(value, 260);
        else if (name == L"/MSP:") s.serverPort = Wtol(value);
        else if (name == L"/FSP:") s.fileServerPort = Wtol(value);
        else if (name == L"/UID:") uid = value;
        else if (name == L"/ALS:") s.userName = Cut(value, 40);
        else if (name == L"/MID:") s.ownerId = Cut(value, 40);
        else if (name == L"/SIP:") s.serverAddr = s.fileServerAddr = Cut(value, 100);
    }
    if (!uid.empty()) {
        std::wstring lower = Cut(uid, 60);
        for (wchar_t& c : lower)
            c = static_cast<wchar_t>(std::towlower(c));
        s.password = lower;
        s.userIdGiven = true;
    }
    s.storageAddr = s.serverAddr;
    s.storagePort = 10445;
    return s;
}
