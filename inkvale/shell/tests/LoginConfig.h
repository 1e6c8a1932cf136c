#pragma once
// The settings of a start in the test's private folders, as the program loads them
// (product "VELQUOR", caption "Inkvale").
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/ConfigFile.h"

struct LoadedConfig {
    LoadedConfig()
    {
        config.m_szProductId = L"VELQUOR";
        config.m_szCaption = L"Inkvale";
        InitUserFolders(config);
        LoadConfig(config);
    }
    CClientConfig config;
};
