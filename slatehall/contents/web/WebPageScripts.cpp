#include "slatehall/contents/web/WebPageScripts.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace webshare {
namespace {

// Finds the document under the probe point, descending into frames of the same origin.
const char* const kFindDocument = R"JS(
function findDocument(doc, px, py) {
  for (var depth = 0; doc && depth < 16; ++depth) {
    var el = doc.elementFromPoint(px, py);
    if (!el) return null;
    if (el.tagName !== "FRAME" && el.tagName !== "IFRAME") return doc;
    var inner = null;
    try { inner = el.contentDocument; } catch (e) { inner = null; }
    doc = inner;
  }
  return null;
}
)JS";

// The height of the whole document. The body's scroll height leaves out the margins
// that collapse through it (its own and its first and last children's) and whatever is
// placed outside it; the root element's box holds those margins, and the document's
// scroll height holds everything once the page is taller than its view (for a shorter
// page it is the view's height, not the page's).
const char* const kWholeHeight = R"JS(
function wholeHeight(doc) {
  var root = doc.documentElement, body = doc.body;
  var height = body ? body.scrollHeight : 0;
  if (!root) return height;
  var style = doc.defaultView ? doc.defaultView.getComputedStyle(root) : null;
  var margins = style ? (parseFloat(style.marginTop) || 0) + (parseFloat(style.marginBottom) || 0) : 0;
  height = Math.max(height, Math.ceil(root.getBoundingClientRect().height + margins));
  var scroller = doc.scrollingElement || root;
  if (scroller.scrollHeight > scroller.clientHeight) height = Math.max(height, scroller.scrollHeight);
  return height;
}
)JS";

QString Quoted(const QString& text)
{
    // A JSON array of one string is a valid script literal; strip the brackets.
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

}  // namespace

QString ReadScrollOffsetScript(int probeX, int probeY)
{
    return QStringLiteral("(function(px, py) {%1\n"
                          "  var doc = findDocument(document, px, py);\n"
                          "  if (!doc || !doc.body) return null;\n"
                          "  var x = doc.body.scrollLeft, y = doc.body.scrollTop;\n"
                          "  if (x === 0 && y === 0 && doc.documentElement) {\n"
                          "    x = doc.documentElement.scrollLeft; y = doc.documentElement.scrollTop;\n"
                          "  }\n"
                          "  return [Math.round(x), Math.round(y)];\n"
                          "})(%2, %3)")
        .arg(QString::fromLatin1(kFindDocument))
        .arg(probeX)
        .arg(probeY);
}

QString ApplyScrollOffsetScript(int probeX, int probeY, int x, int y)
{
    return QStringLiteral("(function(px, py, x, y) {%1\n"
                          "  var doc = findDocument(document, px, py);\n"
                          "  if (!doc || !doc.body) return null;\n"
                          "  doc.body.scrollLeft = x; doc.body.scrollTop = y;\n"
                          "  if (doc.body.scrollLeft === 0 && doc.body.scrollTop === 0 && (x !== 0 || y !== 0)\n"
                          "      && doc.documentElement) {\n"
                          "    doc.documentElement.scrollLeft = x; doc.documentElement.scrollTop = y;\n"
                          "  }\n"
                          "  return true;\n"
                          "})(%2, %3, %4, %5)")
        .arg(QString::fromLatin1(kFindDocument))
        .arg(probeX)
        .arg(probeY)
        .arg(x)
        .arg(y);
}

QString PrepareCaptureScript(bool touchScroll)
{
    // The root's scroll bars are hidden first (a script still scrolls it), so that the
    // sizes are those of the page as the pieces show it.
    return QStringLiteral("(function(touchScroll) {%1\n"
                          "  var b = document.body, root = document.documentElement;\n"
                          "  if (!b || !root) return null;\n"
                          "  var saved = b.style.borderStyle, overflow = root.style.overflow;\n"
                          "  var x = window.scrollX, y = window.scrollY;\n"
                          "  b.style.borderStyle = 'none';\n"
                          "  root.style.overflow = 'hidden';\n"
                          "  if (touchScroll) b.setAttribute('scroll', 'no');\n"
                          "  return [saved, b.scrollWidth, wholeHeight(document), document.title, overflow,\n"
                          "          Math.round(x), Math.round(y)];\n"
                          "})(%2)")
        .arg(QString::fromLatin1(kWholeHeight), touchScroll ? QStringLiteral("true") : QStringLiteral("false"));
}

QString RestoreCaptureScript(const QString& savedBorderStyle, const QString& savedOverflow, int x, int y,
                             bool touchScroll)
{
    return QStringLiteral("(function(saved, overflow, x, y, touchScroll) {\n"
                          "  var b = document.body, root = document.documentElement;\n"
                          "  if (root) root.style.overflow = overflow;\n"
                          "  window.scrollTo(x, y);\n"
                          "  if (!b) return false;\n"
                          "  b.style.borderStyle = saved;\n"
                          "  if (touchScroll) b.setAttribute('scroll', 'auto');\n"
                          "  return true;\n"
                          "})(%1, %2, %3, %4, %5)")
        .arg(Quoted(savedBorderStyle), Quoted(savedOverflow))
        .arg(x)
        .arg(y)
        .arg(touchScroll ? QStringLiteral("true") : QStringLiteral("false"));
}

// The frames the page begins after the scroll: the first commits it, the later ones
// begin only once it has been drawn.
QString ScrollToPieceScript(int x, int y)
{
    return QStringLiteral("(function(x, y) {\n"
                          "  window.scrollTo(x, y);\n"
                          "  var mark = {frames: 0};\n"
                          "  window.__webCapturePiece = mark;\n"
                          "  var next = function() { if (++mark.frames < 3) requestAnimationFrame(next); };\n"
                          "  requestAnimationFrame(next);\n"
                          "  return [Math.round(window.scrollX), Math.round(window.scrollY)];\n"
                          "})(%1, %2)")
        .arg(x)
        .arg(y);
}

QString PieceFramesScript()
{
    return QStringLiteral("(window.__webCapturePiece ? window.__webCapturePiece.frames : -1)");
}

}  // namespace webshare
