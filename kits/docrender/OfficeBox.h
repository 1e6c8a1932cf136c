#pragma once
// The box every LibreOffice the suite starts runs in. LibreOffice reads what a document
// names (pictures, style sheets, other documents, web addresses) by roads no setting of
// its profile closes, and the documents come from outside. So it runs where there is
// nothing to read and nowhere to connect: a box made by bubblewrap ("bwrap") with
//   - a network of its own with no way out (no address, not even the host's loopback
//     or its abstract sockets);
//   - its own processes (it sees and signals no other), its own IPC, a session of its
//     own (no terminal), and it dies with the process that started it;
//   - the system folders LibreOffice needs, read-only: /usr (its program, Python,
//     the fonts), the parts of /etc that set up fonts, libraries and LibreOffice, the
//     font cache; a LibreOffice installed elsewhere gets its own folder, read-only;
//   - a /tmp of its own, empty (its sockets stay there and go with it);
//   - writable only the run's own folder (the document's copy, the profile, the output),
//     at the same path as outside, so the paths given to LibreOffice need no change;
//   - nothing of the person's home, of the school's shared folders, of the host's /tmp
//     or /run (no X, Wayland or D-Bus socket), and no variable that names one.
// A document that links a file or an address then finds nothing, whatever its format
// or name. The filters of OfficeInput.h stay, as a second wall.
//
// Where the box cannot be made (the kernel refuses the namespaces: a container, a
// hardened setting; or bwrap is missing), LibreOffice is not started: the person is
// told what is missing. The install may allow LibreOffice to run without the box there,
// with the filters alone: "Office.ini" in the install's own folder (as
// platform/InstallFiles.h decides), section [LibreOffice], key RunWithoutBox=1.
//
// The box's program is "bwrap" from the PATH unless VARSK_BWRAP names another one (the
// tests' seam for a system that refuses the box).
#include <filesystem>
#include <string>
#include <vector>

namespace docrender {

struct OfficeStart {
    // What to run: the box's program with the command, or on the install's unboxed road
    // the command itself. Empty when nothing may be started, or the program is not there.
    std::vector<std::string> command;
    bool boxed = false;
    // When nothing may be started: why, in words for the person.
    std::string refusal;
};

// How to start `command` (its program a path, or a name looked up in PATH) for a run
// whose own folder is `runFolder`: boxed, or unboxed where the box cannot be made and
// the install allows it, or not at all. `readOnly` names files or folders the run reads
// besides the system's (a helper script). Whether the box can be made is tried, with the
// same namespaces, before the first start of a process and after a box was refused; the
// try's words go in the run's folder.
OfficeStart StartInOfficeBox(const std::vector<std::string>& command, const std::filesystem::path& runFolder,
                             const std::vector<std::filesystem::path>& readOnly = {});

// Whether the install allows LibreOffice to run without its box where the box cannot be
// made (above).
bool UnboxedOfficeAllowed();

}  // namespace docrender
