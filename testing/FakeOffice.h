#pragma once
// A stand-in for LibreOffice in converter tests, written as a shell script into a test
// folder and named through VARSK_SOFFICE. It behaves by FAKE_OFFICE_MODE:
//   copy  every input given becomes a copy of $FAKE_OFFICE_PDF in --outdir, named
//         after the input with ".pdf"
//   hang  starts a child that waits for ever and waits for ever itself: a LibreOffice
//         that never ends
//   flood makes a file in --outdir 100 GB long at once, then one that grows by a
//         megabyte at a time without end, adding each size it got to
//         $FAKE_OFFICE_RECORD (one line each; a descriptor's /dev/fd/N reaches out of the
//         office's box); when a write fails it waits for ever: a LibreOffice that writes
//         past any bound
// The office runs in its box (kits/docrender/OfficeBox.h), which reads its folder but
// writes nothing outside the run's: its processes, and its child's, are found from
// outside by the script's path in their command lines (FakeOfficeProcesses), as the
// numbers they see in the box are not the system's.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/TestFolder.h"

inline std::string WriteFakeOffice(const std::filesystem::path& folder)
{
    const std::filesystem::path script = folder / "fake-soffice";
    TestFolder::Write(script, R"(#!/bin/sh
if [ "$1" = --wait ] || [ "$FAKE_OFFICE_MODE" = hang ]; then
  [ "$1" = --wait ] || "$0" --wait &
  while :; do sleep 1; done
fi
outdir=
while [ $# -gt 0 ]; do
  case "$1" in
    --outdir) outdir=$2; shift 2; continue ;;
    --convert-to) shift 2; continue ;;
    -*) shift; continue ;;
  esac
  if [ "$FAKE_OFFICE_MODE" = flood ]; then
    out="$outdir/flood.pdf"
    truncate -s 100G "$out" 2>/dev/null
    wc -c < "$out" >> "$FAKE_OFFICE_RECORD"
    rm -f "$out"
    while head -c 1048576 /dev/zero >> "$out" 2>/dev/null; do wc -c < "$out" >> "$FAKE_OFFICE_RECORD"; done
    exec "$0" --wait
  fi
  name=$(basename "$1"); cp "$FAKE_OFFICE_PDF" "$outdir/${name%.*}.pdf"; shift
done
)");
    chmod(script.c_str(), 0755);
    return script.string();
}

// The system's numbers of the live processes that run the stand-in LibreOffice written
// into `folder` (the office and its child), in the box or not. A fork of either shows
// the same command line until it runs its program: there may be more for a moment.
inline std::vector<int> FakeOfficeProcesses(const std::filesystem::path& folder)
{
    const std::string script = (folder / "fake-soffice").string();
    std::vector<int> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // Read with the system's calls: a process that ends meanwhile is one not found.
        std::string line;
        const int fd = ::open((entry.path() / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char chunk[4096];
        for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;)
            line.append(chunk, static_cast<std::size_t>(got));
        ::close(fd);
        // The script itself, or the shell that runs it (not a program given it to run).
        std::size_t at = 0;
        for (int arg = 0; arg < 2 && at < line.size(); ++arg) {
            const std::size_t end = std::min(line.find('\0', at), line.size());
            if (line.compare(at, end - at, script) == 0) {
                found.push_back(std::atoi(name.c_str()));
                break;
            }
            at = end + 1;
        }
    }
    return found;
}
