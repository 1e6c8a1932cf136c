#pragma once
// What a document given to LibreOffice holds, looked at before LibreOffice reads it:
// LibreOffice picks its import by the content, whatever the name, and some imports
// read files and open connections that no setting of its profile stops. The wall
// against all of them is LibreOffice's box (OfficeBox.h), where there is nothing to read
// and nowhere to connect; what follows is a second one, which refuses only what it knows.
//
// The roads by which LibreOffice reads a file or opens a connection for the formats a
// conversion is given (.doc, .docx, .xls, .xlsx, .ppt, .pptx, .txt, .hwp and whatever
// they hold), and what closes each:
//   - linked pictures, media and OLE objects of Writer, Calc and Impress documents
//     (ODF and flat ODF, OOXML, the binary formats), templates,
//     linked sections, external sheet ranges, DDE and other links, the pictures of RTF
//     shapes (pibName, fillBlipName), RTF templates, font files and linked objects, the
//     RTF INCLUDETEXT field: the profile's settings (OfficeProfile.cpp): untrusted links
//     blocked, links never updated, no macros;
//   - the HTML import (Writer and Calc, chosen by content under any name, XHTML behind
//     its XML declaration too): body and table backgrounds, style sheets, frames,
//     objects; no setting reaches it, and no accepted extension asks for HTML: what is
//     known to be HTML (a known tag past blanks, comments and instructions, a
//     declaration, a MIME web archive) is refused, but under .txt, which LibreOffice
//     reads as plain text whatever it holds;
//   - the RTF import's fields without a cached result (INCLUDEPICTURE reads its file
//     or URL when the document loads, whatever the settings): every field instruction
//     that is not one of the plain fields (page numbers, dates, references, ...) is
//     taken out of the copy LibreOffice reads, so the field shows its cached result;
//   - a .docx's alternative chunks (HTML or RTF parts): not imported.
// LibreOffice's own files (its temporary files, its socket) are the run's
// (OfficeRun.cpp).
#include <filesystem>
#include <string>

namespace docrender {

enum class OfficeInput {
    Other,  // given to LibreOffice as it is
    Html,   // refused
    Rtf,    // given as a copy without its linking fields
};

// How much of a document is looked at.
constexpr std::size_t kSniffedHeadBytes = 4096;

// What a document whose first bytes (up to kSniffedHeadBytes) are `head` holds. Only
// what is known is said: a head that is blanks, comments and instructions to its end
// tells nothing of what follows, and is Other.
OfficeInput SniffOfficeInput(const std::string& head);

// The RTF text `rtf` without the instructions of fields that are not plain fields.
std::string WithoutLinkingFields(const std::string& rtf);

}  // namespace docrender
