#pragma once
// The lecture-content uploader's start: reads its settings and its line, checks them,
// and runs the upload dialog. The process ends when the dialog ends; the outcome goes
// only into the result files (ReelpostReport.h).
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "uploaders/common/ReelpostConfig.h"

class CReelpostApp {
public:
    // `arguments`: the program's arguments, the program path first. Runs the whole
    // program; FALSE in every case, as a dialog program ends.
    BOOL InitInstance(const std::vector<std::wstring>& arguments);

    // Reads every switch of the line, logs it, and checks what the upload needs. A
    // failed check is reported in the result files. FALSE when the upload cannot run.
    BOOL ParseLectureCommandLine(const std::vector<std::wstring>& arguments);

    const ReelpostConfig& Config() const { return m_config; }

private:
    BOOL CheckLectureSettings();

    ReelpostConfig m_config;
};
