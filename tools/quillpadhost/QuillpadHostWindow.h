#pragma once
// The writing board host's window: a command bar, a contents-list area and a board
// area, embedding the writing board through its exports only, as the main program
// does. It prints the board's notices (UM_WRITING_EVENT) and runs script lines:
// export calls, answers to the board's dialogs and prompts, simulated typing, pictures
// and the longest time its window stood still.
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"

struct QuillpadHostOptions {
    int boardType = 1;  // 0 HWP, 1 manuscript paper
    std::wstring serverAddress = L"127.0.0.1";
    int serverPort = 0;
    std::wstring userId = L"kim";
    std::wstring userName = L"Kim";
    std::wstring ownerId = L"t01";
    std::wstring storagePath;  // empty: the local application data folder
};

class QuillpadHostWindow : public QWidget, public platform::MessageWindow {
public:
    explicit QuillpadHostWindow(QuillpadHostOptions options);
    ~QuillpadHostWindow() override;

    // Runs one script line; false (with `error` set) for a line it cannot run.
    bool RunLine(const std::string& line, std::string& error);
    bool Initialise();
    // Sizes and places the window within the screen, its frame included.
    void FitToScreen();
    // Script mode: the board's dialogs are answered by the script's lines, boxes
    // confirmed, and the other dialogs left to end by themselves.
    void AnswerDialogsFromScript();
    const std::vector<long long>& Notices() const { return m_notices; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct PendingAnswer {
        enum class Kind { NewEssay, OpenServer, OpenFile };
        Kind kind = Kind::NewEssay;
        QString title;  // the essay's title, or the file to open
        int paperType = 0;
        std::vector<int> rows;
    };

    int Answer(platform::ModalRequest& request);
    // Whether the board runs in HWP mode: only then is a new HWP document made. Without it
    // that command's button is greyed and the command refused, as in the main program.
    bool HwpEditing() const;
    void UpdateCommandButtons();
    void Command(int command);
    // Runs `command` with `answer` for its dialog or prompt; false (with `missing` in
    // `error`) when the command asked for none.
    bool CommandAnswered(int command, const PendingAnswer& answer, const char* missing, std::string& error);
    void StartWatch();
    bool TypeText(const QString& text, std::string& error);
    bool OpenRow(int row, std::string& error);

    QuillpadHostOptions m_options;
    QWidget* m_bar;
    QWidget* m_boardArea;
    QWidget* m_listArea;
    std::array<QPushButton*, 8> m_buttons{};  // by command number, 1 to 7
    bool m_initialised = false;
    std::vector<long long> m_notices;
    std::deque<PendingAnswer> m_pending;
    std::deque<int> m_boxAnswers;  // the script's answers to the next question boxes
    std::string m_nextShot;
    std::optional<platform::ScopedModalAnswerer> m_answerer;
    // The interface watch ("watch"): a timer that ticks every 20 ms; the longest time
    // between two ticks is the longest the window stood still.
    QTimer* m_watch = nullptr;
    QElapsedTimer m_watchClock;
    qint64 m_lastTick = 0;
    qint64 m_longestStall = 0;
};
