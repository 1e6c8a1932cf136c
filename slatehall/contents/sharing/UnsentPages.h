#pragma once
// Board pages written back for the file server that the server has not taken yet. A
// page is listed before its upload starts, with a copy of it in the unsent folder
// ("<local data>/Slatehall/Unsent": the system account's own, mode 0700, outside the
// room folders, which a board's close deletes), and leaves the list once the server has
// stored it. Each page belongs to the user the board worked for and the file server it
// was bound for (the board settings' userId and fileServer when it was kept): it is
// offered only to a board of that same user and server, so one teacher is never asked
// about, nor stores, another's page on a shared computer. So a page whose upload
// failed, or whose program was closed, ended by a signal or killed meanwhile, stays
// listed and on disk; the board's next start, and the next save the server takes,
// offer it for storing again. The list
// is "unsent.ini" in that folder, one section per server file (a later save of the same
// page replaces its entry and its copy); each change of the list and each copy is
// written whole, beside the old one, and then put in its place.
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "slatehall/contents/sharing/DocumentOutput.h"

struct UnsentPage {
    std::wstring user;          // whom the page belongs to
    std::wstring server;        // the file server it is bound for ("host:port")
    std::wstring file;          // the kept copy in the unsent folder
    std::wstring serverFolder;  // the server folder it goes to, with its trailing separator
    std::wstring serverName;    // its name there
    // The server file the page replaces, as the page's download record named it when the
    // page was kept (kind, size, time; a size of -1 when none was named): a later run,
    // which has no such record, replaces only that file with it.
    int kind = 0;
    long long serverSize = -1;
    long long serverTime = 0;
};

// The unsent folder (created, this account's alone); empty when it cannot be made so.
std::wstring GetUnsentPagesFolder();

// Lists the page `file`, bound for `serverFolder`, before its upload, for the board's
// user and server: a copy of it goes into the unsent folder and the entry into the list.
// Nothing when the copy or the list could not be written (logged).
std::optional<UnsentPage> KeepUnsentPage(const std::wstring& file, const std::wstring& serverFolder);
// Drops the page's entry and its copy (the server holds the page now).
void ForgetUnsentPage(const UnsentPage& page);
// The listed pages of the board's user and server, in the list's order; an entry whose
// copy is gone is dropped. Entries of others stay listed and are not given.
std::vector<UnsentPage> UnsentPages();

// Sends one written-back page: lists it, uploads its copy and forgets it once the
// upload succeeded. True when the server took it; otherwise the page stays listed and
// `kept` (when given) gets where it stays: its copy, or `file` when it could not be
// listed. An upload that answers below 0 was refused by the server (the file the page
// replaces changed since it was opened) and has said so with the copy's place: the
// copy stays, but it is not offered again (it would be refused again), and `kept`
// stays empty.
bool SendNotePage(QWidget* parent, const std::wstring& file, const std::wstring& serverFolder,
                  const PageUploadFn& upload, std::wstring* kept = nullptr);

// Tells the person that the pages (where each stays) were not stored on the file server
// and are offered again at the next start.
void TellPagesNotStored(QWidget* parent, const std::vector<std::wstring>& kept);

// Offers the listed pages for storing, in one question: at a board's start, and after a
// save that the server took (it is back); those the server takes leave the list, the
// others stay and are told. Nothing is asked when the list is empty. The number of
// pages stored.
int OfferUnsentPages(QWidget* parent, const PageUploadFn& upload);
