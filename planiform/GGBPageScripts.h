#pragma once
// The scripts the page host runs in the geometry page. Every text that goes into a
// script (function names, arguments) is written as a JSON string literal, never
// spliced in as it stands, so no text can change the script around it.
//
// The page contract: a text input "ggbvalue" whose value is "GGBInit" once the page is
// ready and holds the document's base64 text after "getBase64Value"; the functions
// "setBase64Value", "getBase64Value" and "applyInputBoxValue", each taking one string;
// and a share element "UpdatedUIView" whose click hands "ggbvalue" to the host.
#include <QString>

#include <string>

#include "platform/StringArray.h"

namespace ggbpage {

inline constexpr const char* kValueElement = "ggbvalue";
inline constexpr const wchar_t* kReadyValue = L"GGBInit";
inline constexpr const char* kShareElement = "UpdatedUIView";
inline constexpr const wchar_t* kSetValue = L"setBase64Value";
inline constexpr const wchar_t* kGetValue = L"getBase64Value";
inline constexpr const wchar_t* kApplyInputBox = L"applyInputBoxValue";
// The name under which the host's share receiver is published to the bridge script.
inline constexpr const char* kShareReceiver = "ggbhost";

// A JSON string literal of the text.
QString Literal(const QString& text);

// Calls the page's function with the arguments; gives true when the function exists and
// returned, false when it is missing or threw.
QString CallScript(const std::wstring& function, const CStringArray& args);
// The value of "ggbvalue" (null when the page has no such input).
QString ReadValueScript();
// Clears "ggbvalue", calls "getBase64Value" with an empty text and gives what the page
// wrote into "ggbvalue" (null when the function is missing or threw), so a value is
// only ever the page's answer to this call.
QString FetchDocumentScript();
// Run in a world of its own beside the page's scripts, over qwebchannel.js: a click on
// the share element hands the value of "ggbvalue" to the host's share receiver.
QString ShareBridgeScript(const QString& webChannelScript);

}  // namespace ggbpage
