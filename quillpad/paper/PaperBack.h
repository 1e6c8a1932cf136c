#pragma once
// The manuscript paper: a window that draws the grid of the open essay's paper type
// and holds the text layer over it. It opens and closes essays (an essay's paper type
// is in its file name), counts its pages and exports them as JPEG page images.
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "quillpad/paper/PaperGeometry.h"

class CPaperEdit;
class QPainter;

class CPaperBack : public QWidget {
public:
    static constexpr int kClosed = -1;
    static constexpr int kOpen = 100;
    static constexpr int kTextLeft = 50;
    static constexpr int kTextTop = 50;
    static constexpr int kTextHeight = 20000;

    // `onKeyUp` gets the caret's screen rectangle after each key in the text layer.
    explicit CPaperBack(QWidget* parent, std::function<void(const QRect&)> onKeyUp = {});
    ~CPaperBack() override;

    // Saves and closes the open essay, then opens `path`: its text is read when the
    // file exists. FALSE (after a message) for a name without a paper type 0 to 2 or
    // an unreadable file, which is left untouched; the paper then stays closed.
    BOOL OpenPaper(const std::wstring& path);
    // Writes the open essay back to its file (unless `save` is false: the file was
    // replaced and what is shown is to go) and closes it.
    void ClosePaper(bool save = true);

    int GetPageCount() const;
    // Renders every page as "<work>/<title>_%03d.jpg" (an existing file replaced) and
    // lists the files in page order. FALSE when no essay is open or a page could not be
    // written.
    BOOL ExportPagesAsJpeg(std::vector<std::wstring>& files);
    // One page image (page index from 0) as the export renders it.
    QImage RenderPage(int page) const;

    int OpenMarker() const { return m_openMarker; }
    bool IsOpen() const { return m_openMarker == kOpen; }
    int PaperType() const { return m_paperType; }
    const std::wstring& Path() const { return m_path; }
    BOOL IsModified() const;
    CPaperEdit* Edit() const { return m_edit; }
    const std::optional<PaperGeometry>& Geometry() const { return m_geometry; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ApplyPaperFont();
    // `visible`: the part to paint (rows outside it are skipped; a null rect paints all).
    void DrawPaperGrid(QPainter& painter, const QRect& visible) const;
    void DrawPageMark(QPainter& painter, int y, int x0, int page) const;
    void DrawRows(QPainter& painter, int x0, int y0, int halfRows, bool pageMarks, int pages,
                  const QRect& visible = {}) const;
    QImage RenderPage(int page, const QStringList& lines) const;
    void DrawPageTitle(QPainter& painter, int page) const;
    void DrawPageText(QPainter& painter, const QStringList& lines, int page) const;

    CPaperEdit* m_edit;
    int m_openMarker = kClosed;
    int m_paperType = 0;
    std::wstring m_path;
    std::optional<PaperGeometry> m_geometry;
    QFont m_font;
};
