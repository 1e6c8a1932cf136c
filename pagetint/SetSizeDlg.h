#pragma once
// The size dialog of the image editor's resize command: a new size as percentages or
// as pixels. Switching between the two keeps each unit's numbers: the numbers typed
// for the unit being left are remembered and the other unit's remembered numbers
// come back. OK takes only numbers above 0 (otherwise the dialog stays open).
#include "uikit/ResizableDialogEx.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CSetSizeDlg : public CResizableDialogEx {
public:
    // Control ids.
    static constexpr UINT kPercentRadio = 21001;
    static constexpr UINT kPixelRadio = 21002;
    static constexpr UINT kWidthEdit = 21003;
    static constexpr UINT kHeightEdit = 21004;

    explicit CSetSizeDlg(QWidget* parent = nullptr);

    int m_mode = 0;  // 0 percentage, 1 pixels
    int m_width = 100;
    int m_height = 100;
    int m_percentWidth = 100;
    int m_percentHeight = 100;
    int m_pixelWidth = 0;
    int m_pixelHeight = 0;

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    int ReadNumber(const QLineEdit* edit) const;
    void SwitchUnit(bool toPercent);

    QRadioButton* m_percentRadio = nullptr;
    QRadioButton* m_pixelRadio = nullptr;
    QLineEdit* m_widthEdit = nullptr;
    QLineEdit* m_heightEdit = nullptr;
    bool m_showingPercent = true;
};
