#include "planiform/GgbShareStore.h"

CGgbShareStore::CGgbShareStore() : m_thread([this] { Work(); }) {}

CGgbShareStore::~CGgbShareStore()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void CGgbShareStore::Store(std::wstring text, const stGGB_DOC& doc)
{
    {
        const std::lock_guard lock(m_mutex);
        m_shares.push_back(Share{std::move(text), doc});
    }
    m_wake.notify_all();
}

void CGgbShareStore::Forget()
{
    // A share is written under the lock: once it is taken, none is being written.
    const std::lock_guard lock(m_mutex);
    m_shares.clear();
    ++m_generation;
}

void CGgbShareStore::Finish()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [&] { return m_shares.empty() && !m_busy; });
}

std::size_t CGgbShareStore::Pending()
{
    const std::lock_guard lock(m_mutex);
    return m_shares.size() + (m_busy ? 1 : 0);
}

void CGgbShareStore::Work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stop || !m_shares.empty(); });
        if (m_stop)
            return;
        Share share = std::move(m_shares.front());
        m_shares.pop_front();
        const std::uint64_t generation = m_generation;
        m_busy = true;
        lock.unlock();
        const bool document = IsGgbDocumentText(share.text);
        lock.lock();
        // Nothing forgotten meanwhile: the share is the newest state so far.
        if (document && generation == m_generation && !m_stop)
            WriteBoardDocContent(share.doc, share.text);
        m_busy = false;
        m_idle.notify_all();
    }
}
