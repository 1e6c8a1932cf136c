// freshet_driver: runs the updater's parameter and protocol steps from the command line
// against real servers, for tests and by hand. It reads the configuration file
// "config/yolclient.yol" of the program folder (VARSK_PROGRAM_DIR) like a "/Loader"
// start and the waits from "freshet.ini" there.
//
//   freshet_driver line              the product switch line
//   freshet_driver lookup            ask the lookup hosts for the company server, then the line
//   freshet_driver upgrade           send the file lists and ask by run type (2003, 2004 or 2006)
//   freshet_driver base64 TEXT       Base64 of TEXT;  freshet_driver unbase64 TEXT  the reverse
//   freshet_driver urlencode TEXT    percent coding;  freshet_driver urldecode TEXT the reverse
#include <cstdio>
#include <cstring>
#include <string>

#include "freshet/AnsiText.h"
#include "freshet/Base64.h"
#include "freshet/MngrSocket.h"
#include "freshet/Param.h"
#include "freshet/ServerHandler.h"
#include "freshet/UrlCoding.h"
#include "platform/ModuleLog.h"
#include "platform/WinTypes.h"

namespace {

using UseConsoleFn = void (*)(BOOL, short, short);

int Usage()
{
    std::fputs("usage: freshet_driver line|lookup|upgrade | base64|unbase64|urlencode|urldecode TEXT\n", stderr);
    return 2;
}

void PrintLine(const CParam& param)
{
    std::wstring line;
    param.BuildRunParams(line);
    std::printf("LINE=%s\n", WideToAnsi(line).c_str());
}

int Lookup(CParam& param)
{
    CServerHandler lookup(&param, CServerHandler::MODE_LOOKUP);
    if (!lookup.Connect()) {
        std::puts("LOOKUP=no connection");
        return 1;
    }
    const bool ok = lookup.GetCompanyServerInfo();
    lookup.Close();
    std::printf("LOOKUP=%s\nSIP=%s\n", ok ? "ok" : "failed", WideToAnsi(param.GetServerIP()).c_str());
    PrintLine(param);
    return ok ? 0 : 1;
}

int Upgrade(CParam& param)
{
    CServerHandler upgrade(&param, CServerHandler::MODE_UPGRADE);
    if (!upgrade.Connect()) {
        std::puts("UPGRADE=no connection");
        return 1;
    }
    std::printf("HOST=%s\n", WideToAnsi(param.GetUpgradeHostConnected()).c_str());
    bool ok = false;
    if (param.GetRunType() == 1) {
        ok = upgrade.GetSetupURL();
    } else {
        ok = upgrade.SendMasterXML() && upgrade.SendProductXML() &&
             (param.GetRunType() == 3 ? upgrade.GetSetupExURL() : upgrade.GetUpdateURL());
    }
    std::printf("UPGRADE=%s\nPATCH=%s\nSETUP=%s\n", ok ? "ok" : "failed", WideToAnsi(param.GetPatchURL()).c_str(),
                WideToAnsi(param.GetSetupURL()).c_str());
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    if (argc == 3) {
        const std::string text = argv[2];
        std::string out;
        if (command == "base64")
            out = Base64Coder::EncodeText(text);
        else if (command == "unbase64")
            out = Base64Coder::DecodeText(text);
        else if (command == "urlencode")
            out = UrlEncode(text);
        else if (command == "urldecode")
            out = UrlDecode(text);
        else
            return Usage();
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fputc('\n', stdout);
        return 0;
    }
    if (argc != 2)
        return Usage();

    if (const auto useConsole = reinterpret_cast<UseConsoleFn>(platform::LoggerExport("Logger_UseConsole")))
        useConsole(1, 200, 5000);
    InitNetwork();
    CParam param;
    param.SetLoaderMode(TRUE);
    CParam::LoadConfigFile(param);
    int result = 0;
    if (command == "line")
        PrintLine(param);
    else if (command == "lookup")
        result = Lookup(param);
    else if (command == "upgrade")
        result = Upgrade(param);
    else
        result = Usage();
    ReleaseNetwork();
    return result;
}
