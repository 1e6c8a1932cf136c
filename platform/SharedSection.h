#pragma once
// Named shared memory sections between the suite's programs of one user (file mappings
// on Windows). A section is a file "<name>.section" in the user's private runtime folder
// (the folder of the named locks, platform/NamedMutex.h), mapped shared: every process
// that opens the same name sees the same bytes. The first opener sizes it; a later one
// maps the size it asks for when the file holds at least that much.
#include <cstddef>
#include <string>

#include "platform/WinTypes.h"

namespace platform {

class SUITE_EXPORT SharedSection {
public:
    enum class Result {
        Mapped,         // the view is there
        CannotCreate,   // bad name, no runtime folder, or the file cannot be made or sized
        CannotMap,      // the file is there but cannot be mapped
    };

    SharedSection() = default;
    ~SharedSection();
    SharedSection(const SharedSection&) = delete;
    SharedSection& operator=(const SharedSection&) = delete;

    // Creates the section `name` (one plain file name) of `size` bytes, or opens it when
    // it exists, and maps all of it read-write. `existed` tells whether it was there.
    Result Open(const std::string& name, std::size_t size, bool& existed);
    void Close();

    BYTE* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }
    bool Mapped() const { return m_data != nullptr; }

private:
    BYTE* m_data = nullptr;
    std::size_t m_size = 0;
};

}  // namespace platform
