// Inkvale, the main program of the classroom client: started by the user or a portal
// with a switch line such as
//   Inkvale /UID:HANBIT-T01 /ALS:Kim /SIP:127.0.0.1 /MSP:10443 /PID:VELQUOR /CAP:Inkvale
// (InkvaleApp.h has the start order, SwitchLine.h the switches).
#include <QApplication>

#include "inkvale/shell/InkvaleApp.h"
#include "inkvale/shell/SwitchLine.h"

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    CInkvaleApp app(CommandLineArgs(argc, argv));
    if (app.InitInstance())
        app.Run();
    return app.ExitInstance();
}
