#pragma once
// The content uploader's settings: the product section of its configuration file, then
// the switches of its line. Texts are cut to their widths (characters, terminator
// included).
#include <cstddef>
#include <string>

struct SendwellConfig {
    static constexpr std::size_t kIdChars = 100;
    static constexpr std::size_t kPathChars = 260;
    static constexpr std::size_t kOwnerNameChars = 64;
    // The file server port when the installation's settings name none (see
    // InstalledFileServerPort), whatever the product section and the line say.
    static constexpr int kFileServerPort = 10445;

    // "client.yol", section "PRODUCT".
    std::wstring projectId;          // "PID"
    std::wstring caption;            // "CAP": window title, caption of every box
    std::wstring rootFolder;         // "URF"

    // Switches.
    bool hasRbn = false;             // "/RBN:" was given
    std::wstring userId;             // "/UID:"
    std::wstring userName;           // "/ALS:"
    std::wstring serverAddress;      // "/SSI:" (else "FIP")
    int serverPort = 0;              // "/SSP:" (else "FSP"), then the installation's port
    int questionSeq = -1;            // "/MQN:": above 0 is question mode
    std::wstring questionOwnerId;    // "/MOI:"
    std::wstring questionOwnerName;  // "/QTA:"
    std::wstring roomName;           // "/MRN:"
    std::wstring questionFile;       // "/MFP:"
};
