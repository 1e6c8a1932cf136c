#pragma once
// Helpers of the page host's tests: a page host showing our geometry page or a small
// test page, scripts evaluated in the page, the artifact folder for screenshots, and
// the archives the tests build.
#include <QDir>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>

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
#include "planiform/tests/GgbArchives.h"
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
// page does not answer within the wait.
inline QVariant Evaluate(CGGBHtmlViewerDlg& host, const QString& script,
                         std::chrono::milliseconds wait = kPageWait)
{
    auto result = std::make_shared<std::optional<QVariant>>();
    EngineView(host)->page()->runJavaScript(script, [result](const QVariant& value) { *result = value; });
    PumpUntil([&] { return result->has_value(); }, wait);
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

// Waits until the page has opened and drawn the document it was given (it draws in
// slices, answering meanwhile); false when it is still drawing after the page wait.
inline bool WaitDrawn(CGGBHtmlViewerDlg& host)
{
    return PumpUntil([&] { return Evaluate(host, QStringLiteral("ggbPageState().drawing")) == QVariant(false); },
                     kPageWait);
}

// Gives the page a document and waits until it is drawn.
inline bool SetAndDraw(CGGBHtmlViewerDlg& host, const std::wstring& text)
{
    return host.SetGGBPageValue(text) && WaitDrawn(host);
}

// The review folder when one is named (testing/ReviewPictures.h), else this test
// program's own temporary folder.
inline QString ArtifactFolder()
{
    static const TestFolder own;
    return QString::fromStdString(PictureFolder(own.Path()).string());
}

}  // namespace pagetest
