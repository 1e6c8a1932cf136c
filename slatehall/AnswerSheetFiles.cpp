#include "slatehall/AnswerSheetFiles.h"

#include <memory>

#include "markscan/Markscan.h"
#include "platform/Module.h"

namespace {

// The answer-sheet library is opened when the first graded page is handed to it: a
// board that never grades does not map it, nor the session and TLS libraries under it.
// (The exports are C++ functions: they are found by their mangled names.)
class CMarkscanFiles final : public IAnswerSheetFiles {
public:
    void DeleteContentFilePath() override
    {
        if (const auto deleteAll = Export<decltype(&Markscan_DeleteContentFilePath)>("_Z30Markscan_DeleteContentFilePathv"))
            deleteAll();
    }
    void AddContentFilePath(const std::wstring& path) override
    {
        if (const auto add = Export<decltype(&Markscan_AddContentFilePath)>("_Z27Markscan_AddContentFilePathPKw"))
            add(path.c_str());
    }

private:
    template <typename Fn>
    Fn Export(const char* name)
    {
        if (!m_module)
            m_module = platform::Module::Load("Markscan");
        return m_module ? m_module->ResolveAs<Fn>(name) : nullptr;
    }

    std::unique_ptr<platform::Module> m_module;
};

}  // namespace

IAnswerSheetFiles& GetAnswerSheetFiles()
{
    static CMarkscanFiles files;
    return files;
}
