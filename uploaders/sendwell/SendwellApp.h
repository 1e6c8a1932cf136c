#pragma once
// The content uploader's start: one instance at a time, its settings and its line,
// then its window until the user closes it. It reports nothing back.
#include <string>
#include <vector>

#include "platform/NamedMutex.h"
#include "uploaders/common/SendwellConfig.h"

// The lock that keeps a second content uploader from starting.
inline constexpr char kSendwellMutexName[] = "_velquor_zepha_uploader_no_1";

class CSendwellApp {
public:
    // `arguments`: the program's arguments, the program path first. Ends silently
    // when another instance runs or the line lacks "/RBN:". FALSE in every case, as a
    // dialog program ends.
    BOOL InitInstance(const std::vector<std::wstring>& arguments);

    const SendwellConfig& Config() const { return m_config; }
    // The process's exit code: 1 when it did not start for want of its lock (said in a
    // box), else 0.
    int ExitCode() const { return m_exitCode; }

private:
    int m_exitCode = 0;
    SendwellConfig m_config;
    platform::NamedMutex m_mutex;  // held while the program runs
};
