#pragma once
// The switch lines the main program hands to its uploader programs (Reelpost,
// Sendwell), and their start. A line starts with a blank and puts one blank before
// each switch; text values stand between double quotes, numbers without them:
//
//   UploaderLine line;
//   line.Text(L"/UID:", userId).Number(L"/SSP:", 10445);
//   if (const auto text = line.Build(L"CQVQuestionInfo::GetUploadRecordFileParam"))
//       StartUploaderProgram(program, *text);
//
// A text value that holds a double quote would end its quotes early and let the rest
// of the value become switches of its own, so such a line is refused: Build logs the
// switch and gives nothing, and the caller starts nothing.
#include <optional>
#include <string>
#include <string_view>

class UploaderLine {
public:
    UploaderLine& Text(std::wstring_view name, std::wstring_view value);
    UploaderLine& Number(std::wstring_view name, long long value);
    // A text value with its opening quote only, as Reelpost reads its last switch
    // ("/NUF:"): the open quote runs to the end of the line, so it comes last.
    UploaderLine& OpenText(std::wstring_view name, std::wstring_view value);

    // The line, logged as "<logName> : <line>"; nothing (and a log line naming the
    // switch) when a text value holds a double quote.
    std::optional<std::wstring> Build(std::wstring_view logName) const;

private:
    std::wstring m_line;
    std::wstring m_refused;  // the first switch whose value cannot be carried
};

// Starts `program` with the pieces of `line` as its arguments and does not wait for
// it. False when the program could not be started (a missing file among the causes).
bool StartUploaderProgram(const std::wstring& program, const std::wstring& line);

// "<program folder>/ZIZoviduzo/Reelpost" and "<program folder>/Uploader/Sendwell".
std::wstring ReelpostProgramPath();
std::wstring SendwellProgramPath();
