#pragma once
// Reading query replies into the estimate records. A reply is cut into records at
// U+0002 (empty records skipped) and each record into fields at U+0001 or U+0002,
// keeping empty fields; fields come in the select order of the query.
#include <string>
#include <string_view>
#include <vector>

#include "markscan/EstimateRecords.h"

namespace markscan {

using ReplyRecord = std::vector<std::wstring>;

std::vector<ReplyRecord> SplitReply(std::wstring_view reply);

// Leading decimal digits after blanks and an optional sign; 0 without digits.
int ReadInt(std::wstring_view text);
// A leading real number (locale-independent); 0 without one.
float ReadReal(std::wstring_view text);
// Equal when they differ at most in the case of the letters A to Z.
bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b);

// Writes the fields the record carries into `info`; the paper path becomes the web
// root followed by the column text with every backslash turned into '/'.
void ReadEstimateInfo(const ReplyRecord& record, std::wstring_view webRoot, stESTIMATE_INFOtag& info);
// A question row; none when its kind text is not one of the schema's kinds.
std::optional<stESTIMATE_DETAILtag> ReadEstimateDetail(EstimateSchema schema, const ReplyRecord& record);
// A stored answer of the site table (11 columns). A result other than "Y" or "N"
// counts as wrong.
stESTIMATE_RESULTtag ReadSiteResult(const ReplyRecord& record);
// A stored answer of the brand table (5 columns); question number and wrong flag
// come from ResolveResultQuestions.
stESTIMATE_RESULTtag ReadBrandResult(const ReplyRecord& record);
// For brand rows: the question whose id is the row id gives the question number,
// and the answer is wrong when it differs from the correct one ignoring case. A row
// without its question keeps question number 0.
void ResolveResultQuestions(std::vector<stESTIMATE_RESULTtag>& results,
                            const std::vector<stESTIMATE_DETAILtag>& questions);

}  // namespace markscan
