#pragma once
// The mark a hand-in carries of its own, and the check that a submission folder holds a
// hand-in in that form before anything set aside for it (or the dead pages of a cut one)
// goes.
//
// A hand-in stores its pages in its hidden pages folder, then, last, its mark
// "<title>-000.mark_<user>": each page by name, size and SHA-256, the server's time of
// its last page, and a last line with the SHA-256 of all before it, so that a mark cut
// short or written by hand does not read whole. A name holds a hand-in in its own form
// when its mark reads whole, it holds the mark and the pages the mark names alone, each
// of the size the listing names, and each page read back has its digest. A hand-in made
// before marks were written carries none: what is set aside for it is never taken for
// replaced.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kits/fileclient/FileClient.h"

class CFileTransferAgent;

struct MarkedPage {
    std::wstring name;  // the page's file name on the server
    std::uint64_t size = 0;
    std::string digest;  // hex SHA-256
};

struct HandInMark {
    std::vector<MarkedPage> pages;
    std::int64_t lastPageTime = 0;  // the server's time of the last page, seconds since 1970; 0: not known
};

// The mark's file name for a submission folder (a path or its last name) of `user`;
// empty when the name is of no submission folder of that user.
std::wstring HandInMarkName(const std::wstring& submission, const std::wstring& user);
std::string ComposeHandInMark(const HandInMark& mark);
// The mark read back; nothing when it does not read whole.
std::optional<HandInMark> ParseHandInMark(const std::string& text);

// Confirms through a dialog's kit session, one request at a time, that a submission
// folder holds a hand-in in its own form that is later than what is set aside beside it.
class HandInCheck {
public:
    explicit HandInCheck(CFileTransferAgent& agent) : m_agent(agent) {}

    // `submission`: the name; `aside`: the hidden folder that would go. `laterByOrder`:
    // the caller itself set `aside` aside before the name was taken, so whatever holds
    // the name is later; otherwise the name's mark must be later, on the server's clock,
    // than `aside` was last changed: its folder's time (which the store's listing of
    // hidden entries names to the second, and which changed with every page put in it)
    // and each of its files' listed times. `done` is called once, with why when it is not
    // confirmed.
    void Start(const std::wstring& submission, const std::wstring& aside, bool laterByOrder,
               std::function<void(bool confirmed, const std::string& why)> done);
    bool Running() const { return static_cast<bool>(m_done); }
    // A kit event while running; true when it was the check's.
    bool OnTransferEvent(int dispId, const kits::FileClientArgs& args);
    // The form RemoveAsideFolder is to find again under the name's lock: at its first
    // look (the name) exactly the files confirmed, at any later one (what is aside) files
    // of the submission's pages alone. Fails safe: looked at in the other order, nothing
    // is taken for the name's.
    std::function<bool(const std::vector<std::wstring>& names)> Form() const;
    // Ends a check that runs, without calling back.
    void Cancel();

private:
    enum class Look { kNone, kAsideFolder, kAside, kName, kMark, kPage };
    void Fetch(const std::wstring& name);
    void End(bool confirmed, const std::string& why);
    void OnListed();
    void OnFetched(std::int64_t code);

    CFileTransferAgent& m_agent;
    std::function<void(bool, const std::string&)> m_done;
    Look m_look = Look::kNone;
    std::wstring m_submission, m_aside, m_markName, m_folder;
    bool m_laterByOrder = false;
    std::int64_t m_asideNewest = 0;  // -1: an entry of unknown time
    struct Listed {
        std::wstring name;
        bool folder = false;
        std::uint64_t size = 0;
        std::int64_t time = 0;
    };
    std::vector<Listed> m_listed;
    HandInMark m_mark;
    std::size_t m_page = 0;
    std::vector<std::wstring> m_confirmed;
};
