#pragma once
// What the document conversions that run at once on one disk may write there together,
// whichever program runs them (the boards of every user, the HWP converter program): a
// fixed share, never more than half the space left on that disk when the first of them
// starts, so conversions never fill the disk that holds the person's files, however many
// run at once. VARSK_PDF_OUTPUT_BYTES sets it (the tests' seam). The allowance's ledger
// is one file per disk in the folder "ConversionAllowance" of the data shared by all
// users (platform::DiskAllowance): VARSK_COMMON_APPDATA, else /var/lib/varsk, where the
// install step (scripts/install-shared) makes it for every user (root's, mode 1777). It
// is used there whether or not the shared data folder itself is writable. Where it is
// missing and cannot be made, or lies in the person's own folder, the user's own data
// folder holds the ledgers (0700, files 0600), and the log says that this user's
// conversions count alone. A shared ledger or folder that cannot be used as it should
// (another account's doing) refuses nothing: this user's conversions then count alone
// in their own folder, and the log says why. Only one there that cannot be used either
// refuses the conversion with what is wrong and where (LedgerTrouble).
//
// A conversion holds a share while it runs. Its files take their bytes from the
// allowance before they are written (a renderer takes its page files' bytes itself, into
// the share it is handed), and give them back when they are removed. Pages a user's
// conversions kept stay counted for that user's conversions until no conversion on that
// disk runs (other users' count as the disk's free space shows them); the next one then
// measures the disk again. A program that is killed gives its share back. What a
// conversion holds counts for the others as its user's own record of live shares says
// (never as another account wrote it), and only where it could have been taken: no more
// than the allowance of the whole disk (the same measure given the disk's size).
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "kits/docrender/DocRender.h"
#include "platform/DiskAllowance.h"

namespace docrender {

class ConversionShare {
public:
    // A share of the allowance of the disk that holds `folder`.
    explicit ConversionShare(const std::string& folder);
    // Gives back what its own files still hold: they are gone by then.
    ~ConversionShare();
    ConversionShare(const ConversionShare&) = delete;
    ConversionShare& operator=(const ConversionShare&) = delete;

    // False when no share could be had (the ledger cannot be used): the conversion then
    // writes nothing.
    bool Open() const { return m_allowance != nullptr; }
    // Why the ledger could not be used, for a person ("<path> <what is wrong>"): when no
    // share could be had, or the last change of an open one failed. Empty otherwise.
    std::string LedgerTrouble() const;
    // What the conversions running at once may write together, and what is left of it.
    std::uint64_t Bound() const;
    std::uint64_t Left() const;
    // The conversion's own files (LibreOffice's PDF) now take `bytes`: true when the
    // allowance had room for the growth (nothing is taken when it had not).
    bool Hold(std::uint64_t bytes);
    std::uint64_t Held() const;
    // Bytes taken for files of this conversion, outside Hold (a renderer's, a page's).
    bool Take(std::uint64_t bytes);
    // Bytes taken for files of this conversion, given back as its files are removed.
    void GiveBack(std::uint64_t bytes);
    // The descriptor that holds the share, for a renderer (it is closed on exec unless
    // handed over); -1 when there is none.
    int Descriptor() const;

private:
    platform::LedgerTrouble m_openTrouble;  // before m_allowance: its opening fills it
    std::unique_ptr<platform::DiskAllowance> m_allowance;
    mutable std::mutex m_mutex;  // m_held
    std::uint64_t m_held = 0;
};

// LibreOffice's PDF of an Office document, written to `pdf` within a new share of the
// allowance of `folder`'s disk (`office`'s own bound is replaced). The pages drawn from
// it then take what is left: give them `share`, and remove the PDF before the share goes.
struct OfficePdf {
    bool written = false;
    bool overLimit = false;        // LibreOffice's output passed what was left of the allowance
    std::uint64_t limitBytes = 0;  // the allowance it was held to (its bound)
    std::uint64_t bytes = 0;       // the PDF's size, when written
    std::string ledgerTrouble;     // not written: the allowance's ledger cannot be used (LedgerTrouble)
    std::shared_ptr<ConversionShare> share;  // holds the PDF
};
// The folder of the ledgers (above), made when it can be.
std::string AllowanceLedgerFolder();
// The folder of this user's own ledgers (0700, its files 0600): where the shared folder
// is missing, lies in the person's own folder, or cannot be used as it should.
std::string OwnLedgerFolder();

OfficePdf ConvertToPdfWithin(const std::string& document, const std::string& pdf, const std::string& folder,
                             OfficeOptions office);

}  // namespace docrender
