#pragma once
// The program icon of both uploaders (a page with an upward arrow), drawn at the
// sizes a window and the notification area ask for.
#include <QIcon>

QIcon UploaderIcon();
