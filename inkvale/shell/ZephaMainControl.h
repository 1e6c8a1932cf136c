#pragma once
// The controls of the main dialog's own title bar and status strip: the menu,
// minimise, maximise and close buttons, the volume and recording buttons, the three
// view tabs, four hidden support buttons, the recording time and the server clock.
// Each control's id is its layout row (InkvaleSkinTables.h), which places it against
// the dialog's edges; the dialog handles their commands and forwards its timers 2 and 3.
#include <QWidget>

#include <array>
#include <string>

#include "inkvale/shell/ServerClock.h"
#include "platform/ui/WindowHandle.h"
#include "uikit/GdipButtonStyle.h"
#include "uikit/StaticColorEx.h"

class ShellContext;

// Control ids of the title bar.
enum TitleBarId : int {
    ID_TITLE_MENU = 4295,
    ID_TITLE_MINIMIZE = 4296,
    ID_TITLE_MAXIMIZE = 4297,
    ID_TITLE_CLOSE = 4298,
    ID_TITLE_MIC_VOLUME = 4299,
    ID_TITLE_SPEAKER_VOLUME = 4300,
    ID_TITLE_RECORD = 4301,
    ID_TITLE_PAUSE = 4302,
    ID_TITLE_STOP = 4303,
    ID_TITLE_TAB_BOARD = 4304,
    ID_TITLE_TAB_WRITING = 4305,
    ID_TITLE_TAB_WEB = 4306,
    ID_TITLE_SUPPORT_VIDEO = 4307,
    ID_TITLE_SUPPORT_DATA = 4308,
    ID_TITLE_SUPPORT_USER = 4309,
    ID_TITLE_SUPPORT_SHARE = 4310,
    ID_TITLE_SUPPORT_CHAT = 4311,
    ID_TITLE_SUPPORT_CORPUS = 4312,
    ID_TITLE_STATUS_TEXT = 4313,
    ID_TITLE_RECORD_TIME = 4314,
    ID_TITLE_SERVER_CLOCK = 4315,
};

// The title bar's timers on the main dialog.
constexpr UINT_PTR kRecordTimeTimer = 2;
constexpr UINT_PTR kServerClockTimer = 3;
constexpr UINT kClockTimerMs = 1000;

class CZephaMainControl {
public:
    static constexpr std::size_t kButtonCount = 18;

    explicit CZephaMainControl(ShellContext& context);
    ~CZephaMainControl();
    CZephaMainControl(const CZephaMainControl&) = delete;
    CZephaMainControl& operator=(const CZephaMainControl&) = delete;

    // Creates the buttons in their order (all but 4308 and 4312, which have no window;
    // the support buttons hidden; the volume buttons, pause, stop and the writing tab
    // disabled), then the recording time and the server clock.
    void CreateTitleBarControls(QWidget* parent);
    void CreateClockTexts(QWidget* parent);
    // After a size change: each control with a window to its row's place; buttons
    // keep their size, the texts take their row's rectangle.
    void PlaceTitleBarControls(QWidget* parent);
    void PlaceClockTexts(QWidget* parent);
    void DestroyTitleBarControls();

    // Reads the server's time through the server gate (the local time when the gate
    // fails) and starts the clock's timer on `window`.
    void StartServerClock(HWND window);
    // Timer 2 counts a second of recording while a recording runs and is not paused;
    // timer 3 shows the server clock.
    void OnTitleBarTimer(UINT_PTR timerId);
    // The recording time back to "00:00:00" and its second counter to 0.
    void ResetRecordTime();

    // The button of a title-bar id; null for other ids.
    CGdipButtonStyle* GetTitleButton(int id);
    CStaticColorEx& RecordTimeText() { return m_recordTime; }
    CStaticColorEx& ServerClockText() { return m_serverClockText; }
    CServerClock& ServerClock() { return m_serverClock; }

private:
    ShellContext& m_context;
    std::array<CGdipButtonStyle, kButtonCount> m_buttons;
    CStaticColorEx m_statusText;
    CStaticColorEx m_recordTime;
    CStaticColorEx m_serverClockText;
    int m_recordSeconds = 0;
    CServerClock m_serverClock;
};
