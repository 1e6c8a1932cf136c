#pragma once
// The recording options: format and resolution (fixed here: MP4 at the board's size),
// quality, automatic names in the record folder, the overlay text with its font,
// colour and position, and the back image. It edits copies; OK stores them in the
// settings record and saves the configuration, Cancel stores nothing. The record
// folder must be an absolute folder other than the file system's root.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QWidget>

#include <string_view>

#include "platform/WinGdi.h"
#include "uikit/ResizableDialogEx.h"

struct CClientConfig;

// A record folder the options accept: absolute, and not "/" itself.
bool IsUsableRecordFolder(std::wstring_view folder);

class CSetRecordDlg : public CResizableDialogEx {
public:
    static constexpr UINT kTemplateId = 135;
    static constexpr int kNoBackImage = 4;

    explicit CSetRecordDlg(CClientConfig& config, QWidget* parent = nullptr);

    QLineEdit& FolderEdit() { return m_folder; }
    QLineEdit& TextEdit() { return m_text; }
    QSlider& QualitySlider() { return m_quality; }
    QCheckBox& AutoSaveCheck() { return m_autoSave; }
    QComboBox& FormatCombo() { return m_format; }
    QComboBox& ResolutionCombo() { return m_resolution; }
    QComboBox& PositionCombo() { return m_position; }
    QComboBox& BackImageCombo() { return m_backImage; }
    QPushButton& OkButton() { return m_ok; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    class Preview;
    void ChooseFolder();
    void ChooseFont();
    void ChooseColour();
    void Redraw();

    CClientConfig& m_config;
    QComboBox m_format;
    QComboBox m_resolution;
    QSlider m_quality;
    QCheckBox m_autoSave;
    QLineEdit m_folder;
    QPushButton m_browse;
    QLineEdit m_text;
    QPushButton m_font;
    QPushButton m_colour;
    QComboBox m_position;
    QComboBox m_backImage;
    QWidget* m_textPreview = nullptr;
    QWidget* m_imagePreview = nullptr;
    QPushButton m_ok;
    QPushButton m_cancel;
    LOGFONTW m_lfText{};
    COLORREF m_crText = 0;
};
