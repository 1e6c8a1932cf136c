// Query replies of the classroom server read into the estimate records, and the
// local file names taken from the server paths in them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "markscan/BoardFiles.h"
#include "markscan/EstimateReply.h"
#include "markscan/EstimateSql.h"
#include "platform/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring reply = platform::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<stESTIMATE_DETAILtag> questions;
    std::vector<stESTIMATE_RESULTtag> results;
    stESTIMATE_INFOtag info;
    for (const markscan::ReplyRecord& record : markscan::SplitReply(reply)) {
        markscan::ReadEstimateInfo(record, L"/root", info);
        for (const EstimateSchema schema : {EstimateSchema::Site, EstimateSchema::Brand}) {
            if (auto detail = markscan::ReadEstimateDetail(schema, record))
                questions.push_back(*detail);
        }
        results.push_back(markscan::ReadSiteResult(record));
        results.push_back(markscan::ReadBrandResult(record));
        for (const std::wstring& field : record) {
            if (const auto name = markscan::LocalFileName(field)) {
                if (name->empty() || *name == L"." || *name == L".." || name->find_first_of(L"/\\") != std::wstring::npos)
                    __builtin_trap();
            }
            if (const auto grade = markscan::NumericGrade(field)) {
                if (grade->find_first_not_of(L"+-.0123456789") != std::wstring::npos)
                    __builtin_trap();
            }
        }
    }
    markscan::ResolveResultQuestions(results, questions);
    if (info.paperPath.find(L'\\') != std::wstring::npos)
        __builtin_trap();
    return 0;
}
