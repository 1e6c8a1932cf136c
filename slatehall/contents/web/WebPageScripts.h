#pragma once
// The page reads and writes of the shared web view, as scripts run in the page. Each
// script is an expression whose value comes back to the caller.
#include <QString>

namespace webshare {

// [x, y]: the scroll offset of the document, or of the frame document when the element
// at the probe point is a FRAME or IFRAME (descending as long as that holds): the body's
// scrollLeft and scrollTop, or the root element's when both are 0. null when a
// document or an element cannot be obtained.
QString ReadScrollOffsetScript(int probeX, int probeY);
// Sets the body's scroll offsets in the document found as above; when both read back 0
// while x or y is not 0, sets the root element's instead. true, or null as above.
QString ApplyScrollOffsetScript(int probeX, int probeY, int x, int y);
// Prepares the page for a capture: saves the body's inline border style and sets it to
// "none", hides the root's scroll bars (saving its inline overflow) and, with
// `touchScroll`, sets the body's scroll attribute to "no". [saved border style, the
// body's scroll width, the document's whole height, title, saved overflow, scroll x,
// scroll y], or null without a body.
QString PrepareCaptureScript(bool touchScroll);
// Puts the saved border style and overflow back, scrolls back to (x, y) and, with
// `touchScroll`, sets the scroll attribute to "auto".
QString RestoreCaptureScript(const QString& savedBorderStyle, const QString& savedOverflow, int x, int y,
                             bool touchScroll);
// Scrolls the window to (x, y) for a piece of a capture and starts counting the frames
// the page begins from then on; [the scroll x, y reached].
QString ScrollToPieceScript(int x, int y);
// The frames counted since the last ScrollToPieceScript (3 at most); -1 before any.
QString PieceFramesScript();

}  // namespace webshare
