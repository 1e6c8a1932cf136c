#include "quillpad/paper/PaperBack.h"

#include <QFile>
#include <QFileInfo>
#include <QPaintEvent>
#include <QPainter>

#include "kits/typeshift/Typeshift.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/TextCodec.h"
#include "platform/ui/Window.h"
#include "quillpad/QuillpadModule.h"
#include "quillpad/paper/PaperEdit.h"
#include "quillpad/paper/PaperLines.h"
#include "uikit/JpegSave.h"
#include "uikit/WinUser.h"

namespace {

constexpr DWORD kImeMode = 8;
constexpr wchar_t kBadEssay[] = L"잘못된 논술자료 입니다.";
// The bottom of the page title's box.
constexpr int kPageTextBottom = 1024;

QRect RectFromEdges(int left, int top, int right, int bottom) { return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)); }

}  // namespace

CPaperBack::CPaperBack(QWidget* parent, std::function<void(const QRect&)> onKeyUp)
    : QWidget(parent), m_edit(new CPaperEdit(std::move(onKeyUp)))
{
    setAutoFillBackground(false);
    m_edit->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, RECT{}, this,
                   CPaperEdit::kControlId);
    // The grid follows the text: a new page appears as the text reaches it.
    connect(m_edit->document(), &QTextDocument::contentsChanged, this, [this] { update(); });
}

CPaperBack::~CPaperBack() = default;

BOOL CPaperBack::IsModified() const { return m_edit->IsModified(); }

BOOL CPaperBack::OpenPaper(const std::wstring& path)
{
    ClosePaper();
    const int type = GetPaperTypeFromFileName(path);
    const std::optional<PaperGeometry> paper = GetPaperGeometry(type);
    if (!paper) {
        ShowQuillpadBox(this, kBadEssay);
        return FALSE;
    }
    m_paperType = type;
    m_geometry = paper;
    ApplyPaperFont();
    // An essay that exists but cannot be read, or that the paper cannot hold (more rows
    // than it holds, a character with more marks than a cell holds), is refused and left
    // as it is, so that closing the paper never writes an empty text over it.
    const CPaperEdit::EssayLoad load =
        QFileInfo::exists(QString::fromStdWString(path)) ? m_edit->LoadEssay(path) : CPaperEdit::EssayLoad::Loaded;
    if (load != CPaperEdit::EssayLoad::Loaded) {
        m_edit->ClearText();
        m_paperType = 0;
        ShowQuillpadBox(this, load == CPaperEdit::EssayLoad::TooLong        ? m_edit->TooLongText()
                              : load == CPaperEdit::EssayLoad::TooManyMarks ? CPaperEdit::TooManyMarksText()
                                                                            : kBadEssay);
        return FALSE;
    }
    m_openMarker = kOpen;
    m_path = path;
    Typeshift_SetIMEMode(platform::HandleOf(m_edit), kImeMode, 0, TRUE);
    m_edit->SetModified(FALSE);
    show();
    update();
    return TRUE;
}

void CPaperBack::ClosePaper(bool save)
{
    if (IsOpen() && save)
        m_edit->SaveRtf(m_path);
    m_openMarker = kClosed;
    m_paperType = 0;
    m_edit->ClearText();
    Typeshift_SetIMEMode(platform::HandleOf(m_edit), kImeMode, 0, FALSE);
    m_edit->SetModified(FALSE);
    hide();
}

void CPaperBack::ApplyPaperFont()
{
    m_font = PaperFont(*m_geometry);
    m_edit->SetPaper(*m_geometry, m_font);
    m_edit->setGeometry(kTextLeft, kTextTop + m_edit->OffsetFromGrid(), m_geometry->TextWidth(), kTextHeight);
    m_edit->show();
}

int CPaperBack::GetPageCount() const
{
    if (!m_geometry)
        return 0;
    return PagesForLines(m_edit->GetLineCount(), m_geometry->rowsPerPage);
}

void CPaperBack::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    DrawPaperGrid(painter, event->rect());
}

// One page's rows of cells from (x0, y0): `halfRows` steps of a row of cells and the
// strip under it. The outer lines of a row reach down over its strip, but not in the
// last row of a page.
void CPaperBack::DrawRows(QPainter& painter, int x0, int y0, int halfRows, bool pageMarks, int pages,
                          const QRect& visible) const
{
    const PaperGeometry& g = *m_geometry;
    const int perPage = g.HalfRows();
    int y = y0;
    int marks = 0;
    for (int i = 0; i < halfRows; ++i) {
        const bool markHere = pageMarks && (i == 0 || (i % perPage == 0 && marks < pages));
        if (markHere)
            ++marks;
        // A long essay has many rows: only those in the painted part are drawn.
        const int step = i % 2 == 1 ? g.gap : g.cellHeight;
        if (!visible.isNull() && (y + step + g.gap < visible.top() || y - g.gap > visible.bottom())) {
            y += step;
            continue;
        }
        painter.drawLine(x0, y, x0 + g.RowWidth(), y);
        if (markHere)
            DrawPageMark(painter, y - g.gap / 2, x0, marks);
        if (i % 2 == 1) {
            y += g.gap;
            continue;
        }
        const bool lastRowOfPage = i % perPage == perPage - 2;
        for (int k = 0; k < g.verticalLines; ++k) {
            const int x = x0 + k * g.cellWidth;
            const bool outer = k == 0 || k == g.verticalLines - 1;
            const int bottom = y + g.cellHeight + (outer && !lastRowOfPage ? g.gap : 0);
            painter.drawLine(x, y, x, bottom);
        }
        y += g.cellHeight;
    }
}

void CPaperBack::DrawPaperGrid(QPainter& painter, const QRect& visible) const
{
    if (!m_geometry)
        return;
    const int pages = std::max(1, GetPageCount());
    painter.setPen(QPen(Qt::black, 1));
    DrawRows(painter, kTextLeft, kTextTop, pages * m_geometry->HalfRows(), true, pages, visible);
}

void CPaperBack::DrawPageMark(QPainter& painter, int y, int x0, int page) const
{
    painter.save();
    painter.setPen(QPen(QColor(255, 0, 0), 1, Qt::DashLine));
    painter.drawLine(x0, y, x0 - 10 + m_geometry->RowWidth(), y);
    painter.setPen(Qt::black);
    painter.drawText(RectFromEdges(x0 - 38, y - 8, x0 + 12, y + 12), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     QString::fromStdWString(platform::FormatW(L"NO. %d", page)));
    painter.restore();
}

void CPaperBack::DrawPageTitle(QPainter& painter, int page) const
{
    const PaperGeometry& g = *m_geometry;
    const int right = g.marginLeft + g.RowWidth();
    painter.drawText(RectFromEdges(g.marginLeft, g.marginTop - g.gap - g.cellHeight + 5, right, kPageTextBottom),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     QString::fromStdWString(platform::FormatW(L"Page. %d", page + 1)));
    const int y = g.marginTop - g.gap + 5;
    painter.drawLine(g.marginLeft, y, right, y);
}

// Each character in the middle of its own cell, as the manuscript paper is written.
void CPaperBack::DrawPageText(QPainter& painter, const QStringList& lines, int page) const
{
    const PaperGeometry& g = *m_geometry;
    for (int k = 0; k < g.rowsPerPage; ++k) {
        const int index = page * g.rowsPerPage + k;
        if (index >= lines.size())
            break;
        const int top = g.marginTop + k * g.RowPitch();
        const QStringList characters = CellCharacters(lines.at(index));
        for (int column = 0; column < characters.size() && column < g.CellsPerRow(); ++column)
            painter.drawText(QRect(g.marginLeft + column * g.cellWidth, top, g.cellWidth, g.cellHeight),
                             Qt::AlignCenter | Qt::TextSingleLine, characters.at(column));
    }
}

QImage CPaperBack::RenderPage(int page) const { return RenderPage(page, m_edit->GetLines()); }

QImage CPaperBack::RenderPage(int page, const QStringList& lines) const
{
    if (!m_geometry)
        return {};
    const PaperGeometry& g = *m_geometry;
    QImage image(g.pageWidth, g.pageHeight, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(m_font);
    painter.setPen(QPen(Qt::black, 1));
    DrawPageTitle(painter, page);
    DrawRows(painter, g.marginLeft, g.marginTop, g.HalfRows(), false, 1);
    DrawPageText(painter, lines, page);
    return image;
}

BOOL CPaperBack::ExportPagesAsJpeg(std::vector<std::wstring>& files)
{
    const int pages = GetPageCount();
    if (!IsOpen() || pages <= 0)
        return FALSE;
    // In a folder of this process's own: another board's end leaves it while this one runs.
    const std::wstring work = ProcessFolder(ProcessFolderKind::kPages);
    if (work.empty() || !platform::CreateFolderChain(platform::ToUtf8(work)))
        return FALSE;
    const std::wstring title = QFileInfo(QString::fromStdWString(m_path)).completeBaseName().toStdWString();
    // The essay is laid out once for all its pages.
    const QStringList lines = m_edit->GetLines();
    for (int n = 1; n <= pages; ++n) {
        const std::wstring file = platform::FormatW(L"%s/%s_%03d.jpg", work.c_str(), title.c_str(), n);
        QFile::remove(QString::fromStdWString(file));
        const QImage page = RenderPage(n - 1, lines);
        // A page that was not written would be missing from the submission.
        if (page.isNull() || !SaveBitmapAsJpeg(page, file.c_str()))
            return FALSE;
        files.push_back(file);
    }
    return TRUE;
}
