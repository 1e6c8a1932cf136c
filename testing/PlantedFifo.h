#pragma once
// A FIFO planted at a name the code under test reads, for a test that the read refuses
// it at once. A read that waited there instead (for a writer: for ever) is let go on past
// `bound`: a writer comes, an empty regular file takes the FIFO's name (so that no later
// open of the name waits either) and the writer leaves. Waited() then says so, and the
// test fails where it would have hung.
//
//     PlantedFifo fifo(folder / "picture.png");
//     ASSERT_TRUE(fifo.Planted());
//     EXPECT_TRUE(ReadPicture(fifo.Path()).isNull());
//     EXPECT_FALSE(fifo.Waited());
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "testing/OverdueWatch.h"

class PlantedFifo {
public:
    explicit PlantedFifo(std::filesystem::path path, std::chrono::milliseconds bound = std::chrono::seconds(20))
        : m_path(std::move(path)), m_planted(::mkfifo(m_path.c_str(), 0600) == 0), m_watch(bound, [this] { Release(); })
    {
    }
    PlantedFifo(const PlantedFifo&) = delete;
    PlantedFifo& operator=(const PlantedFifo&) = delete;

    bool Planted() const { return m_planted; }
    const std::filesystem::path& Path() const { return m_path; }
    // Whether a read waited at the FIFO until the bound let it go on. The watch ends here.
    bool Waited()
    {
        m_watch.Done();
        return m_watch.Overdue();
    }

private:
    void Release() const
    {
        // The writer lets a waiting open return; the reads then wait on it until it
        // leaves, after the stand-in has the name.
        const int writer = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        const std::filesystem::path standIn = m_path.string() + ".stand-in";
        std::ofstream{standIn};
        std::error_code ec;
        std::filesystem::rename(standIn, m_path, ec);
        if (writer >= 0)
            ::close(writer);
    }

    std::filesystem::path m_path;
    bool m_planted;
    OverdueWatch m_watch;
};
