// The virtual image printer's installer, as the board starts it ("/VERYSILENT
// /DISABLEPOPS"): adds the printer to our spooler. Exit code 0 on success.
// VARSK_IMGPRT_FAIL=1 makes it end with 1 without installing (for tests of a failed
// installation).
#include <cstdlib>

#include "slatehall/contents/convert/PrintSpooler.h"

int main()
{
    if (const char* fail = std::getenv("VARSK_IMGPRT_FAIL"); fail && *fail == '1')
        return 1;
    return printstandin::AddPrinter(printstandin::kVirtualPrinter) ? 0 : 2;
}
