#pragma once
// The main program's look for the kit's dialog family: its skin tables, the box and
// popup frames on its pictures and fonts, and its message box on its layout rows.
//
//   UseInkvaleSkin();          // before anything reads the tables or makes a dialog
//   SelectUILanguage(...);     // start-up chooses the language
//   InitSkinResources();       // then loads the pictures and the font face
#include "uikit/CustMessageBox.h"

// The box frame (box background, 9 point bold caption 5 pixels from the top) and the
// popup frame (popup background, 9 point caption 6 pixels from the top).
extern const CBaseDlg::FrameSkin kInkBoxFrame;
extern const CBaseDlg::FrameSkin kInkPopupFrame;

// The message box on rows 4111 and 4127 to 4132.
MessageBoxSkin InkvaleMessageBoxSkin();

// Takes the main program's skin tables and makes every box, popup and message box
// made from now on use them.
void UseInkvaleSkin();
