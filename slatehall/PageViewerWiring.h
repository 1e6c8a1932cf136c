#pragma once
// Ties the shared page viewer to the boards: the viewer's list is a copy of the active
// board's contents list, its page area a frame whose view is a board canvas set up as a
// viewer.
#include <functional>

class CViewBoard;

// `activeCanvas` gives the board container's active canvas (null without one).
void InstallPageViewerLink(std::function<CViewBoard*()> activeCanvas);
// Closes the viewer's window (its rows are the boards' items, which go with the
// boards) and empties the link.
void RemovePageViewerLink();
