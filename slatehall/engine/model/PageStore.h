#pragma once
// The library-wide page store: the drawing list of every page, found by the board
// it belongs to and the page's key, so that switching back to a page shows its
// drawing again. It owns the pages; user-interface thread only.
#include <cstddef>

#include "slatehall/engine/model/DrawModelPolicy.h"

class CObjectDrawing;

// The page with exactly this board id and page key (case-sensitive), created when
// missing for a board run with `policy`.
CObjectDrawing* FindPageDrawing(const wchar_t* boardId, const wchar_t* pageKey,
                                const DrawModelPolicy& policy = BoardDrawPolicy());
// Deletes that page with its objects; no match does nothing.
void RemovePageDrawing(const wchar_t* boardId, const wchar_t* pageKey);
// Deletes every page (board container destruction).
void ClearPageDrawings();
std::size_t GetPageDrawingCount();
