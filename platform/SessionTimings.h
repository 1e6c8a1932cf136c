#pragma once
// The waits of the server connection stack in one place. The values below are the
// ones the suite runs with; tests shorten them with SetSessionTimings so that they
// do not sit through real idle times and time-outs. Every module of a process reads
// the same values (the platform library holds them once).
#include "platform/WinTypes.h"

namespace platform {

struct SessionTimings {
    // TCP connect, and for TLS the handshake, of one transport connection.
    DWORD connectWaitMs = 15000;
    // The server's answer to a session-id ("RCOP") or reconnect ("RCON") request.
    DWORD sessionIdWaitMs = 5000;
    // The keep-alive thread starts checking this long after a connect, then checks
    // every keepAliveCheckMs and sends a keep-alive once the session has been idle
    // for more than keepAliveIdleMs; it waits keepAliveReplyMs for the answer.
    DWORD keepAliveStartMs = 10000;
    DWORD keepAliveCheckMs = 1000;
    DWORD keepAliveIdleMs = 10000;
    int keepAliveReplyMs = 2000;
    // The pause after "DCON" before the link is closed, and before each reconnect try.
    DWORD disconnectPauseMs = 500;
    DWORD reconnectPauseMs = 500;
    // The reply to one site SQL query or statement on the classroom session.
    int siteSqlReplyMs = 20000;
    // The FTP wrapper's limits: opening the control connection, waiting on any one
    // server reply, and a transfer that moves no byte at all.
    DWORD ftpConnectMs = 15000;
    DWORD ftpReplyMs = 60000;
    DWORD ftpStalledMs = 60000;
    // The whole of one exam transfer of the answer-sheet library, however many
    // commands and replies it takes: fetching the exam paper, and a submission (its
    // uploads and its statements). The limits above bound each wait; these bound
    // their sum, so that a server that answers every command just in time cannot
    // hold an exam for hours.
    DWORD paperFetchDeadlineMs = 180000;
    DWORD submissionDeadlineMs = 180000;
    // How long a dialog waits for the file session it asked for to open before it gives
    // up (SessionWait): the connection, the log-in and the session's own answers.
    DWORD sessionOpenWaitMs = 30000;
    // The whole of the writing board's look over the user's hand-in folder at its start
    // (the session, the listing, every put-back): the session wait ends once the session
    // opens, and each reply then has ftpReplyMs, so a server that answers late would hold
    // the look for minutes. Past this the look ends; what it did not reach is left for
    // the next start.
    DWORD handInLookOverMs = 60000;
    // The whole of the writing board's Save of a draft (the session, the listing, the
    // fetch of the server's draft and the store), which the person sits through in its box.
    DWORD draftStoreDeadlineMs = 60000;
    // The whole of the writing board's hand-in with the file server (the session, the
    // repair of cut hand-ins, every page, the mark and the swap), which the person sits
    // through in its box; the time a converter spends making the pages does not count
    // (it has its own bound on its silence).
    DWORD handInDeadlineMs = 180000;
};

SUITE_EXPORT SessionTimings GetSessionTimings();
// Replaces the values for the whole process (tests); SessionTimings{} restores them.
SUITE_EXPORT void SetSessionTimings(const SessionTimings& timings);

}  // namespace platform
