#pragma once
// Helpers of the page host's tests: a page host showing our geometry page or a small
// test page, scripts evaluated in the page, and the artifact folder for screenshots.
#include <QDir>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "planiform/GGBHtmlViewerDlg.h"
#include "planiform/GGBPageAddress.h"
#include "planiform/PlaniformSkin.h"
#include "testing/PumpEvents.h"
#include "testing/ReviewPictures.h"
#include "testing/TestFolder.h"
#include "uikit/Language.h"

namespace pagetest {

constexpr std::chrono::seconds kPageWait{30};

inline void LoadPlaniformSkin()
{
    InitSkinTables(PlaniformSkinTables());
    ChangeSkinLanguage(1042);
    InitSkinResources();
}

// The engine's own view behind the page host's browser (the tests link Qt WebEngine).
inline QWebEngineView* EngineView(CGGBHtmlViewerDlg& host)
{
    return qobject_cast<QWebEngineView*>(host.Browser()->Widget());
}

// Evaluates the script in the page's own scripts' world; an invalid value when the
// page does not answer.
inline QVariant Evaluate(CGGBHtmlViewerDlg& host, const QString& script)
{
    auto result = std::make_shared<std::optional<QVariant>>();
    EngineView(host)->page()->runJavaScript(script, [result](const QVariant& value) { *result = value; });
    PumpUntil([&] { return result->has_value(); }, kPageWait);
    return result->value_or(QVariant());
}

inline bool WaitLoaded(CGGBHtmlViewerDlg& host, QSignalSpy& loaded)
{
    return PumpUntil([&] { return !loaded.isEmpty(); }, kPageWait) && loaded.takeFirst().at(0).toBool();
}

// Shows a test page given as HTML; false when it does not load.
inline bool LoadHtml(CGGBHtmlViewerDlg& host, const QString& html)
{
    QSignalSpy loaded(EngineView(host)->page(), &QWebEnginePage::loadFinished);
    EngineView(host)->setHtml(html, QUrl(QStringLiteral("file:///test/")));
    return WaitLoaded(host, loaded);
}

// A page host of 800 x 600, shown, on a test page given as HTML.
inline std::unique_ptr<CGGBHtmlViewerDlg> HostWithHtml(const QString& html, CGGBHtmlViewerDlg::TickSource ticks = {})
{
    auto host = std::make_unique<CGGBHtmlViewerDlg>(nullptr, std::move(ticks));
    host->resize(800, 600);
    host->show();
    QSignalSpy loaded(EngineView(*host)->page(), &QWebEnginePage::loadFinished);
    WaitLoaded(*host, loaded);  // the placeholder
    if (!LoadHtml(*host, html))
        return nullptr;
    return host;
}

// A page host of 800 x 600, shown, on our geometry page once it reports ready.
inline std::unique_ptr<CGGBHtmlViewerDlg> HostWithGeometryPage(QSize size = {800, 600})
{
    auto host = std::make_unique<CGGBHtmlViewerDlg>();
    host->resize(size);
    host->show();
    host->ShowPage(GetGGBPageAddress(L""));
    if (!PumpUntil([&] { return host->IsGGBPageReady() && host->GetPageValue() == L"GGBInit"; }, kPageWait))
        return nullptr;
    return host;
}

// The review folder when one is named (testing/ReviewPictures.h), else this test
// program's own temporary folder.
inline QString ArtifactFolder()
{
    static const TestFolder own;
    return QString::fromStdString(PictureFolder(own.Path()).string());
}

// ---- archives built here, honest or not

struct ZipEntry {
    std::string name;
    std::string data;
    int level = 9;                          // -1: stored
    std::optional<std::uint32_t> declared;  // the size the directory gives (the true one when none)
};

inline std::string RawDeflate(const std::string& data, int level)
{
    z_stream stream{};
    deflateInit2(&stream, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline void Put16(std::string& out, unsigned v) { out += static_cast<char>(v & 0xFF); out += static_cast<char>((v >> 8) & 0xFF); }
inline void Put32(std::string& out, std::uint32_t v) { Put16(out, v & 0xFFFF); Put16(out, v >> 16); }

inline std::string Zip(const std::vector<ZipEntry>& entries)
{
    std::string body;
    std::string central;
    for (const ZipEntry& e : entries) {
        const std::string packed = e.level < 0 ? e.data : RawDeflate(e.data, e.level);
        const std::uint32_t size = e.declared.value_or(static_cast<std::uint32_t>(e.data.size()));
        // The CRC of what the directory claims: an honest prefix for a lying size.
        const std::string claimed = e.data.substr(0, std::min<std::size_t>(size, e.data.size()));
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(claimed.data()), static_cast<uInt>(claimed.size())));
        const auto method = static_cast<unsigned>(e.level < 0 ? 0 : 8);
        std::string local;
        Put32(local, 0x04034b50); Put16(local, 20); Put16(local, 0); Put16(local, method); Put32(local, 0x210000);
        Put32(local, crc); Put32(local, static_cast<std::uint32_t>(packed.size())); Put32(local, size);
        Put16(local, static_cast<unsigned>(e.name.size())); Put16(local, 0);
        std::string entry;
        Put32(entry, 0x02014b50); Put16(entry, 20); Put16(entry, 20); Put16(entry, 0); Put16(entry, method);
        Put32(entry, 0x210000); Put32(entry, crc); Put32(entry, static_cast<std::uint32_t>(packed.size()));
        Put32(entry, size); Put16(entry, static_cast<unsigned>(e.name.size())); Put16(entry, 0); Put16(entry, 0);
        Put16(entry, 0); Put16(entry, 0); Put32(entry, 0); Put32(entry, static_cast<std::uint32_t>(body.size()));
        central += entry + e.name;
        body += local + e.name + packed;
    }
    std::string end;
    Put32(end, 0x06054b50); Put16(end, 0); Put16(end, 0); Put16(end, static_cast<unsigned>(entries.size()));
    Put16(end, static_cast<unsigned>(entries.size())); Put32(end, static_cast<std::uint32_t>(central.size()));
    Put32(end, static_cast<std::uint32_t>(body.size())); Put16(end, 0);
    return body + central + end;
}

inline std::wstring Base64(const std::string& bytes)
{
    const QByteArray text = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64();
    return std::wstring(text.begin(), text.end());
}

// A construction of `points` free points (and padding text in a comment).
inline std::string PointsXml(int points, std::size_t padding = 0)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<geogebra format=\"5.0\">\n<construction>\n";
    for (int i = 0; i < points; ++i)
        xml += "<element type=\"point\" label=\"P_" + std::to_string(i) + "\">\n\t<show object=\"true\" label=\"true\"/>\n"
               "\t<coords x=\"" + std::to_string(i % 37) + "\" y=\"" + std::to_string(i % 23) + "\" z=\"1\"/>\n</element>\n";
    xml += "</construction>\n";
    if (padding)
        xml += "<!-- " + std::string(padding, 'x') + " -->\n";
    return xml + "</geogebra>\n";
}

}  // namespace pagetest
