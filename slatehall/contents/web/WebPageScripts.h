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
// Prepares the body for a capture: saves its inline border style and sets it to "none"
// and, with `touchScroll`, sets its scroll attribute to "no". [saved border style,
// the body's scroll width, the document's whole height, title], or null without a body.
QString PrepareCaptureScript(bool touchScroll);
// Puts the saved border style back and, with `touchScroll`, sets the scroll attribute to
// "auto".
QString RestoreCaptureScript(const QString& savedBorderStyle, bool touchScroll);
// [innerWidth, innerHeight] of the window.
QString ViewportSizeScript();

}  // namespace webshare
