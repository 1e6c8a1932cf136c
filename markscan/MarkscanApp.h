#pragma once
// The library's application object: made when the library is loaded (the skin
// tables are cleared then; the kit loads the language module VarskLang at the same
// point), and initialised once a Qt application exists, on the first window call:
// skin pictures, icon, cursor and the font face of language text 200.
#include "platform/WinTypes.h"

class CMarkscanApp {
public:
    CMarkscanApp();
    CMarkscanApp(const CMarkscanApp&) = delete;
    CMarkscanApp& operator=(const CMarkscanApp&) = delete;

    // Loads the skin resources the first time; TRUE.
    BOOL InitInstance();
    BOOL IsInitialised() const { return m_initialised; }

private:
    bool m_initialised = false;
};

// The one application object of the library.
CMarkscanApp& TheMarkscanApp();

// Loads the skin pictures, icon and cursor, then takes the font face from language
// text 200 (at most 31 characters).
void LoadSkinResources();
