#include "tools/ggbpagehost/PageHostWindow.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>

#include <cstdio>

#include "planiform/BoardDocs.h"
#include "planiform/GGBLoadCheckDlg.h"
#include "platform/Format.h"
#include "platform/Sync.h"

namespace {

constexpr int kButtonRow = 40;

}  // namespace

PageHostWindow::PageHostWindow(std::wstring pageAddress, std::wstring saveFile)
    : m_pageAddress(std::move(pageAddress)), m_saveFile(std::move(saveFile))
{
    setWindowTitle(QStringLiteral("GeoGebra page host"));
    m_buttons = new QWidget(this);
    auto* row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(8, 4, 8, 4);
    const auto button = [&](const char* text, bool (PageHostWindow::*step)()) {
        auto* b = new QPushButton(QString::fromLatin1(text), m_buttons);
        row->addWidget(b);
        QObject::connect(b, &QPushButton::clicked, this, [this, step] { (this->*step)(); });
    };
    button("Get", &PageHostWindow::Get);
    button("Set", &PageHostWindow::Set);
    button("Capture", &PageHostWindow::Capture);
    m_status = new QLabel(m_buttons);
    row->addWidget(m_status, 1);
    resize(1000, 700);
}

PageHostWindow::~PageHostWindow() = default;

void PageHostWindow::Report(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
    m_status->setText(line);
}

void PageHostWindow::PlaceHost()
{
    m_buttons->setGeometry(0, 0, width(), kButtonRow);
    if (m_host)
        m_host->setGeometry(0, kButtonRow, width(), std::max(0, height() - kButtonRow));
}

void PageHostWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceHost();
}

bool PageHostWindow::OpenPage()
{
    m_host = std::make_unique<CGGBHtmlViewerDlg>(this);
    PlaceHost();
    m_host->show();
    m_host->Navigate2(m_pageAddress);
    CGGBLoadCheckDlg wait([this] { return m_host.get(); }, this);
    if (wait.DoModal() != IDOK) {
        Report(QStringLiteral("page: cancelled"));
        return false;
    }
    Report(QStringLiteral("page: ready"));
    return true;
}

bool PageHostWindow::Get()
{
    if (!m_host)
        return false;
    m_kept = m_host->GetCurrentDataEx();
    if (m_kept.empty()) {
        Report(QStringLiteral("get: no answer from the page"));
        return false;
    }
    if (!m_saveFile.empty()) {
        QFile file(QString::fromStdWString(m_saveFile));
        const QByteArray bytes = QByteArray::fromBase64(QString::fromStdWString(m_kept).toLatin1());
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            Report(QStringLiteral("get: cannot write ") + file.fileName());
    }
    Report(QStringLiteral("get: %1 characters").arg(m_kept.size()));
    return true;
}

bool PageHostWindow::Set()
{
    if (!OpenPage())
        return false;
    m_host->SetGGBPageValue(m_kept);
    Report(QStringLiteral("set: %1 characters").arg(m_kept.size()));
    return true;
}

bool PageHostWindow::Capture()
{
    const std::wstring folder = GetBoardFilesFolder();
    if (!m_host || folder.empty())
        return false;
    const std::wstring path = platform::FormatW(L"%s/GGB_%d.bmp", folder.c_str(), platform::GetTickCount());
    if (!m_host->CaptureViewToBitmap(path)) {
        Report(QStringLiteral("capture: failed"));
        return false;
    }
    Report(QStringLiteral("capture: ") + QString::fromStdWString(path));
    return true;
}

bool PageHostWindow::Input(const std::wstring& command)
{
    const bool done = m_host && m_host->CallPageScript(L"applyInputBoxValue", {command});
    Report(QStringLiteral("input: ") + QString::fromStdWString(command) + (done ? QString() : QStringLiteral(" (no answer)")));
    return done;
}
