#pragma once
// Replaces a whole file through a temporary file that is synced and renamed over it,
// so that a failed or interrupted write leaves the earlier file as it was.
#include <QByteArray>

#include <string>

bool ReplaceFileContents(const std::wstring& path, const QByteArray& bytes);
