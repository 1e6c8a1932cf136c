#include "markscan/MarkscanApp.h"

#include "markscan/MarkscanSkin.h"
#include "markscan/NumericEdit.h"

CMarkscanApp::CMarkscanApp()
{
    InitSkinTables(MarkscanSkinTables());
    InitNumericLocale();
}

BOOL CMarkscanApp::InitInstance()
{
    if (!m_initialised) {
        m_initialised = true;
        LoadSkinResources();
    }
    return TRUE;
}

CMarkscanApp& TheMarkscanApp()
{
    static CMarkscanApp app;
    return app;
}

namespace {

// Made when the library is loaded.
[[maybe_unused]] const CMarkscanApp& g_app = TheMarkscanApp();

}  // namespace

void LoadSkinResources() { InitSkinResources(); }
