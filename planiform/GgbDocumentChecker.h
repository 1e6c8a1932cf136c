#pragma once
// Checks the documents the page hands back (IsGgbDocumentText) on a thread of its own,
// one after the other, and answers each on the thread that made the checker, in the
// order they were handed in. A document within the limits still costs a parse of up to
// a few megabytes, which the interface thread never waits for: it hands the text in and
// goes on.
#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class CGgbDocumentChecker : public QObject {
public:
    // Called on the checker's thread of origin with whether the text is a document.
    using Answer = std::function<void(bool document)>;

    CGgbDocumentChecker();
    // Drops the checks not answered yet.
    ~CGgbDocumentChecker() override;
    CGgbDocumentChecker(const CGgbDocumentChecker&) = delete;
    CGgbDocumentChecker& operator=(const CGgbDocumentChecker&) = delete;

    void Check(std::wstring text, Answer answer);
    // The checks handed in so far are never answered (what they would store is stale).
    void Forget();
    // Waits for the checks handed in and answers them now, in order.
    void Finish();

private:
    struct Job {
        std::uint64_t generation;
        std::wstring text;
        Answer answer;
        bool checked = false;
        bool document = false;
    };
    void Work();
    void Deliver();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;  // in the order handed in; the checked ones first
    std::uint64_t m_generation = 0;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};
