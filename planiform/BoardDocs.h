#pragma once
// A user board's geometry documents. A document is a GeoGebra .ggb file held as its
// base64 text in a content file of the library's own under the board files folder:
//
//   <local data>/VarskGGBBoard/BoardFiles/<board id>_<title>_ggb.dat
//
// stored as UTF-16LE characters without byte-order mark or terminator, with a copy
// "org_<content file name>" of the content as it was added. The page is loaded with
// that text and gives its edited state back as base64 text, which replaces the
// content file. Documents live in memory for the life of the process; their content
// files stay on disk. UI thread only; the callers hold their locks.
#include <deque>
#include <functional>
#include <string>

#include <QByteArray>

#include "planiform/GgbRules.h"
#include "platform/WinTypes.h"

struct stGGB_DOC {
    std::wstring title;            // file name with extension of the .ggb it was made from
    std::wstring sourcePath;       // where the file server keeps it (the content file path at first)
    int selected = 0;              // 1 on the document the viewer shows
    std::wstring contentFilePath;  // the base64 text
    std::wstring initialCopyPath;  // the content as it was added; never read again

    const std::wstring& GetTitle() const { return title; }
};

// A user's documents in the order they were added. Documents are never removed, and a
// deque keeps every document where it is while others are added, so pointers to them
// stay valid.
using GGBDocList = std::deque<stGGB_DOC>;

// Adds a document made from the .ggb file at `path` under the board id: its title is
// the file's name, which must not be a title of the list already (in any letter case).
// FALSE, with nothing written, for a duplicate title, a file that cannot be read or
// is empty, a board id or title that cannot be part of a file name, or a content
// file that cannot be written. `title` gets the new title on success, else empty; `why`,
// when given, the words of a refusal of the document (GgbRefusalWords), else empty.
BOOL AddBoardDocFromFile(std::wstring& title, GGBDocList& docs, const std::wstring& boardId,
                         const std::wstring& path, std::wstring* why = nullptr);
// Marks the documents with that title selected and the others not; the last match.
stGGB_DOC* SelectBoardDoc(GGBDocList& docs, const std::wstring& title);
stGGB_DOC* FindBoardDoc(const std::wstring& title, GGBDocList& docs);
BOOL HasBoardDoc(const std::wstring& title, const GGBDocList& docs);
// The document's base64 text; a missing content file is fetched first
// (DownloadBoardDocFile). FALSE when it cannot be fetched or read.
BOOL ReadBoardDocContent(stGGB_DOC& doc, std::wstring& text);
// Replaces the content file with `text`, through a temporary file, so that a failed
// write leaves the earlier content in place. FALSE when it cannot be written.
BOOL WriteBoardDocContent(const stGGB_DOC& doc, const std::wstring& text);
// Fetches the document's source path from the file server into the board files folder
// and points the content file path at it. FALSE when the fetch fails or is cancelled,
// when no fetch is set up, or when the fetched name cannot be a file name.
BOOL DownloadBoardDocFile(stGGB_DOC& doc);

// How a missing content file is fetched: from `sourcePath` on the file server into
// `folder`, TRUE once the file is there. Set by the module that holds the transfer
// dialog; none set (the default) fetches nothing.
using BoardDocDownloader = std::function<BOOL(const std::wstring& sourcePath, const std::wstring& folder)>;
void SetBoardDocDownloader(BoardDocDownloader downloader);

// Limits of a geometry document: the .ggb file, and what its archive may declare to
// unpack to (each entry, all entries, and no entry packed more tightly than deflate
// can pack), and the packed bytes inflated for the entries the page reads (its
// construction and script), which bounds the time a read takes also for streams that
// unpack to nothing; and the elements of its construction. They come from the table the
// page reads too (planiform/page/ggbrules.json), so the page stops at the same limits.
inline constexpr qint64 kMaxGgbFileBytes = ggbrules::kFileBytes;
inline constexpr quint64 kMaxGgbEntryBytes = ggbrules::kEntryBytes;
inline constexpr quint64 kMaxGgbTotalBytes = ggbrules::kTotalBytes;
inline constexpr quint64 kMaxGgbPackingRatio = ggbrules::kPackingRatio;
inline constexpr quint64 kMaxGgbInflatedBytes = ggbrules::kInflatedBytes;
inline constexpr int kMaxGgbEntries = ggbrules::kEntries;
inline constexpr int kMaxGgbElements = ggbrules::kElements;
// What one expression or command input may hold (UTF-16 units), and how deep elements
// may nest.
inline constexpr int kMaxGgbExpressionChars = ggbrules::kExpressionChars;
inline constexpr int kMaxGgbDepth = ggbrules::kDepth;
// False for a document that the page refuses to show: bytes that are no zip archive,
// an archive whose directory declares more than the limits allow, an entry declaring
// more packed bytes than deflate makes of its size, entries sharing bytes, a damaged
// directory, a construction or script that does not unpack to its declared size and
// CRC; no construction (geogebra.xml), or one that is not UTF-8 to its last byte, begins
// with more than one byte-order mark or holds another U+FEFF before its root, declares a
// document type or entities (geometry documents carry none, and entities expand without
// bound in a parser), an XML version other than 1.0 or an encoding other than UTF-8, is
// not a well-formed GeoGebra document, holds more than kMaxGgbElements elements or as
// many commands, more tags or attributes (in all or on one tag), a longer name or run of
// marks (also written as character references, and through the ignorables between
// them), or more characters of expressions than the rules allow or runs of scripts, fonts,
// directions and paragraphs costing more to lay out than an honest worksheet of their size
// (ggbrules::kTextRunPerChar a character, never less than kTextRunBudget), nests elements
// deeper than kMaxGgbDepth, or holds an expression or
// command input that is not data (numbers, names, arithmetic, or one quoted text) or
// longer than kMaxGgbExpressionChars. Nothing of the document is ever run.
bool GgbArchiveWithinLimits(const QByteArray& bytes);
// Why the document is refused, in the page's words: the bound of what the board draws
// that it passed ("This document holds more than 1000 elements, more than this board
// draws."), or that it is damaged, too large or no geometry document; empty when it is
// within the limits.
std::wstring GgbRefusalWords(const QByteArray& bytes);
// Whether the text is the standard base64 of a document within the limits above: what
// the page gives back of a document, and all a content file may hold.
bool IsGgbDocumentText(const std::wstring& text);

// The work one check of a document did (GgbArchiveWithinLimits, GgbRefusalWords and
// through them every add, read and share of a document), in steps of a bounded cost
// each: a byte of the archive's directory passed, a packed byte inflated or a byte
// inflated from it, a character that one of the check's passes over the construction
// passed (its decoding, the counts and matches made before it is parsed, the parser's
// own pass, each expression matched and weighed), and a comparison the parser makes of
// two attributes of one tag. `bytes` is what the check was given to read: the archive's
// bytes and the sizes its entries declare for those it unpacks. The check takes work
// that grows with those bytes only: its passes are linear, what it inflates stops at
// the declared size, and it refuses a tag of more attributes than the rules allow
// before the parser compares them.
struct GgbCheckWork {
    quint64 bytes = 0;
    quint64 steps = 0;
};
// Called after every check with its work, on the thread that made it; none by
// default. A test reads here what a check did, which no load of the machine changes.
using GgbCheckObserver = std::function<void(const GgbCheckWork& work)>;
void SetGgbCheckObserver(GgbCheckObserver observer);

// Standard base64 (RFC 4648, "=" padding, no line breaks) of `length` bytes into `out`.
void EncodeBase64(const BYTE* bytes, std::size_t length, std::wstring& out);
// The file's bytes in base64; empty when it cannot be read, is larger than
// kMaxGgbFileBytes or is an archive past the limits, with the refusal's words in `why`
// when it is given (GgbRefusalWords; empty for a file that cannot be read).
std::wstring ReadFileAsBase64(const std::wstring& path, std::wstring* why = nullptr);
// "<local data>/VarskGGBBoard/BoardFiles", created when missing; empty when the local
// data folder is unknown.
std::wstring GetBoardFilesFolder();
