#pragma once
// Thread names: shown by debuggers, ps and /proc/<pid>/task/<tid>/comm, so that a
// worker can be told apart from its neighbours when its process is looked at.
#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace platform {

// Names the calling thread; the system keeps the first 15 characters.
inline void NameCurrentThread(const char* name)
{
    const std::string kept(name, std::min<std::size_t>(std::strlen(name), 15));
    pthread_setname_np(pthread_self(), kept.c_str());
}

}  // namespace platform
