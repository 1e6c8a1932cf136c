#pragma once
// What every board canvas of the board library gets: its file server manager (made by
// the container as it builds the board, started at once) and the document output of
// its contents list (saving as JPEG and PDF, printing, the current page's save).
#include <functional>
#include <memory>

#include "slatehall/contents/fileserver/MngrFileServer.h"

class CViewBoard;

struct BoardFileServerSetup {
    // The host's user, owner, user type, file server and students, read when needed.
    CMngrFileServer::SettingsProvider settings;
    // A shared web address for the web view of a board (board id, address); none: dropped.
    CMngrFileServer::WebUrlHandler webUrl;
    // True once the host has told the board its file server: a manager made before that
    // opens files at once but starts its links to the file-sharing program (which take
    // the server's address) only with StartBoardFileServer. Unset: at once.
    std::function<bool()> serverGiven;
};

// Installs both factories (the manager's in the board container, the output's in the
// canvas); an empty setup removes them.
void InstallBoardFileServer(BoardFileServerSetup setup);

// The file server manager of a board's canvas, made with `setup` (and started when the
// setup says the server is given).
std::unique_ptr<CMngrFileServer> MakeBoardFileServer(CViewBoard& canvas, const BoardFileServerSetup& setup);
// Starts the links of a canvas's manager if they are not started yet.
void StartBoardFileServer(CViewBoard& canvas);
