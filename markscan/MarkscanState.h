#pragma once
// The answer-sheet library's state: one set per process, changed only by the
// exports on the caller's thread (calls must not overlap).
#include <optional>
#include <string>
#include <vector>

#include "markscan/AttemptClock.h"
#include "markscan/EstimateContentMngr.h"
#include "markscan/EstimateRecords.h"
#include "markscan/TransferDeadline.h"
#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"

struct CMarkscanState {
    // The brand table set is in force until the site is set.
    EstimateSchema Schema() const { return m_brand ? EstimateSchema::Brand : EstimateSchema::Site; }

    // Classroom packet server that relays the SQL texts.
    std::wstring m_relayHost;
    int m_relayPort = 0;
    // Site: web root of the paper paths, site code sent with every statement, FTP server.
    std::wstring m_webRoot;
    std::wstring m_siteCode;
    std::wstring m_ftpHost;
    int m_ftpPort = 0;
    BOOL m_brand = TRUE;

    HWND m_notifyWindow;     // receives the submit notification of the answer window
    int m_estimateMode = 0;  // 0 student view, 1 teacher view
    std::wstring m_memberId;
    std::wstring m_memberName;
    int m_academyId = 0;
    int m_estimateId = 0;
    int m_task = 0;

    stESTIMATE_INFOtag m_info;
    std::vector<stESTIMATE_DETAILtag> m_questions;
    std::vector<stESTIMATE_RESULTtag> m_allResults;   // every task
    std::vector<stESTIMATE_RESULTtag> m_taskResults;  // the rows of the selected task
    int m_submittedCurTask = 0;
    // Why the last load failed (Markscan_GetLoadFailure): 0 it did not, 1 the server
    // did not answer a query, 2 the test is not there or cannot be used.
    int m_loadFailure = 0;
    int m_timeOver = 0;

    CEstimateContentMngr m_contents;          // pages a submission uploads
    std::vector<std::wstring> m_submittedFiles;  // pages of a task downloaded from the server

    // The deadline of the exam transfer under way (the paper fetch, a submission);
    // its FTP connection and its statements wait no longer. Null between transfers.
    const markscan::Deadline* m_deadline = nullptr;

    // The classroom server's clock, read when the student's own timed task loaded: what
    // counts the time between two starts of the attempt. None when it could not be read.
    std::optional<markscan::ServerClock> m_serverClock;
};

// The library's one state (defined with the exports).
CMarkscanState& TheMarkscanState();
