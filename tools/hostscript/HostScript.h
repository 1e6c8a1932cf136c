#pragma once
// What the library host programs (boardhost, quillpadhost) share: running a script of
// lines against their window and saving the window as a picture.
#include <functional>
#include <istream>
#include <optional>
#include <string>

class QWidget;

// Runs one script line; false with `error` set for a line it cannot run.
using HostLineRunner = std::function<bool(const std::string& line, std::string& error)>;

// Saves the window as a PNG; false when the file cannot be written.
bool SaveWindowShot(QWidget& window, const std::string& path);

// The script lines every host takes: "screenshot FILE" (the window as a PNG) and
// "process" (delivers what is queued). Nullopt for any other command; otherwise
// whether it ran (false with `error` set). `rest` holds the line after the command.
std::optional<bool> RunSharedHostLine(QWidget& window, const std::string& command, std::istream& rest,
                                      std::string& error);

// Runs every line of `script` (an empty path runs nothing), reporting each failing
// line on stderr under `program`'s name, then saves the window to `screenshot` when
// one is given. The number of failures; -1 when the script cannot be read.
int RunHostScript(QWidget& window, const HostLineRunner& runLine, const std::string& script,
                  const std::string& screenshot, const char* program);
