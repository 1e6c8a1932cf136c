// The wait dialog over a page host: ends with IDOK on the tick after the page is ready,
// its button cancels only while the page is not ready.
#include <gtest/gtest.h>

#include <QAbstractButton>

#include "planiform/GGBLoadCheckDlg.h"
#include "planiform/tests/PageTestSupport.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"

using namespace pagetest;

namespace {

QString Page(const char* value)
{
    return QStringLiteral("<html><body><input id=\"ggbvalue\" value=\"%1\"></body></html>").arg(QLatin1String(value));
}

QAbstractButton* CancelButton(QDialog* dialog)
{
    return qobject_cast<QAbstractButton*>(platform::GetDlgItem(dialog, CGGBLoadCheckDlg::kCancelButtonId));
}

}  // namespace

TEST(CGGBLoadCheckDlg, TheButtonAfterTheReadyPageDoesNotCancelTheNextTickEndsWithOk)
{
    LoadPlaniformSkin();
    auto host = HostWithHtml(Page("GGBInit"));
    ASSERT_TRUE(host);
    ASSERT_TRUE(host->IsGGBPageReady());
    bool openAfterPress = false;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        QDialog* dialog = request.dialog;
        dialog->grab().save(ArtifactFolder() + QStringLiteral("/ggb_wait_dialog.png"));
        QAbstractButton* button = CancelButton(dialog);
        if (!button)
            return IDABORT;
        EXPECT_EQ(button->text(), QStringLiteral("취소"));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("GeoGebra"));
        button->click();
        openAfterPress = dialog->isVisible();
        PumpUntil([&] { return !dialog->isVisible(); }, std::chrono::seconds(10));
        return IDABORT;
    });
    CGGBLoadCheckDlg dialog([&] { return host.get(); }, nullptr);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(openAfterPress);
}

TEST(CGGBLoadCheckDlg, TheButtonCancelsWhileThePageIsNotReadyOrThereIsNoPage)
{
    LoadPlaniformSkin();
    auto host = HostWithHtml(Page("loading"), [] { return DWORD{0}; });
    ASSERT_TRUE(host);
    for (const bool withHost : {true, false}) {
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
            QAbstractButton* button = CancelButton(request.dialog);
            if (button)
                button->click();
            return IDABORT;
        });
        CGGBLoadCheckDlg dialog([&]() -> CGGBHtmlViewerDlg* { return withHost ? host.get() : nullptr; }, nullptr);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL) << withHost;
    }
    EXPECT_FALSE(host->IsGGBPageReady());
}

TEST(CGGBLoadCheckDlg, WaitsUntilThePageReportsReady)
{
    LoadPlaniformSkin();
    auto host = HostWithHtml(Page("loading"), [] { return DWORD{0}; });
    ASSERT_TRUE(host);
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        QDialog* dialog = request.dialog;
        PumpFor(std::chrono::milliseconds(1200));
        EXPECT_TRUE(dialog->isVisible()) << "a tick went by without the page";
        Evaluate(*host, QStringLiteral("document.getElementById('ggbvalue').value = 'GGBInit'"));
        PumpUntil([&] { return !dialog->isVisible(); }, std::chrono::seconds(10));
        return IDABORT;
    });
    CGGBLoadCheckDlg dialog([&] { return host.get(); }, nullptr);
    EXPECT_EQ(dialog.DoModal(), IDOK);
}
