#pragma once
// The current question of the main service: one row of the question table, read from
// the server gate. Every text is cut to the width of its field (characters, the
// terminator counted), so a long server value never spills.
#include <optional>
#include <string>
#include <string_view>

#include "inkvale/shell/FixedText.h"
#include "platform/WinTypes.h"

struct CClientConfig;

// The question's content type, from its type column.
constexpr int kQuestionText = 0;   // "t"
constexpr int kQuestionImage = 1;  // "i"
constexpr int kQuestionVideo = 2;  // anything else

class CQVQuestionInfo {
public:
    // Reads the question through the gate. TRUE when the gate answered and at least one
    // complete record came; on a gate failure the fields keep their values.
    BOOL LoadQuestion(int sequence);
    // Stores each record's fields by column; the number of records that reached the
    // type column.
    int SetInfo(std::wstring_view reply);

    // The Reelpost line that uploads `recordedFile` as the answer to this question, or
    // nothing when a value cannot be carried (UploaderLine).
    std::optional<std::wstring> GetUploadRecordFileParam(const CClientConfig& config,
                                                         const std::wstring& recordedFile) const;

    int sequence = 0;
    FixedText<512> room;
    FixedText<4096> title;
    FixedText<4096> text;
    FixedText<4096> imagePath;  // on the server
    FixedText<4096> videoPath;
    FixedText<40> createdId;
    FixedText<256> createdName;
    FixedText<256> createdDate;
    FixedText<96> subject;
    int contentType = kQuestionText;
};

// The type column read as a content type: "t" and "i" without regard to case.
int QuestionContentType(std::wstring_view column);

// The address a video question plays: "http://<file server>:1935/vod/_definst_<path>/playlist.m3u8".
// A path that starts with "/DocRoot/" (any case) has every "/DocRoot/" written exactly
// so replaced by "/"; other spellings stay as they are.
std::wstring QuestionVideoUrl(std::wstring_view fileServer, std::wstring_view videoPath);
