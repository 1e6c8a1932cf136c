#pragma once
// Helpers of the main program's widget tests: the kit's (events, rendering, a
// recording parent window) and the main program's skin loaded.
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

#include "inkvale/ui/InkvaleSkin.h"
#include "inkvale/ui/InkvaleSkinTables.h"
#include "uikit/Language.h"
#include "uikit/SysColors.h"
#include "uikit/tests/KitTestSupport.h"

namespace inktest {

using namespace kittest;

// The main program's skin tables, dialog family, texts in `language` and pictures.
inline void LoadInkvaleSkin(LANGID language = 1042)
{
    UseInkvaleSkin();
    ChangeSkinLanguage(language);
    InitSkinResources();
}

// Runs the event loop until `done` holds or 5 seconds pass; whether it held.
inline bool WaitFor(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(5000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Delivers the messages posted so far.
inline void DeliverPosted()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

}  // namespace inktest
