// The virtual image printer's installer, as the board starts it ("/VERYSILENT
// /DISABLEPOPS"): adds the printer to our spooler. Exit code 0 on success.
// For tests: VARSK_IMGPRT_FAIL=1 makes it end with 1 without installing;
// VARSK_IMGPRT_DELAY_MS makes it take that long.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "slatehall/contents/convert/PrintSpooler.h"

int main()
{
    if (const char* delay = std::getenv("VARSK_IMGPRT_DELAY_MS"); delay && std::atoi(delay) > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));
    if (const char* fail = std::getenv("VARSK_IMGPRT_FAIL"); fail && *fail == '1')
        return 1;
    return printstandin::AddPrinter(printstandin::kVirtualPrinter) ? 0 : 2;
}
