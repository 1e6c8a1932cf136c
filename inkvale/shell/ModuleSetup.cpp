#include "inkvale/shell/ModuleSetup.h"

#include <stdexcept>

#include "inkvale/record/Tapewright.h"
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/shell/ShellHelpers.h"
#include "markscan/Markscan.h"
#include "media/eyeglen/Eyeglen.h"
#include "media/lensreel/Lensreel.h"
#include "media/stowkeep/Stowkeep.h"
#include "platform/Profile.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"

namespace {

constexpr int kDefaultSitePort = 10446;
constexpr int kHighestPort = 65535;

}  // namespace

int SiteServerPort()
{
    const std::wstring shipped = platform::ReadProfileString(ShippedInkvaleSettingsFile(), L"SERVER", L"SitePort", L"");
    const std::wstring value = platform::ReadProfileString(InkvaleSettingsFile(), L"SERVER", L"SitePort", shipped);
    try {
        std::size_t used = 0;
        const int port = std::stoi(value, &used);
        if (used == value.size() && port >= 1 && port <= kHighestPort)
            return port;
    } catch (const std::exception&) {
    }
    return kDefaultSitePort;
}

void InitModules(ShellContext& context, HWND mainDlg)
{
    const CClientConfig& config = context.Config();
    Stowkeep_Init(config.m_szProductId.c_str(), config.m_szStorageAddr.c_str(), config.m_nStoragePort);
    Eyeglen_Refresh();
    Eyeglen_GetCount();
    CTapewright::Initialize(config);
    Lensreel_Init(mainDlg, 0);
    Markscan_SetServerInfo(config.m_szServerAddr.c_str(), SiteServerPort());
    const std::wstring webRoot = GetSiteWebRoot(config.m_szSiteCode.str());
    Markscan_SetSite(config.m_szSiteCode.c_str(), config.m_szSiteFtpHost.c_str(), config.m_nSiteFtpPort,
                     webRoot.c_str());
}
