#pragma once
// Where the shell's login windows open: over their parent window once it shows, on the
// primary screen before (the main dialog stays hidden until the login is done).
#include <QWidget>

void CenterOnParentOrScreen(QWidget& window);
