// The main program's login dialog as a process on a private X server, used with real
// input (XTest): a wrong password gets the box that says the id or password is wrong;
// the same login while the classroom server hangs (SIGSTOP) gets another box, which names
// the server that did not answer and leaves the password alone; once the server goes on,
// the same password logs in. The program's log says which box it showed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/ClassroomServer.h"
#include "testing/ProgramChild.h"
#include "testing/TestFolder.h"
#include "testing/XvfbServer.h"

// Xlib's macros (None, Bool, Status) would break the headers before it.
#include "testing/XTestInput.h"

using namespace std::chrono_literals;

namespace {

constexpr int kScreenWidth = 1600, kScreenHeight = 900;
// The login dialog's id field, from its top left corner.
constexpr int kLoginIdX = 188, kLoginIdY = 101;
// A login the server leaves unanswered ends after the gate's own wait (about 20 s).
constexpr auto kBoxTimeout = 90s;

// The classroom server hangs while the object lives, and goes on at its end whatever the
// test's outcome (the other tests of the program share it).
class HungServer {
public:
    explicit HungServer(ClassroomServer& server) : m_server(server) { m_server.Pause(); }
    ~HungServer() { m_server.Resume(); }
    HungServer(const HungServer&) = delete;
    HungServer& operator=(const HungServer&) = delete;

private:
    ClassroomServer& m_server;
};

class LoginRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xvfb.Running());
        ASSERT_TRUE(person.Connected());
        ::setenv("VARSK_RUNTIME_DIR", (folder / "run").c_str(), 1);
        ::unsetenv("VARSK_LOG_DIR");  // the log goes to the program's standard error
        server.Clear();
    }
    void TearDown() override
    {
        if (program)
            program->Terminate();
        ::unsetenv("VARSK_RUNTIME_DIR");
    }

    // The program without a user on its switch line, on the private X server: its login
    // dialog, once it has drawn its fields.
    std::optional<XTestInput::WindowPlace> StartAtTheLogin()
    {
        const char* platformBefore = std::getenv("QT_QPA_PLATFORM");
        const std::string platform = platformBefore ? platformBefore : "";
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("DISPLAY", xvfb.Display().c_str(), 1);
        program = std::make_unique<ProgramChild>(
            "Inkvale",
            std::vector<std::string>{"/SIP:127.0.0.1", "/MSP:" + std::to_string(server.Port()), "/PID:VELQUOR",
                                     "/CAP:Inkvale", "/LID:1033"},
            folder / "inkvale.err");
        if (platformBefore)
            ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
        else
            ::unsetenv("QT_QPA_PLATFORM");
        EXPECT_TRUE(program->Spawned());
        return person.WaitForWindow("Log in", 120s);
    }

    // Types the id and the password over what the fields hold, and Enter.
    void LogIn(const XTestInput::WindowPlace& login, const std::string& password)
    {
        person.Click(login.x + kLoginIdX, login.y + kLoginIdY);
        ASSERT_TRUE(XTestInput::WaitFor([&] { return person.HasFocus(login.id); }, 60s))
            << "the login dialog did not take the keyboard";
        person.Key(XK_a, {XK_Control_L});
        person.Type("hanbit-t01");
        person.Key(XK_Tab);
        person.Key(XK_a, {XK_Control_L});
        person.Type(password);
        person.Key(XK_Return);
    }

    // The program's box over the login dialog (titled as the program), its picture, and
    // Return, which closes it; empty when none came.
    XTestInput::Shot AnswerBox(const XTestInput::WindowPlace& login)
    {
        const auto box = person.WaitForWindow("Inkvale", kBoxTimeout, [&](const XTestInput::WindowPlace& w) {
            return w.id != login.id && w.width < kScreenWidth && w.height < kScreenHeight;
        });
        if (!box) {
            std::string windows;
            for (const XTestInput::WindowPlace& w : person.Windows(""))
                windows += " '" + w.title + "' " + std::to_string(w.width) + "x" + std::to_string(w.height);
            ADD_FAILURE() << "no box after the login; windows:" << windows << "; the program said:\n" << Said();
            return {};
        }
        EXPECT_TRUE(XTestInput::WaitFor([&] { return person.HasFocus(box->id); }, 60s));
        const XTestInput::Shot shot = person.Grab(box->x, box->y, box->width, box->height);
        person.Key(XK_Return);
        EXPECT_TRUE(XTestInput::WaitFor(
            [&] {
                for (const XTestInput::WindowPlace& w : person.Windows("Inkvale"))
                    if (w.id == box->id)
                        return false;
                return true;
            },
            60s))
            << "the box did not close";
        return shot;
    }

    std::string Said() { return TestFolder::Read(folder / "inkvale.err"); }

    ClassroomServer& server = ClassroomServer::Shared();
    XvfbServer xvfb{kScreenWidth, kScreenHeight};
    XTestInput person{xvfb.Display()};
    TestFolder folder;
    std::unique_ptr<ProgramChild> program;
};

TEST_F(LoginRun, AServerThatDoesNotAnswerIsNotAWrongPassword)
{
    const auto login = StartAtTheLogin();
    ASSERT_TRUE(login) << "no login dialog; the program said:\n" << Said();
    const std::string address = "127.0.0.1:" + std::to_string(server.Port());
    const std::string refused = "the classroom server refused the id or password of HANBIT-T01";
    const std::string silent = "the classroom server " + address + " did not answer the login of HANBIT-T01";

    ASSERT_NO_FATAL_FAILURE(LogIn(*login, "wrong-pass"));
    const XTestInput::Shot wrongBox = AnswerBox(*login);
    ASSERT_FALSE(wrongBox.Empty());
    EXPECT_NE(Said().find(refused), std::string::npos) << Said();
    EXPECT_EQ(Said().find(silent), std::string::npos) << Said();

    XTestInput::Shot silentBox;
    {
        HungServer hung(server);
        ASSERT_NO_FATAL_FAILURE(LogIn(*login, "tutor-pass"));
        silentBox = AnswerBox(*login);
    }
    ASSERT_FALSE(silentBox.Empty());
    EXPECT_NE(Said().find(silent), std::string::npos) << Said();
    EXPECT_EQ(Said().find(refused), Said().rfind(refused)) << "the hung server's login was taken as refused:\n"
                                                            << Said();
    // The person sees another box, not the wrong password's again.
    EXPECT_GT(wrongBox.Differing(silentBox), 100u);

    // The server goes on: the same password logs in, to the main window.
    ASSERT_NO_FATAL_FAILURE(LogIn(*login, "tutor-pass"));
    EXPECT_TRUE(person.WaitForWindow("Inkvale", 120s, [](const XTestInput::WindowPlace& w) {
        return w.width == kScreenWidth;
    })) << "no main window after the server went on; the program said:\n"
        << Said();
}

}  // namespace
