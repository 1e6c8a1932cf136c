#pragma once
// Whether a recorded file holds a picture that plays: the file is opened as a player
// opens it (GStreamer: its container read, its streams parsed, no decoder needed) and
// the first video frame looked for. A recording cut short before its first fragment was
// written (a kill right after its start) has a header at most, and no frame.
#include <chrono>
#include <string>

enum class PictureCheck {
    Picture,    // at least one video frame
    NoPicture,  // the file ends, or cannot be read as media, before any video frame
    Unknown,    // no answer within the bound, or the reader cannot be set up
};

// `bound` limits the wait for the reader's answer; a local file answers in well under
// a second.
PictureCheck CheckRecordedPicture(const std::string& path,
                                  std::chrono::milliseconds bound = std::chrono::seconds(30));
