#pragma once
// Stores the documents the page shares: each text is checked (IsGgbDocumentText) and,
// when it is a document, written into the content file it was shared for, on a thread
// of its own, one after the other in the order they were handed in. A document within
// the limits still costs a parse of up to a few megabytes, and its content file a few
// more; the interface thread hands the text in and goes on.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "planiform/BoardDocs.h"

class CGgbShareStore {
public:
    CGgbShareStore();
    // Drops the shares not stored yet.
    ~CGgbShareStore();
    CGgbShareStore(const CGgbShareStore&) = delete;
    CGgbShareStore& operator=(const CGgbShareStore&) = delete;

    // Stores the text into the document's content file once it is found to be a document.
    void Store(std::wstring text, const stGGB_DOC& doc);
    // Drops the shares not stored yet, after the one being written (if any) is written:
    // the caller writes a newer state of the document next.
    void Forget();
    // Waits until the shares handed in are stored.
    void Finish();
    // The shares handed in and neither stored nor dropped yet.
    std::size_t Pending();

private:
    struct Share {
        std::wstring text;
        stGGB_DOC doc;
    };
    void Work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Share> m_shares;
    std::uint64_t m_generation = 0;  // counts Forget
    bool m_busy = false;             // a share is being checked or written
    bool m_stop = false;
    std::thread m_thread;
};
