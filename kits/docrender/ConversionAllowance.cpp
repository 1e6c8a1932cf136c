// The conversions' shared allowance (ConversionAllowance.h).
#include "kits/docrender/ConversionAllowance.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/AccountFolders.h"
#include "platform/ModuleLog.h"
#include "platform/SpecialFolders.h"

namespace docrender {

namespace {

namespace fs = std::filesystem;

// What the files of the conversions at once may take at most: about ninety pages at the
// pixel cap, thousands of ordinary ones.
constexpr std::uint64_t kConversionBytes = std::uint64_t{2} << 30;

// The fixed share, at most half of what the disk has free.
platform::DiskMeasure MeasureAllowance()
{
    if (const char* v = std::getenv("VARSK_PDF_OUTPUT_BYTES"); v && *v)
        return {std::strtoull(v, nullptr, 10), 0};
    return {kConversionBytes, 2};
}

constexpr const char* kLedgerFolderName = "/ConversionAllowance";

}  // namespace

std::string OwnLedgerFolder()
{
    return platform::SpecialFolder(platform::Folder::LocalAppData) + kLedgerFolderName;
}

std::string AllowanceLedgerFolder()
{
    const char* common = std::getenv("VARSK_COMMON_APPDATA");
    const std::string shared = std::string(common && *common ? common : "/var/lib/varsk") + kLedgerFolderName;
    const std::string own = OwnLedgerFolder();
    // The shared sticky folder, or else the person's own (platform/AccountFolders.h). Where
    // neither can be had, the person's own is named all the same: the allowance says why.
    const platform::SharedOrOwn use = platform::SharedOrOwnFolder(shared, own);
    if (!use.shared)
        platform::LogWriteln(TRUE,
                             L"ConversionShare: %hs: this user's conversions count alone in %hs; the install step "
                             L"(scripts/install-shared) makes the shared folder for every user",
                             use.why.c_str(), own.c_str());
    return use.shared ? shared : own;
}

ConversionShare::ConversionShare(const std::string& folder)
    : m_allowance(platform::DiskAllowance::Open(AllowanceLedgerFolder(), folder, MeasureAllowance(), &m_openTrouble,
                                                OwnLedgerFolder()))
{
    if (!m_allowance)
        platform::LogWriteln(TRUE, L"ConversionShare: no share of the conversions' allowance for %hs: %hs %hs",
                             folder.c_str(), m_openTrouble.path.c_str(), m_openTrouble.reason.c_str());
}

std::string ConversionShare::LedgerTrouble() const
{
    const platform::LedgerTrouble trouble = m_allowance ? m_allowance->Trouble() : m_openTrouble;
    return trouble.Any() ? "'" + trouble.path + "' " + trouble.reason : std::string();
}

ConversionShare::~ConversionShare()
{
    if (m_allowance)
        m_allowance->GiveBack(m_held);
}

std::uint64_t ConversionShare::Bound() const { return m_allowance ? m_allowance->Bound() : 0; }

std::uint64_t ConversionShare::Left() const { return m_allowance ? m_allowance->Left() : 0; }

bool ConversionShare::Hold(std::uint64_t bytes)
{
    std::lock_guard lock(m_mutex);
    if (!m_allowance)
        return false;
    if (bytes > m_held && !m_allowance->Take(bytes - m_held))
        return false;
    if (bytes < m_held)
        m_allowance->GiveBack(m_held - bytes);
    m_held = bytes;
    return true;
}

std::uint64_t ConversionShare::Held() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

bool ConversionShare::Take(std::uint64_t bytes) { return m_allowance && m_allowance->Take(bytes); }

void ConversionShare::GiveBack(std::uint64_t bytes)
{
    if (m_allowance)
        m_allowance->GiveBack(bytes);
}

int ConversionShare::Descriptor() const { return m_allowance ? m_allowance->Descriptor() : -1; }

OfficePdf ConvertToPdfWithin(const std::string& document, const std::string& pdf, const std::string& folder,
                             OfficeOptions office)
{
    OfficePdf made;
    made.share = std::make_shared<ConversionShare>(folder);
    ConversionShare& share = *made.share;
    if (!share.Open()) {
        made.ledgerTrouble = share.LedgerTrouble();
        return made;
    }
    made.limitBytes = share.Bound();
    office.outputBytes = share.Left();
    if (office.outputBytes == 0) {
        made.ledgerTrouble = share.LedgerTrouble();
        made.overLimit = made.ledgerTrouble.empty();
        return made;
    }
    // What LibreOffice writes is held as it grows, within what the others leave.
    office.outputFits = [&share](std::uint64_t bytes) { return share.Hold(bytes); };
    const BatchResult converted = ConvertDocuments({{document, pdf}}, office);
    made.overLimit = converted.overLimit;
    made.written = converted.AllConverted();
    // LibreOffice's output refused because the ledger could not be changed is no
    // document past the allowance.
    if (made.overLimit && !(made.ledgerTrouble = share.LedgerTrouble()).empty())
        made.overLimit = false;
    std::error_code ec;
    const std::uintmax_t size = made.written ? fs::file_size(pdf, ec) : 0;
    made.bytes = ec ? 0 : size;
    // From here on the share holds the PDF alone.
    if (!share.Hold(made.bytes)) {
        made.written = false;
        made.ledgerTrouble = share.LedgerTrouble();
        made.overLimit = made.ledgerTrouble.empty();
        fs::remove(pdf, ec);
        share.Hold(0);
    }
    return made;
}

}  // namespace docrender
