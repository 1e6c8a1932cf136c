// The web view's engine is a module loaded when the first view is made: before that
// the program maps none of Qt WebEngine; a missing module leaves a view that says why
// and does nothing, as does an engine that cannot start (run as root with its sandbox
// on); the real module, loaded late, shows the page without its start-up report on the
// standard error.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "testing/MappedLibrary.h"
#include "testing/TestFolder.h"
#include "uikit/web/HtmlURLView.h"

namespace {

constexpr int kLoadMs = 30000;

class RecordingView : public CHtmlURLView {
public:
    std::wstring completed;

protected:
    void OnDocumentComplete(const std::wstring& address) override { completed = address; }
};

std::optional<QVariant> Evaluate(CHtmlURLView& view, const QString& script)
{
    std::optional<QVariant> value;
    view.Browser()->RunJavaScript(script, [&](const QVariant& v) { value = v; });
    if (!QTest::qWaitFor([&] { return value.has_value(); }, kLoadMs))
        return std::nullopt;
    return value;
}

TEST(HtmlURLView, EngineLoadsWithTheFirstViewAndAMissingModuleSaysWhy)
{
    ASSERT_FALSE(LibraryMapped("libQt6WebEngineCore")) << "the program maps Qt WebEngine before any view";

    uikit::SetWebBrowserModule("UikitWebEngineMissing");
    {
        RecordingView view;
        const std::wstring error = uikit::WebBrowserError();
        EXPECT_NE(error.find(L"libUikitWebEngineMissing.so"), std::wstring::npos) << QString::fromStdWString(error).toStdString();
        auto* notice = qobject_cast<QLabel*>(view.Browser()->Widget());
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->text().contains(QString::fromStdWString(error)));
        view.Navigate2(L"http://127.0.0.1:9/");
        view.GoBack();
        view.Refresh();
        EXPECT_EQ(view.GetLocationURL(), L"");
        EXPECT_FALSE(view.GetBusy());
        const std::optional<QVariant> value = Evaluate(view, QStringLiteral("1 + 1"));
        ASSERT_TRUE(value.has_value());
        EXPECT_FALSE(value->isValid());
    }
    EXPECT_FALSE(LibraryMapped("libQt6WebEngineCore"));

    uikit::SetWebBrowserModule("");
    if (::geteuid() == 0) {
        // As root with the sandbox on, the engine would end the whole process at its
        // first page: the view says why instead, and the engine is not started.
        const std::string sandbox = std::getenv("QTWEBENGINE_DISABLE_SANDBOX") ? std::getenv("QTWEBENGINE_DISABLE_SANDBOX") : "";
        ::unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        {
            RecordingView view;
            view.resize(400, 300);
            view.show();
            auto* notice = qobject_cast<QLabel*>(view.Browser()->Widget());
            ASSERT_NE(notice, nullptr);
            EXPECT_TRUE(notice->text().contains(QStringLiteral("sandbox"))) << notice->text().toStdString();
            view.Navigate2(L"http://127.0.0.1:9/");
            EXPECT_EQ(view.GetLocationURL(), L"");
        }
        EXPECT_FALSE(LibraryMapped("libQt6WebEngineCore"));
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", sandbox.empty() ? "1" : sandbox.c_str(), 1);
    }
    TestFolder folder;
    TestFolder::Write(folder / "page.html", "<html><head><title>late engine</title></head><body>hello</body></html>");
    // The engine's start-up report (its GL context and switches, at the info level)
    // stays off the program's terminal.
    ::testing::internal::CaptureStderr();
    RecordingView view;
    view.resize(400, 300);
    view.show();
    EXPECT_EQ(uikit::WebBrowserError(), L"");
    EXPECT_TRUE(LibraryMapped("libQt6WebEngineCore"));
    EXPECT_EQ(std::string(view.Browser()->Widget()->metaObject()->className()), "QWebEngineView");
    view.Navigate2((folder / "page.html").wstring());
    const bool completed = QTest::qWaitFor([&] { return !view.completed.empty(); }, kLoadMs);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("qt.webenginecontext"), std::string::npos) << said;
    ASSERT_TRUE(completed);
    EXPECT_NE(view.completed.find(L"page.html"), std::wstring::npos);
    EXPECT_EQ(view.GetLocationURL(), view.completed);
    const std::optional<QVariant> title = Evaluate(view, QStringLiteral("document.title + '/' + document.body.textContent"));
    ASSERT_TRUE(title.has_value());
    EXPECT_EQ(title->toString(), QStringLiteral("late engine/hello"));
}

}  // namespace
