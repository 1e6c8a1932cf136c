#include "planiform/GGBPageScripts.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace ggbpage {
namespace {

QString ValueElement() { return Literal(QString::fromLatin1(kValueElement)); }

QString JsonArray(const CStringArray& items)
{
    QJsonArray array;
    for (const std::wstring& item : items)
        array.append(QString::fromStdWString(item));
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

}  // namespace

QString Literal(const QString& text)
{
    // A JSON array of one string is a valid script literal; strip the brackets.
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

QString CallScript(const std::wstring& function, const CStringArray& args)
{
    return QStringLiteral("(function (name, args) {\n"
                          "  var f = window[name];\n"
                          "  if (typeof f !== 'function') return false;\n"
                          "  try { f.apply(window, args); } catch (e) { return false; }\n"
                          "  return true;\n"
                          "})(") +
           Literal(QString::fromStdWString(function)) + QStringLiteral(", ") + JsonArray(args) + QStringLiteral(")");
}

QString ReadValueScript()
{
    return QStringLiteral("(function (id) {\n"
                          "  var e = document.getElementById(id);\n"
                          "  return e && ('value' in e) ? String(e.value) : null;\n"
                          "})(") +
           ValueElement() + QStringLiteral(")");
}

QString FetchDocumentScript()
{
    return QStringLiteral("(function (id, name) {\n"
                          "  var e = document.getElementById(id), f = window[name];\n"
                          "  if (!e || !('value' in e) || typeof f !== 'function') return null;\n"
                          "  e.value = '';\n"
                          "  try { f(''); } catch (x) { return null; }\n"
                          "  return String(e.value);\n"
                          "})(") +
           ValueElement() + QStringLiteral(", ") + Literal(QString::fromStdWString(kGetValue)) + QStringLiteral(")");
}

QString ShareBridgeScript(const QString& webChannelScript)
{
    // Clicks that come before the channel is up wait for it, in order.
    return webChannelScript + QStringLiteral("\n(function (valueId, shareId, receiverName) {\n"
                                             "  var receiver = null, waiting = [];\n"
                                             "  document.addEventListener('click', function (event) {\n"
                                             "    var t = event.target;\n"
                                             "    if (!t || !t.closest || !t.closest('#' + shareId)) return;\n"
                                             "    var e = document.getElementById(valueId);\n"
                                             "    var value = e && ('value' in e) ? String(e.value) : '';\n"
                                             "    if (receiver) receiver.updatedUIView(value); else waiting.push(value);\n"
                                             "  });\n"
                                             "  new QWebChannel(qt.webChannelTransport, function (channel) {\n"
                                             "    receiver = channel.objects[receiverName];\n"
                                             "    waiting.forEach(function (v) { receiver.updatedUIView(v); });\n"
                                             "    waiting = [];\n"
                                             "  });\n"
                                             "})(") +
           ValueElement() + QStringLiteral(", ") + Literal(QString::fromLatin1(kShareElement)) + QStringLiteral(", ") +
           Literal(QString::fromLatin1(kShareReceiver)) + QStringLiteral(")");
}

}  // namespace ggbpage
