#pragma once
// Whole contents of a board's contents list written out, one file per page: JPEG pages
// into a chosen folder, a PDF file, printing, note and writing pages written back to
// their server folders, and exam pages handed to the answer-sheet library for grading.
// Rows never opened get their pictures only for the time they are written.
// User-interface thread only.
#include <QByteArray>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "slatehall/engine/model/ContentsView.h"

class CDlgContentsList;
class IAnswerSheetFiles;
class QImage;
class QWidget;
struct stCONTENT_ITEM;

constexpr UINT kTextSaveDocumentTitle = 1057;
constexpr UINT kTextSavePdfTitle = 1096;
constexpr UINT kTextPageSaveFailed = 1046;
constexpr UINT kTextPageSaveCaption = 1047;
constexpr UINT kTextUploadCaption = 1005;
constexpr UINT kTextPageNotWritten = 1940;
constexpr UINT kTextPagesNotWritten = 1941;
constexpr UINT kTextNoNotePages = 1942;
constexpr UINT kTextUploadMessage = 1008;

// The file texts of the rows of one content, in order: the row's page name when it
// starts with "page " (any case, at least five characters), else "Page %03d" counted
// over such rows only.
std::vector<std::wstring> PageFileTexts(const std::vector<std::wstring>& pageNames);

// Writes JPEG files (quality 100) of the pages of the list's context-menu group.
// 1 when a folder was chosen, else 0.
int SaveDocumentAsJpg(CDlgContentsList& list, QWidget* parent);
// Writes a PDF file with one page per row of the content (each page sized to its image
// at 96 dots per inch). 1 when the file was written.
int SaveDocumentAsPdf(CDlgContentsList& list, const std::wstring& contentName, QWidget* parent);
// Prints the rows of a content through Qt's print support (to the PDF file of the
// board settings' printToFile when set), one page each. 1 when printed; text 1820 when
// no printer is available, 1049 when the printer refuses the job.
int PrintDocument(CDlgContentsList& list, const std::wstring& contentName, QWidget* parent);

// The upload of a written-back page: (parent, local file, server folder with a trailing
// separator, caption, message). The board's uses the file transfer dialog in upload mode.
using PageUploadFn = std::function<int(QWidget* parent, const std::wstring& file, const std::wstring& serverFolder,
                                       const std::wstring& caption, const std::wstring& message)>;
struct stDOWNLOADED_FILE;
// Where a downloaded note (kind 1) or writing (kind 2) page is written back: the kind's
// folder, under the name the file has on the server (its own name and its owner's
// suffix), so that the upload replaces the file it came from. Empty for another kind.
std::wstring NoteWriteBackFile(const stDOWNLOADED_FILE& record);
// Writes a page to be written back as `file`, in the format its server name's
// extension names (PNG for ".png", BMP for ".bmp", else JPEG of quality 100): into a
// file beside it, which then takes its place, so that a failed write leaves the file
// that was there. False when nothing was written; `why` (when given) then says why.
bool WriteNotePageFile(const std::wstring& file, const QImage& page, std::wstring* why = nullptr);
// Tells the person that the pages `failed` ("<file> (<why>)" each) could not be written
// on this computer and so were not stored: one box for all of them.
void TellPagesNotWritten(QWidget* parent, const std::vector<std::wstring>& failed);
// Writes every note (kind 1) and writing (kind 2) page back: into the note or writing
// folder named after its downloaded file, then uploaded to the folder it came from.
// Returns the number of pages written.
// A page that cannot be written is told (one box for all); when `asked` (the person
// pressed Save all, not a close's own save) and the board holds no such page, a box says
// there is nothing to store.
int WriteBackNotePages(CDlgContentsList& list, QWidget* parent, const PageUploadFn& upload, bool asked = false);

// Writes every non-whiteboard row as "<writing folder>/<U>_<E>_<T>_<2 x row>.jpg" and
// registers it with the answer-sheet library after clearing its list. 1 when all were
// written, 0 at the first row that could not be rendered or written.
int SaveForGrading(CDlgContentsList& list, const std::wstring& userId, int estimateId, int task,
                   IAnswerSheetFiles& sheet);

// What was drawn on a page of a document: the pixels where the page's layer differs
// from its picture, opaque, on a picture of the page's size that is transparent
// elsewhere, as PNG bytes (empty when nothing is drawn). Drawn over the page's picture
// it gives the page as it was, whatever made the drawing (kept objects, baked ones,
// erasers).
struct PageInk {
    int row = -1;
    QByteArray png;
};
// The ink of the list's current row; none for a whiteboard row, no current row or a
// page that cannot be rendered or encoded.
std::optional<PageInk> CurrentPageInk(CDlgContentsList& list);
// Draws ink of CurrentPageInk over the picture and the layer of a row (whose pictures
// then stay with it, as a drawn page's do) and shows it. NotYet while there is no such
// row (a page still arriving); Damaged for bytes that are no whole picture and OtherSize
// for a picture not of the page's size, which no later try puts back.
enum class InkPut { Put, NotYet, Damaged, OtherSize };
InkPut PutPageInk(CDlgContentsList& list, int row, const QByteArray& png);

// The document output a board canvas installs (CViewBoard::SetDocumentOutput) for its
// contents list's group commands; the current page's save goes to `savePageAs`.
class CListDocumentOutput : public IDocumentOutput {
public:
    CListDocumentOutput(CDlgContentsList& list, QWidget* parent, std::function<int()> savePageAs)
        : m_list(list), m_parent(parent), m_savePageAs(std::move(savePageAs))
    {
    }
    int SaveDocumentAsJpg(const std::wstring&) override { return ::SaveDocumentAsJpg(m_list, m_parent); }
    int PrintDocument(const std::wstring& contentName) override
    {
        return ::PrintDocument(m_list, contentName, m_parent);
    }
    int SaveDocumentAsPdf(const std::wstring& contentName) override
    {
        return ::SaveDocumentAsPdf(m_list, contentName, m_parent);
    }
    int SavePageAs() override { return m_savePageAs ? m_savePageAs() : 0; }

private:
    CDlgContentsList& m_list;
    QWidget* m_parent;
    std::function<int()> m_savePageAs;
};
