#include "slatehall/AnswerSheetFiles.h"

#include "markscan/Markscan.h"

namespace {

class CMarkscanFiles final : public IAnswerSheetFiles {
public:
    void DeleteContentFilePath() override { Markscan_DeleteContentFilePath(); }
    void AddContentFilePath(const std::wstring& path) override { Markscan_AddContentFilePath(path.c_str()); }
};

}  // namespace

IAnswerSheetFiles& GetAnswerSheetFiles()
{
    static CMarkscanFiles files;
    return files;
}
