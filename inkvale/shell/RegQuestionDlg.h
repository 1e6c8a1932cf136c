#pragma once
// The question registration dialog: a student sends a question to the site's question
// board, with a leaf category, a title, and either a text or a picture of the current
// board page. The picture goes up by FTP to the site's question folder; the question
// row is stored through the server gate. DoModal gives IDOK once the question is
// stored; every failure shows its message and leaves the dialog open with its inputs.
// Enter does nothing; Esc and Cancel end it with IDCANCEL.
#include <QImage>

#include <string>

#include "uikit/ResizableDialogEx.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class ShellContext;

// Control ids.
constexpr int IDC_REGQ_CATEGORY = 1013;
constexpr int IDC_REGQ_TITLE = 1014;
constexpr int IDC_REGQ_TEXT = 1015;
constexpr int IDC_REGQ_BY_TEXT = 1016;
constexpr int IDC_REGQ_BY_IMAGE = 1017;
constexpr int IDC_REGQ_PREVIEW = 1018;
constexpr int IDC_REGQ_CAPTURE = 1019;
constexpr int IDC_REGQ_REGISTER = 1021;

// The folder of the question images, the uploaded name's server folder.
constexpr const wchar_t* kQuestionImageServerFolder = L"resources/upload/data/question";

class CRegQuestionDlg : public CResizableDialogEx {
public:
    static constexpr UINT IDD = 143;

    explicit CRegQuestionDlg(ShellContext& context, QWidget* parent = nullptr);
    ~CRegQuestionDlg() override;

    // 1 when the question was stored; otherwise its message was shown.
    int OnRegister();
    // Saves the current board page as the question picture.
    void CaptureBoardImage();

    const std::wstring& ImagePath() const { return m_imagePath; }

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void FillCategories();
    void UpdateTextEdit();
    void ShowInfo(const wchar_t* text);

    ShellContext& m_context;
    std::wstring m_imagePath;
    QImage m_preview;
    QComboBox* m_category = nullptr;
    QLineEdit* m_title = nullptr;
    QRadioButton* m_byText = nullptr;
    QRadioButton* m_byImage = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QWidget* m_previewArea = nullptr;
};

// Uploads the question picture into the site's question folder; `serverPath` is set
// to "/" + the remote path whatever the outcome. 1 when the upload succeeded.
int UploadQuestionImage(ShellContext& context, QWidget* owner, const std::wstring& localImage, std::wstring& serverPath);

// The question registration command: with a site code and an academy id, loads the
// site's categories (once per run) and opens the dialog; otherwise, or when no
// category came, tells why (texts 1605, 1606).
void ShowRegQuestionDialog(ShellContext& context);
