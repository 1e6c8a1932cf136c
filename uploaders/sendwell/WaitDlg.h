#pragma once
// The small window shown, centred on its owner, while a video-table update runs.
#include <string>

#include "uploaders/common/PlainDialog.h"

class CWaitDlg : public CPlainDialog {
public:
    enum { IDD = 133 };
    static constexpr UINT kTextId = 1008;

    CWaitDlg(std::wstring caption, QWidget* owner);

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(QPainter& painter) override;

private:
    std::wstring m_sCaption;
    QWidget* m_owner;
};
