#pragma once
// What the exam and question roads need of the board host: opening files as pages,
// the page title, saving the exam pages and the current page, and the answer sheet in
// its panel. CSlatehallBoardPages calls the board library's exports directly and shows
// the answer sheet in the board view's answer panel (at the main dialog's right edge
// when no board view exists).
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class QWidget;

class IBoardHostPages {
public:
    virtual ~IBoardHostPages() = default;

    // A document or picture as the board's pages (DOCTOOL_OPEN_FILE).
    virtual void OpenFile(const std::wstring& path) = 0;
    // A picture to write on (DOCTOOL_OPEN_IMAGE_FILE_EDIT).
    virtual void OpenImageForEdit(const std::wstring& path) = 0;
    // Local files as pages of one document; `edit` lets the user write on them.
    virtual void OpenLocalFiles(const std::vector<std::wstring>& paths) = 0;
    virtual void OpenLocalFileWithEdit(const std::wstring& path, BOOL edit) = 0;
    virtual void SetPageTitle(const std::wstring& title) = 0;
    // Saves every page of the exam document as an image and registers the images
    // with the answer-sheet library. TRUE when all were saved.
    virtual BOOL SaveEstimatePages(const std::wstring& examUserId, int estimateId, int task) = 0;
    // Saves the current page as an image file. TRUE on success.
    virtual BOOL SaveCurrentPage(const std::wstring& path) = 0;
    // What is drawn on the current page of the document, and drawn back over a page
    // (SLATEHALL_GetPageInk, SLATEHALL_PutPageInk).
    virtual BOOL GetPageInk(int& row, std::vector<unsigned char>& png) = 0;
    // Put: 1 put back, 0 while the page is not there yet, -1 for ink that is no whole
    // picture (damaged, cut short) and -2 for one of another size than the page: neither
    // is ever put back.
    virtual int PutPageInk(int row, const std::vector<unsigned char>& png) = 0;
    // Makes the answer-sheet window in its panel (once) and gives it its questions.
    virtual void ShowAnswerSheet() = 0;
};

// The board library's exports, with the answer sheet in the board view's panel.
class CSlatehallBoardPages : public IBoardHostPages {
public:
    void OpenFile(const std::wstring& path) override;
    void OpenImageForEdit(const std::wstring& path) override;
    void OpenLocalFiles(const std::vector<std::wstring>& paths) override;
    void OpenLocalFileWithEdit(const std::wstring& path, BOOL edit) override;
    void SetPageTitle(const std::wstring& title) override;
    BOOL SaveEstimatePages(const std::wstring& examUserId, int estimateId, int task) override;
    BOOL SaveCurrentPage(const std::wstring& path) override;
    BOOL GetPageInk(int& row, std::vector<unsigned char>& png) override;
    int PutPageInk(int row, const std::vector<unsigned char>& png) override;
    void ShowAnswerSheet() override;
};
