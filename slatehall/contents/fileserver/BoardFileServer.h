#pragma once
// What every board canvas of the board library gets: its file server manager (made by
// the canvas's timer 1, started at once) and the document output of its contents list
// (saving as JPEG and PDF, printing, the current page's save).
#include "slatehall/contents/fileserver/MngrFileServer.h"

struct BoardFileServerSetup {
    // The host's user, owner, user type, file server and students, read when needed.
    CMngrFileServer::SettingsProvider settings;
    // A shared web address for the web view of a board (board id, address); none: dropped.
    CMngrFileServer::WebUrlHandler webUrl;
};

// Installs both factories in CViewBoard; an empty setup removes them.
void InstallBoardFileServer(BoardFileServerSetup setup);
