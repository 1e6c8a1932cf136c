#pragma once
// The board host's window: a board area and a contents-list area, embedding the board
// library through its exports only, as the main program does. It records the board's
// notices (UM_BOARD_NOTIFY) and runs script commands: export calls and simulated input.
#include <QElapsedTimer>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/ui/Window.h"

class BoardHostWindow : public QWidget, public platform::MessageWindow {
public:
    BoardHostWindow();
    ~BoardHostWindow() override;

    // Runs one script line; false (with `error` set) for a line it cannot run.
    bool RunLine(const std::string& line, std::string& error);
    // The start lines have run: an F9 pressed while they ran takes effect now, and F9
    // acts at once from now on.
    void StartLinesDone();
    QWidget* BoardArea() const { return m_boardArea; }
    const std::vector<std::pair<long long, long long>>& Notices() const { return m_notices; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // A press at `from`, `moves` moves on the way to `to`, and the release there (at
    // `from` when there are no moves): board-area points.
    void Drag(QPoint from, QPoint to, int moves);
    // Runs what is queued (paints among them) once a display frame has passed since it
    // last ran.
    void PaintWhenFrameDue();
    // Hands the board, in order, the packet texts of a file (each a little-endian
    // uint32 count of UTF-16 units, then the units), as the classroom server sends a
    // board's records to a student who joins; a packet refused while the board's ring
    // is full is handed again once its events have run. The packets taken; -1 (with
    // `error`) when the file cannot be read, is cut, or holds a packet never taken.
    long long Receive(const std::string& path, std::string& error);
    // Runs events until the board posts the notice (code, value) after the last one
    // waited for; false after `timeoutMs`.
    bool WaitForNotice(long long code, long long value, int timeoutMs);
    // Opens a file as the board's open command does, answering what it asks as a person
    // who wants the file on the board would: the conversion dialog is left to run to its
    // end (given up after `timeoutMs`), and a box is read out ("box TEXT") and answered
    // with its first button. The command's result.
    int Open(const std::string& path, int timeoutMs);
    // The board's contents list: the export's result, with the number of pages and the
    // current one; and that number alone (0 when the list cannot be had).
    int ContentsList(int& count, int& current) const;
    int ContentsCount() const;

    QWidget* m_boardArea;
    QWidget* m_listArea;
    bool m_initialised = false;
    bool m_started = false;        // the start lines have run
    bool m_geometryAsked = false;  // F9 was pressed (an odd number of times) before that
    QElapsedTimer m_sinceEvents;   // since queued events last ran
    std::vector<std::pair<long long, long long>> m_notices;
    std::size_t m_noticesSeen = 0;  // notices up to here were waited for
};
