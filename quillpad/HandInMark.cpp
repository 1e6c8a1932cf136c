#include "quillpad/HandInMark.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <utility>

#include "common/filetransfer/FileTransferAgent.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"
#include "platform/ui/RegularQFile.h"
#include "quillpad/HandInJournal.h"
#include "quillpad/QuillpadModule.h"

using namespace kits;

namespace {

constexpr char kMarkHead[] = "hand-in mark 1";
constexpr qint64 kMostMarkBytes = 64 * 1024;

std::string Sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

std::wstring LeafOfPath(const std::wstring& folder)
{
    const auto slash = folder.rfind(L'\\');
    return slash == std::wstring::npos ? folder : folder.substr(slash + 1);
}

bool IsHex64(const std::string& text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

std::wstring HandInMarkName(const std::wstring& submission, const std::wstring& user)
{
    const std::wstring leaf = LeafOfPath(submission);
    const std::wstring tail = L"_" + user;
    if (user.empty() || leaf.size() <= tail.size() || leaf.compare(leaf.size() - tail.size(), tail.size(), tail) != 0)
        return {};
    const std::wstring name = leaf.substr(0, leaf.size() - tail.size()) + L"-000.mark" + tail;
    return platform::IsSafeName(name) ? name : std::wstring();
}

std::string ComposeHandInMark(const HandInMark& mark)
{
    std::string text = std::string(kMarkHead) + "\n";
    for (const MarkedPage& page : mark.pages)
        text += "page " + std::to_string(page.size) + " " + page.digest + " " + platform::ToUtf8(page.name) + "\n";
    text += "last-page-time " + std::to_string(mark.lastPageTime) + "\n";
    return text + "end " + Sha256Hex(QByteArray::fromStdString(text)) + "\n";
}

std::optional<HandInMark> ParseHandInMark(const std::string& text)
{
    const auto end = text.rfind("end ");
    if (end == std::string::npos || (end != 0 && text[end - 1] != '\n') || text.size() != end + 4 + 64 + 1 ||
        text.back() != '\n' || text.compare(end + 4, 64, Sha256Hex(QByteArray::fromStdString(text.substr(0, end)))) != 0)
        return std::nullopt;
    std::istringstream in(text.substr(0, end));
    std::string line;
    if (!std::getline(in, line) || line != kMarkHead)
        return std::nullopt;
    HandInMark mark;
    bool timed = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "page" && !timed) {
            MarkedPage page;
            std::string digest;
            if (!(words >> page.size >> digest) || !IsHex64(digest) || words.get() != ' ')
                return std::nullopt;
            std::string name;
            std::getline(words, name);
            page.name = platform::FromUtf8(name);
            page.digest = digest;
            if (page.name.empty() || !platform::IsSafeName(page.name))
                return std::nullopt;
            mark.pages.push_back(std::move(page));
        } else if (word == "last-page-time" && !timed) {
            if (!(words >> mark.lastPageTime) || !(words >> std::ws).eof())
                return std::nullopt;
            timed = true;
        } else {
            return std::nullopt;
        }
    }
    if (!timed || mark.pages.empty())
        return std::nullopt;
    return mark;
}

void HandInCheck::Start(const std::wstring& submission, const std::wstring& aside, bool laterByOrder,
                        std::function<void(bool confirmed, const std::string& why)> done)
{
    Cancel();
    m_done = std::move(done);
    m_submission = submission;
    m_aside = aside;
    m_laterByOrder = laterByOrder;
    m_markName = HandInMarkName(submission, Quillpad().userId);
    m_folder = ProcessFolder(ProcessFolderKind::kCheck);
    m_listed.clear();
    m_confirmed.clear();
    m_mark = {};
    m_page = 0;
    m_asideNewest = 0;
    if (m_markName.empty() || m_folder.empty() || !platform::CreatePrivateFolder(platform::ToUtf8(m_folder))) {
        End(false, "no folder of its own to read the hand-in back into");
        return;
    }
    // What is aside is timed by its folder (the store's listing of hidden entries names
    // it to the second, and it changed with every page put in it) and by its files.
    const auto slash = aside.rfind(L'\\');
    m_look = laterByOrder ? Look::kName : Look::kAsideFolder;
    IFileClient* kit = m_agent.Dispatch();
    const bool asked = kit && (laterByOrder ? kit->ListFolder(submission)
                                            : slash != std::wstring::npos && kit->ListHiddenEntries(aside.substr(0, slash)));
    if (!asked)
        End(false, "the file server session took no request");
}

bool HandInCheck::OnTransferEvent(int dispId, const FileClientArgs& args)
{
    if (!Running())
        return false;
    const bool listing = m_look == Look::kAsideFolder || m_look == Look::kAside || m_look == Look::kName;
    if (listing && dispId == fcevent::OnHaveListItem) {
        const auto fileTime = static_cast<std::int64_t>(ArgNumber64(args, 4));
        m_listed.push_back({ArgText(args, 0), ArgNumber(args, 1) != 0, ArgNumber64(args, 2),
                            fileTime > 0 ? fileTime / 10000000 - 11644473600LL : 0});
        return true;
    }
    if (listing && dispId == fcevent::OnListFolderDone) {
        if (ArgNumber(args, 0) != fcerror::Success)
            End(false, platform::ToUtf8(platform::FormatW(L"%s could not be listed (code %d)",
                                                          (m_look == Look::kName ? m_submission : m_aside).c_str(),
                                                          static_cast<int>(ArgNumber(args, 0)))));
        else
            OnListed();
        return true;
    }
    if (!listing && m_look != Look::kNone && dispId == fcevent::OnDownloadDone) {
        OnFetched(ArgNumber(args, 0));
        return true;
    }
    return false;
}

void HandInCheck::OnListed()
{
    if (m_look == Look::kAsideFolder) {
        const auto slash = m_aside.rfind(L'\\');
        const std::wstring leaf = m_aside.substr(slash + 1);
        const auto folder = std::find_if(m_listed.begin(), m_listed.end(),
                                         [&](const Listed& entry) { return entry.folder && entry.name == leaf; });
        m_asideNewest = folder == m_listed.end() || folder->time <= 0 ? -1 : folder->time;
        if (m_asideNewest < 0) {
            End(false, "what is aside is not there, or the server does not name its time");
            return;
        }
        m_listed.clear();
        m_look = Look::kAside;
        IFileClient* kit = m_agent.Dispatch();
        if (!kit || !kit->ListFolder(m_aside))
            End(false, "the file server session took no request");
        return;
    }
    if (m_look == Look::kAside) {
        if (m_listed.empty())
            m_asideNewest = -1;
        for (const Listed& entry : m_listed)
            m_asideNewest = entry.time <= 0 || m_asideNewest < 0 ? -1 : std::max(m_asideNewest, entry.time);
        if (m_asideNewest < 0) {
            End(false, "what is aside holds nothing, or an entry whose time the server does not name");
            return;
        }
        m_listed.clear();
        m_look = Look::kName;
        IFileClient* kit = m_agent.Dispatch();
        if (!kit || !kit->ListFolder(m_submission))
            End(false, "the file server session took no request");
        return;
    }
    const auto mark = std::find_if(m_listed.begin(), m_listed.end(), [&](const Listed& entry) {
        return !entry.folder && entry.name == m_markName;
    });
    if (mark == m_listed.end()) {
        End(false, "it carries no mark of a hand-in (one of an earlier version, or no hand-in)");
        return;
    }
    if (mark->size > static_cast<std::uint64_t>(kMostMarkBytes)) {
        End(false, "its mark is larger than any mark");
        return;
    }
    m_look = Look::kMark;
    Fetch(m_markName);
}

void HandInCheck::Fetch(const std::wstring& name)
{
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(platform::ToUtf8(m_folder + L"/" + name)), ec);
    IFileClient* kit = m_agent.Dispatch();
    if (!kit || !kit->Download(m_submission + L"\\" + name, m_folder, FALSE))
        End(false, "the file server session took no request");
}

void HandInCheck::OnFetched(std::int64_t code)
{
    const std::wstring name = m_look == Look::kMark ? m_markName : m_mark.pages[m_page].name;
    if (code != fcerror::Success) {
        End(false, platform::ToUtf8(platform::FormatW(L"%s could not be read back (code %d)", name.c_str(),
                                                      static_cast<int>(code))));
        return;
    }
    const QString path = QString::fromStdWString(m_folder + L"/" + name);
    QFile file(path);
    if (!platform::OpenRegularForReading(file) || (m_look == Look::kMark && file.size() > kMostMarkBytes)) {
        End(false, "what was read back cannot be read");
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QFile::remove(path);
    if (m_look == Look::kMark) {
        const std::optional<HandInMark> mark = ParseHandInMark(bytes.toStdString());
        if (!mark) {
            End(false, "its mark does not read whole");
            return;
        }
        // The name holds the mark and the pages it names alone, each of its size.
        std::vector<std::wstring> named{m_markName};
        for (const MarkedPage& page : mark->pages) {
            named.push_back(page.name);
            const auto listed = std::find_if(m_listed.begin(), m_listed.end(), [&](const Listed& entry) {
                return !entry.folder && entry.name == page.name;
            });
            if (listed == m_listed.end() || listed->size != page.size) {
                End(false, platform::ToUtf8(L"its mark names " + page.name + L", which it does not hold as marked"));
                return;
            }
        }
        if (named.size() != m_listed.size()) {
            End(false, "it holds files its mark does not name");
            return;
        }
        if (!m_laterByOrder && (mark->lastPageTime <= 0 || mark->lastPageTime <= m_asideNewest)) {
            End(false, "it is not later than what is aside, on the server's clock");
            return;
        }
        m_mark = *mark;
        m_confirmed = std::move(named);
        m_look = Look::kPage;
        m_page = 0;
        Fetch(m_mark.pages.front().name);
        return;
    }
    const MarkedPage& page = m_mark.pages[m_page];
    if (static_cast<std::uint64_t>(bytes.size()) != page.size || Sha256Hex(bytes) != page.digest) {
        End(false, platform::ToUtf8(L"its page " + page.name + L" is not the one its mark names"));
        return;
    }
    if (++m_page < m_mark.pages.size()) {
        Fetch(m_mark.pages[m_page].name);
        return;
    }
    End(true, {});
}

std::function<bool(const std::vector<std::wstring>& names)> HandInCheck::Form() const
{
    std::vector<std::wstring> confirmed = m_confirmed;
    std::sort(confirmed.begin(), confirmed.end());
    auto looks = std::make_shared<int>(0);
    auto pages = PagesForm(m_submission, Quillpad().userId);
    return [confirmed, looks, pages](const std::vector<std::wstring>& names) {
        if ((*looks)++ > 0)
            return pages(names);
        std::vector<std::wstring> sorted = names;
        std::sort(sorted.begin(), sorted.end());
        return !confirmed.empty() && sorted == confirmed;
    };
}

void HandInCheck::Cancel()
{
    m_done = nullptr;
    m_look = Look::kNone;
}

void HandInCheck::End(bool confirmed, const std::string& why)
{
    m_look = Look::kNone;
    if (!m_folder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(platform::ToUtf8(m_folder)), ec);
    }
    if (!confirmed)
        m_confirmed.clear();
    if (auto done = std::exchange(m_done, nullptr))
        done(confirmed, why);
}
