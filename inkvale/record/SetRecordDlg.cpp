#include "inkvale/record/SetRecordDlg.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>

#include "inkvale/record/Tapewright.h"
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/ConfigFile.h"
#include "platform/ui/ModalService.h"
#include "uikit/CustMessageBox.h"
#include "uikit/Language.h"

namespace {

constexpr UINT kDefaultResolutionText = 1693;
constexpr UINT kFirstPositionText = 1694;
constexpr UINT kFirstBackImageText = 1703;
// The dialog's own texts (the Korean ones stand in when a language lacks them).
constexpr UINT kSettingsCaption = 1781;
constexpr UINT kFormatLabel = 1782;
constexpr UINT kResolutionLabel = 1783;
constexpr UINT kQualityLabel = 1784;
constexpr UINT kFolderLabel = 1785;
constexpr UINT kAutoSaveText = 1786;
constexpr UINT kTextLabel = 1787;
constexpr UINT kFontText = 1788;
constexpr UINT kColourText = 1789;
constexpr UINT kPositionLabel = 1790;
constexpr UINT kBackImageLabel = 1791;
// "None": no overlay text, no back image.
constexpr UINT kNoneText = 1792;
constexpr UINT kOkButtonText = 272;
constexpr UINT kCancelButtonText = 254;
// Room between the caption the dialog draws at its top and the first row.
constexpr int kCaptionGap = 6;
constexpr UINT kBadFolderText = 1707;
constexpr int kBackImageTypes = 4;
constexpr int kPositions = 9;
constexpr int kHighestQuality = 51;
constexpr int kMaxFolderLength = 260;
constexpr int kMaxTextLength = 30;
constexpr UINT MB_ICONHAND = MB_ICONSTOP;
constexpr std::array kResolutions = {"640 x 480", "720 x 480", "800 x 600", "1024 x 768",
                                     "1280 x 720", "1280 x 800", "1920 x 1080"};

QFont ToQFont(const LOGFONTW& font)
{
    QFont result(QString::fromUtf16(font.lfFaceName));
    if (font.lfHeight != 0)
        result.setPixelSize(std::abs(static_cast<int>(font.lfHeight)));
    result.setBold(font.lfWeight >= 600);
    result.setItalic(font.lfItalic != 0);
    return result;
}

void FromQFont(const QFont& font, LOGFONTW& out)
{
    const std::u16string face = font.family().toStdU16String().substr(0, LF_FACESIZE - 1);
    std::fill(std::begin(out.lfFaceName), std::end(out.lfFaceName), u'\0');
    std::copy(face.begin(), face.end(), out.lfFaceName);
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : static_cast<int>(font.pointSizeF() * 96 / 72);
    out.lfHeight = -pixels;
    out.lfWeight = font.bold() ? 700 : 400;
    out.lfItalic = font.italic() ? 1 : 0;
}

QColor ToQColor(COLORREF colour) { return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)); }

// A text of the language tables, or `fallback` when the table lacks it.
QString Text(UINT id, const wchar_t* fallback)
{
    std::wstring text = fallback;
    LoadLangString(id, text);
    return QString::fromStdWString(text);
}

}  // namespace

bool IsUsableRecordFolder(std::wstring_view folder)
{
    return !folder.empty() && folder.front() == L'/' && folder.find_first_not_of(L'/') != std::wstring_view::npos;
}

// The two previews: the overlay text in its font and colour, and the back image.
class CSetRecordDlg::Preview : public QWidget {
public:
    Preview(CSetRecordDlg& owner, bool text) : QWidget(&owner), m_owner(owner), m_text(text) { setMinimumHeight(60); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (m_text) {
            const QString text = m_owner.m_text.text().trimmed();
            if (text.isEmpty())
                return;
            painter.setFont(ToQFont(m_owner.m_lfText));
            painter.setPen(ToQColor(m_owner.m_crText));
            painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text);
            return;
        }
        const int type = m_owner.m_backImage.currentIndex();
        if (type < 0 || type >= kBackImageTypes)
            return;
        std::wstring image;
        std::wstring icon;
        GetRecordBackImagePaths(type, image, icon);
        const QImage picture(QString::fromStdWString(image));
        if (picture.isNull())
            return;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawImage(rect(), picture);
    }

private:
    CSetRecordDlg& m_owner;
    bool m_text;
};

CSetRecordDlg::CSetRecordDlg(CClientConfig& config, QWidget* parent)
    : CResizableDialogEx(kTemplateId, parent),
      m_config(config),
      m_quality(Qt::Horizontal),
      m_browse(QStringLiteral("...")),
      m_font(Text(kFontText, L"폰트")),
      m_colour(Text(kColourText, L"색상")),
      m_ok(Text(kOkButtonText, L"확인")),
      m_cancel(Text(kCancelButtonText, L"취소"))
{
    m_textPreview = new Preview(*this, true);
    m_imagePreview = new Preview(*this, false);
    auto* form = new QFormLayout;
    // The caption is drawn into the top of the dialog: the rows start below it.
    const QMargins margins = form->contentsMargins();
    form->setContentsMargins(margins.left(), std::max(margins.top(), static_cast<int>(GetCaptionRect().bottom) + kCaptionGap),
                             margins.right(), margins.bottom());
    form->addRow(Text(kFormatLabel, L"녹화포맷"), &m_format);
    form->addRow(Text(kResolutionLabel, L"해상도"), &m_resolution);
    form->addRow(Text(kQualityLabel, L"화질"), &m_quality);
    m_autoSave.setText(Text(kAutoSaveText, L"녹화 파일을 위 폴더에 저장합니다."));
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(&m_folder);
    folderRow->addWidget(&m_browse);
    form->addRow(Text(kFolderLabel, L"저장폴더"), folderRow);
    form->addRow(QString(), &m_autoSave);
    auto* textRow = new QHBoxLayout;
    textRow->addWidget(&m_text);
    textRow->addWidget(&m_font);
    textRow->addWidget(&m_colour);
    form->addRow(Text(kTextLabel, L"텍스트"), textRow);
    form->addRow(Text(kPositionLabel, L"텍스트 위치"), &m_position);
    form->addRow(QString(), m_textPreview);
    form->addRow(Text(kBackImageLabel, L"배경 이미지"), &m_backImage);
    form->addRow(QString(), m_imagePreview);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(&m_ok);
    buttons->addWidget(&m_cancel);
    form->addRow(buttons);
    setLayout(form);

    connect(&m_browse, &QPushButton::clicked, this, [this] { ChooseFolder(); });
    connect(&m_font, &QPushButton::clicked, this, [this] { ChooseFont(); });
    connect(&m_colour, &QPushButton::clicked, this, [this] { ChooseColour(); });
    connect(&m_text, &QLineEdit::textChanged, this, [this] { Redraw(); });
    connect(&m_backImage, &QComboBox::currentIndexChanged, this, [this] { Redraw(); });
    connect(&m_format, &QComboBox::currentIndexChanged, this, [this] {
        m_quality.setRange(0, kHighestQuality);
        m_quality.setValue(m_config.m_nRecQualityMp4);
    });
    connect(&m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(&m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

BOOL CSetRecordDlg::OnInitDialog()
{
    CResizableDialogEx::OnInitDialog();
    setWindowTitle(Text(kSettingsCaption, L"녹화 설정"));
    m_format.addItem(QStringLiteral("MP4"));
    m_format.setCurrentIndex(0);
    m_format.setEnabled(false);
    m_resolution.addItem(Text(kDefaultResolutionText, L"원본 크기"));
    for (const char* resolution : kResolutions)
        m_resolution.addItem(QString::fromLatin1(resolution));
    m_resolution.setCurrentIndex(std::clamp(m_config.m_nRecResolution, 0, m_resolution.count() - 1));
    m_resolution.setEnabled(false);
    m_quality.setRange(0, kHighestQuality);
    m_quality.setValue(m_config.m_nRecQualityMp4);
    m_autoSave.setChecked(m_config.m_nRecAutoSave != 0);
    m_folder.setMaxLength(kMaxFolderLength);
    m_folder.setText(QString::fromStdWString(m_config.m_szRecordPath.str()));
    m_text.setMaxLength(kMaxTextLength);
    m_text.setText(QString::fromStdWString(m_config.m_szRecTextValue.str()));
    m_lfText = m_config.m_lfRecTextFont;
    m_crText = static_cast<COLORREF>(m_config.m_nRecTextColor);
    m_position.addItem(Text(kNoneText, L"사용안함"));
    for (int i = 0; i < kPositions; ++i)
        m_position.addItem(LangQString(kFirstPositionText + static_cast<UINT>(i)));
    m_position.setCurrentIndex(std::clamp(m_config.m_nRecTextPosition, 0, kPositions));
    for (int i = 0; i < kBackImageTypes; ++i)
        m_backImage.addItem(LangQString(kFirstBackImageText + static_cast<UINT>(i)));
    m_backImage.addItem(Text(kNoneText, L"사용안함"));
    m_backImage.setCurrentIndex(std::clamp(m_config.m_nRecBackImageType, 0, kNoBackImage));
    return TRUE;
}

void CSetRecordDlg::ChooseFolder()
{
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setDirectory(m_folder.text());
    if (platform::RunModal(dialog) == IDOK && !dialog.selectedFiles().isEmpty())
        m_folder.setText(dialog.selectedFiles().front());
}

void CSetRecordDlg::ChooseFont()
{
    QFontDialog dialog(ToQFont(m_lfText), this);
    if (platform::RunModal(dialog) != IDOK)
        return;
    FromQFont(dialog.selectedFont(), m_lfText);
    Redraw();
}

void CSetRecordDlg::ChooseColour()
{
    QColorDialog dialog(ToQColor(m_crText), this);
    if (platform::RunModal(dialog) != IDOK)
        return;
    const QColor colour = dialog.selectedColor();
    m_crText = RGB(colour.red(), colour.green(), colour.blue());
    Redraw();
}

void CSetRecordDlg::Redraw()
{
    m_textPreview->update();
    m_imagePreview->update();
}

void CSetRecordDlg::OnOK()
{
    const std::wstring folder = m_folder.text().toStdWString();
    if (!IsUsableRecordFolder(folder)) {
        const std::wstring text = LangText(kBadFolderText);
        CCustMessageBox box(this, text.c_str(), L"", MB_ICONHAND);
        box.DoModal();
        return;
    }
    m_config.m_szRecordPath = folder;
    m_config.m_nRecFormatType = m_format.currentIndex();
    m_config.m_nRecResolution = m_resolution.currentIndex();
    m_config.m_nRecQualityMp4 = m_quality.value();
    m_config.m_nRecAutoSave = m_autoSave.isChecked() ? 1 : 0;
    m_config.m_szRecTextValue = m_text.text().toStdWString();
    m_config.m_nRecTextColor = static_cast<int>(m_crText);
    m_config.m_lfRecTextFont = m_lfText;
    m_config.m_nRecTextPosition = m_position.currentIndex();
    m_config.m_nRecBackImageType = m_backImage.currentIndex();
    SaveConfig(m_config);
    EndDialog(IDOK);
}
