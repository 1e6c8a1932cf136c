// The credentials dialog asked from a download worker: the answer typed on the GUI
// thread comes back to the worker, the owner is the window named, and a worker told to
// stop gives up without anybody being asked afterwards.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QWidget>

#include <atomic>
#include <thread>

#include "platform/ui/CredentialsDialog.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"
#include "testing/PumpEvents.h"

using namespace platform;

TEST(CredentialsDialog, AWorkerGetsWhatWasTypedOnTheGuiThread)
{
    QWidget owner;
    std::vector<std::wstring> prompts;
    QWidget* parent = nullptr;
    ScopedModalAnswerer answer([&](ModalRequest& request) {
        prompts.push_back(request.text);
        parent = request.dialog->parentWidget();
        EXPECT_EQ(request.dialog->findChild<QLineEdit*>(QStringLiteral("user"))->text(), QStringLiteral("kim"));
        request.dialog->findChild<QLineEdit*>(QStringLiteral("user"))->setText(QStringLiteral("lee"));
        request.dialog->findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("s3cret"));
        return prompts.size() == 1 ? IDOK : IDCANCEL;
    });
    const HWND handle = HandleOf(&owner);
    Credentials typed{L"kim", L""};
    std::atomic<int> result{-1};
    std::thread worker([&] { result = AskCredentials(handle, CredentialsPrompt(401, L"web.test"), typed) ? 1 : 0; });
    EXPECT_TRUE(PumpUntil([&] { return result != -1; }));
    worker.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(typed.user, L"lee");
    EXPECT_EQ(typed.password, L"s3cret");
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], L"The web server web.test asks for a user name and password.");
    EXPECT_EQ(parent, &owner);

    // Cancel leaves the credentials as they were.
    Credentials kept{L"kim", L"old"};
    EXPECT_FALSE(AskCredentials(handle, CredentialsPrompt(407, L"web.test"), kept));
    EXPECT_EQ(prompts.back(), L"The proxy asks for a user name and password for web.test.");
    EXPECT_EQ(kept.user, L"kim");
    EXPECT_EQ(kept.password, L"old");
}

TEST(CredentialsDialog, AWorkerThatIsStoppedGivesUpAndNobodyIsAskedLater)
{
    int asked = 0;
    ScopedModalAnswerer answer([&](ModalRequest&) {
        ++asked;
        return IDOK;
    });
    std::atomic<bool> stop{false};
    std::atomic<int> result{-1};
    Credentials typed;
    // The GUI thread is busy (it does not run its events) until the worker has given up.
    std::thread worker([&] { result = AskCredentials(HWND(), L"prompt", typed, [&] { return stop.load(); }) ? 1 : 0; });
    stop = true;
    worker.join();
    EXPECT_EQ(result, 0);
    QCoreApplication::processEvents();  // the question posted to the GUI thread is handled
    EXPECT_EQ(asked, 0);
}
