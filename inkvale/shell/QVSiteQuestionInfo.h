#pragma once
// The current question of a partner site: one row of the site's question table, read
// from the server gate. Texts are cut to the widths of their fields.
#include <string>
#include <string_view>

#include "inkvale/shell/FixedText.h"
#include "platform/WinTypes.h"

class CQVSiteQuestionInfo {
public:
    // Reads the question of the site through the gate. TRUE when the gate answered and
    // at least one record reached the creation time; the image path starts with the
    // site's web root. On a gate failure the fields keep their values.
    BOOL LoadSiteQuestion(const std::wstring& siteKey, int questionId);
    // Stores each record's fields by column; the number of records that reached the
    // creation time. An image column of fewer than 7 characters means no image;
    // otherwise the image path is `webRoot` and the column, with '\' turned into '/'.
    int SetInfo(std::wstring_view reply, std::wstring_view webRoot);

    int id = 0;
    FixedText<4096> title;
    FixedText<4096> text;
    int hasImage = 0;
    FixedText<260> imagePath;  // on the server
    int academyId = 0;
    int categoryId = 0;
    FixedText<40> userId;
    FixedText<260> userName;
    FixedText<260> createAt;
    // The local copy of the image once DownloadSiteQuestionImage fetched it.
    FixedText<260> downloadedImage;
};
