#pragma once
// The lecture-content uploader's settings: the product section of its configuration
// file, then the switches of its line (a switch replaces the file's value of the same
// field). Texts are cut to their widths (characters, terminator included).
#include <cstddef>
#include <string>

struct ReelpostConfig {
    // Widths of the text fields.
    static constexpr std::size_t kIdChars = 100;
    static constexpr std::size_t kPathChars = 260;
    static constexpr std::size_t kOwnerNameChars = 64;
    static constexpr std::size_t kSiteKeyChars = 128;
    static constexpr std::size_t kTitleChars = 260;
    static constexpr std::size_t kSelfLectureTitleChars = 512;

    // "client.yol", section "PRODUCT".
    std::wstring projectId;           // "PID"
    std::wstring caption;             // "CAP": tray tip and message box caption
    int uploadAllowed = 1;            // "UAR": 0 stops the program at once
    std::wstring rootFolder;          // "FRF": first part of a lecture's server folder

    // Switches.
    std::wstring userId;              // "/UID:"
    std::wstring userName;            // "/ALS:"
    int courseSeq = 0;                // "/CEQ:"
    int lessonSeq = 0;                // "/LEQ:"
    std::wstring contentFile;         // "/CFP:": the file, the result key, the converter's output
    std::wstring serverAddress;       // "/SSI:" (else "FIP")
    int serverPort = 0;               // "/SSP:" (else "FSP")
    int questionSeq = -1;             // "/MQN:": 0 or more is question mode
    std::wstring questionOwnerId;     // "/MOI:"
    std::wstring questionOwnerName;   // "/QTA:"
    std::wstring roomName;            // "/MRN:"
    std::wstring questionTitle;       // "/MQT:"
    std::wstring questionFile;        // "/MFP:"
    std::wstring siteKey;             // "/XSK:"
    int academyId = -1;               // "/EAD:"
    int categoryId = -1;              // "/ECD:"
    std::wstring selfLectureTitle;    // "/EVT:"
    int convertFirst = 0;             // "/MEG:": run the converter before the upload
    std::wstring audioFile;           // "/ADF:"
    std::wstring videoFile;           // "/VDF:"
    std::wstring errorCountFile;      // "/ACF:"
    int windowShow = 0;               // "/WSF:": 5 shows the progress window
    int ordinaryContent = 0;          // "/INC:"
    std::wstring contentFolder;       // "/NUF:"
    std::wstring gateAddress;         // "/CSI:"
    int gatePort = 0;                 // "/CSP:"
    int videoContentType = 0;         // "/CVT:": 101 is a self lecture
    int useConversion = 0;            // "/UCT:"
};
