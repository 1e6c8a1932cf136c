#pragma once
// Whether a recorded file holds a picture that plays. An MP4 file whose boxes end before
// one whole media data box (a kill right after the recording's start: a header, maybe
// part of a first fragment) holds none, read from its boxes. Any other file is opened as
// a player opens it (GStreamer: its container read, its streams parsed, no decoder
// needed) and its first video frame looked for.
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
