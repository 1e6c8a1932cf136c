#pragma once
// The switch line of the demo tutor against the classroom test server on `port`, in
// English, as a portal starts the main program (the program's name not in it).
#include <string>
#include <vector>

inline std::vector<std::string> TutorSwitchLine(unsigned port)
{
    return {"/UID:HANBIT-T01", "/ALS:Kim",     "/SIP:127.0.0.1", "/MSP:" + std::to_string(port),
            "/PID:VELQUOR",    "/CAP:Inkvale", "/LID:1033"};
}
