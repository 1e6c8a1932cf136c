#pragma once
// The writing commands of QUILLPAD_DocControlCommand.
enum eWritingTool : int {
    WRITING_TOOL_NEW_ESSAY = 1,
    WRITING_TOOL_OPEN_SERVER = 2,
    WRITING_TOOL_SAVE = 3,
    WRITING_TOOL_NEW_LOCAL = 4,   // HWP mode
    WRITING_TOOL_OPEN_LOCAL = 5,  // HWP mode
    WRITING_TOOL_SUBMIT = 6,
    WRITING_TOOL_SUBMIT_ALL = 7,
};
