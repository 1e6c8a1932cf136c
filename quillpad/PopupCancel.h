#pragma once
// The Cancel button of a transfer popup that a person waits in: at the bottom right,
// beside the progress strip (made shorter to leave it room); a click is the popup's Esc.
#include <QProgressBar>
#include <QPushButton>

#include "uikit/CommonPopup.h"
#include "uikit/StaticColorEx.h"

// Makes a transfer popup (laid out by LayOutTransferPopup) `extra` pixels taller, its
// message that much taller too: room for what the box says and its Cancel.
inline void GrowPopupForWords(CCommonPopup& popup, CStaticColorEx& text, int extra)
{
    popup.resize(popup.width(), popup.height() + extra);
    text.setGeometry(text.x(), text.y(), text.width(), text.height() + extra);
}

inline QPushButton* AddPopupCancel(CCommonPopup& popup, QProgressBar* bar)
{
    constexpr int kWidth = 72;
    constexpr int kHeight = 24;
    constexpr int kMargin = 20;
    auto* button = new QPushButton(QStringLiteral("취소"), &popup);
    button->setObjectName(QStringLiteral("popupCancel"));
    button->setGeometry(popup.width() - kMargin - kWidth, popup.height() - 35 + 7 - kHeight / 2, kWidth, kHeight);
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, &popup, [&popup] { popup.reject(); });
    if (bar)
        bar->setGeometry(bar->x(), bar->y(), std::max(0, button->x() - 10 - bar->x()), bar->height());
    button->show();
    return button;
}
