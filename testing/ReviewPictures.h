#pragma once
// Where a test keeps the pictures it draws for a person to look at. A test writes only
// under its own temporary folder, so pictures are kept only when the person running it
// names a folder for them in SUITE_ARTIFACT_DIR:
//
//     SUITE_ARTIFACT_DIR=/tmp/pictures ctest -R slatehall_canvas
//
//     SaveForReview(image, "page.png", "gearnook-wizard");
//
// A picture that the test itself reads back goes to PictureFolder: the named folder, or
// else the test's own temporary folder.
#include <cstdlib>
#include <filesystem>
#include <string>

// The named folder (with `sub` below it, made when missing); empty when no folder was
// named or it cannot be made.
inline std::filesystem::path ReviewFolder(const std::string& sub = {})
{
    const char* root = std::getenv("SUITE_ARTIFACT_DIR");
    if (!root || !*root)
        return {};
    std::filesystem::path folder(root);
    if (!sub.empty())
        folder /= sub;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return error ? std::filesystem::path() : folder;
}

// The path of `name` in the review folder; empty when pictures are not kept.
inline std::string ReviewFile(const std::string& name, const std::string& sub = {})
{
    const std::filesystem::path folder = ReviewFolder(sub);
    return folder.empty() ? std::string() : (folder / name).string();
}

// Keeps `image` (a QImage or a QPixmap) as `name` in the review folder when pictures
// are kept; false when it was to be kept and could not be written.
template <typename Image>
bool SaveForReview(const Image& image, const std::string& name, const std::string& sub = {})
{
    const std::string file = ReviewFile(name, sub);
    return file.empty() || image.save(file.c_str());
}

// Where a picture that the test reads back is written: the named review folder, or else
// `own`, the test's temporary folder.
inline std::filesystem::path PictureFolder(const std::filesystem::path& own, const std::string& sub = {})
{
    const std::filesystem::path review = ReviewFolder(sub);
    return review.empty() ? own : review;
}
