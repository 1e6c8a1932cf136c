#include "planiform/GgbDocumentChecker.h"

#include <QMetaObject>

#include "planiform/BoardDocs.h"

CGgbDocumentChecker::CGgbDocumentChecker() : m_thread([this] { Work(); }) {}

CGgbDocumentChecker::~CGgbDocumentChecker()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void CGgbDocumentChecker::Check(std::wstring text, Answer answer)
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(Job{m_generation, std::move(text), std::move(answer)});
    }
    m_wake.notify_all();
}

void CGgbDocumentChecker::Forget()
{
    const std::lock_guard lock(m_mutex);
    ++m_generation;
}

void CGgbDocumentChecker::Finish()
{
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [&] { return !m_busy && (m_jobs.empty() || m_jobs.back().checked); });
    }
    Deliver();
}

void CGgbDocumentChecker::Work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stop || (!m_jobs.empty() && !m_jobs.back().checked); });
        if (m_stop)
            return;
        Job* next = nullptr;
        for (Job& job : m_jobs)
            if (!job.checked) {
                next = &job;
                break;
            }
        // A forgotten check costs nothing; the others are checked without the lock (the
        // deque keeps the job in place while jobs are added behind it).
        bool document = false;
        if (next->generation == m_generation) {
            m_busy = true;
            lock.unlock();
            document = IsGgbDocumentText(next->text);
            lock.lock();
            m_busy = false;
        }
        if (m_stop)
            return;
        next->checked = true;
        next->document = document;
        next->text.clear();
        QMetaObject::invokeMethod(this, [this] { Deliver(); }, Qt::QueuedConnection);
        m_idle.notify_all();
    }
}

void CGgbDocumentChecker::Deliver()
{
    std::deque<Job> done;
    std::uint64_t generation = 0;
    {
        const std::lock_guard lock(m_mutex);
        while (!m_jobs.empty() && m_jobs.front().checked) {
            done.push_back(std::move(m_jobs.front()));
            m_jobs.pop_front();
        }
        generation = m_generation;
    }
    for (Job& job : done)
        if (job.generation == generation)
            job.answer(job.document);
}
