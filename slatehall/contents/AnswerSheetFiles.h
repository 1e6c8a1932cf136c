#pragma once
// The answer-sheet library's list of page images that a submission uploads, as the
// board hands exam pages over for grading. The board reaches it only through this
// interface; the real one (the board library's exports) calls libMarkscan.so.
#include <string>

class IAnswerSheetFiles {
public:
    virtual ~IAnswerSheetFiles() = default;
    // Empties the list.
    virtual void DeleteContentFilePath() = 0;
    // Appends a path unless the same text is listed.
    virtual void AddContentFilePath(const std::wstring& path) = 0;
};
