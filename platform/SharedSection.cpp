#include "platform/SharedSection.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/NamedMutex.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"

namespace platform {

SharedSection::~SharedSection() { Close(); }

void SharedSection::Close()
{
    if (m_data)
        ::munmap(m_data, m_size);
    m_data = nullptr;
    m_size = 0;
}

SharedSection::Result SharedSection::Open(const std::string& name, std::size_t size, bool& existed)
{
    existed = false;
    Close();
    if (size == 0 || !IsSafeName(FromUtf8(name)))
        return Result::CannotCreate;
    const std::string folder = NamedMutexFolder();
    if (folder.empty())
        return Result::CannotCreate;
    const std::string path = folder + "/" + name + ".section";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        existed = true;
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0)
        return Result::CannotCreate;
    struct stat st {};
    // Another user's file or a file too short to be grown is not our section.
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || !S_ISREG(st.st_mode) ||
        (static_cast<std::size_t>(st.st_size) < size && ::ftruncate(fd, static_cast<off_t>(size)) != 0)) {
        ::close(fd);
        return Result::CannotCreate;
    }
    void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (view == MAP_FAILED)
        return Result::CannotMap;
    m_data = static_cast<BYTE*>(view);
    m_size = size;
    return Result::Mapped;
}

}  // namespace platform
