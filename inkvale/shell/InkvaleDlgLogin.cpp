// The main dialog's login sequence: who works in this run, and who owns the class.
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/DeviceLoginId.h"
#include "inkvale/shell/DlgLogin.h"
#include "inkvale/shell/DlgSelectUser.h"
#include "inkvale/shell/InkvaleDlg.h"
#include "inkvale/shell/SchoolUser.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/shell/ShellMessageBox.h"
#include "inkvale/shell/WebLogin.h"
#include "platform/ModuleLog.h"
#include "quillpad/Quillpad.h"
#include "slatehall/Slatehall.h"

namespace {

// The file server's top room and room of the board's server folders.
constexpr DWORD kFileServerTopRoom = 1;
constexpr DWORD kFileServerRoom = 9999;
constexpr int kStudentListAny = -1;

}  // namespace

// A user id given on the switch line ("/UID:") is the user of the run: the portal has
// logged the user in already. Otherwise the login dialog asks; then a tutor owns the
// class and hands the school's students to the board, a student picks the tutor who
// owns it. Giving up anywhere ends the program.
BOOL CInkvaleDlg::RunLoginSequence()
{
    CClientConfig& config = m_context.Config();
    if (config.m_bUserIdGiven)
        return TRUE;
    CLoginDlg login(config, this);
    login.SetWebLoginRunner([&config](QWidget* parent) {
        CSocialLoginExDlg web(config, parent);
        return web.DoModal();
    });
    if (login.DoModal() == IDCANCEL) {
        m_context.PostCloseToMainWindow();
        return FALSE;
    }
    if (config.m_bAutoLogin) {
        MakeDeviceLoginId(config);
        ApplyUserToBoards();
        return TRUE;
    }
    // The web login has set the user and the owner itself; it fills no user record,
    // so the school roads below have nothing to go by.
    if (login.UsedWebLogin()) {
        ApplyUserToBoards();
        return TRUE;
    }
    const stSCHOOL_USERtag& user = g_schoolUser.m_user;
    if (user.istutor) {
        config.m_szOwnerId = user.identification;
        if (!CSchoolUser::LoadStudentList(g_schoolUser.m_students, kStudentListAny, user.school)) {
            ShowStudentInfoFailedBox(this, config.m_szCaption.c_str());
            return FALSE;
        }
        for (const stSCHOOL_USERtag& student : g_schoolUser.m_students)
            SLATEHALL_AddStudent(student.identification.c_str(), student.name.c_str());
        ApplyUserToBoards();
        return TRUE;
    }
    if (!CSchoolUser::LoadTutorList(user.school, g_schoolUser.m_tutors)) {
        platform::LogWriteln(FALSE, L"CInkvaleDlg::RunLoginSequence => no tutor list for %s", user.school.c_str());
        return FALSE;
    }
    CSelectUserDlg select(config, this);
    if (select.DoModal() == IDCANCEL)
        return FALSE;
    ApplyUserToBoards();
    return TRUE;
}

// The user and the class owner go to both boards; the user is a member of the class
// unless user and owner are the same.
void CInkvaleDlg::ApplyUserToBoards()
{
    const CClientConfig& config = m_context.Config();
    SLATEHALL_SetUserInfo(config.m_szUserId.c_str(), config.m_szUserName.c_str());
    SLATEHALL_SetOwnerID(config.m_szOwnerId.c_str());
    SLATEHALL_SetUserType(IsOwner(config) ? USERTYPE_OWNER : USERTYPE_MEMBER);
    QUILLPAD_SetUserInfo(config.m_szUserId.c_str(), config.m_szUserName.c_str());
    QUILLPAD_SetOwnerID(config.m_szOwnerId.c_str());
    SLATEHALL_SetFileServerInfo(config.m_szFileServerAddr.c_str(), config.m_nFileServerPort, kFileServerTopRoom,
                                kFileServerRoom, config.m_szUserId.c_str(), config.m_szUserName.c_str());
    SLATEHALL_SetFileStoragePath(config.m_szBoardFilesDir.c_str());
}
