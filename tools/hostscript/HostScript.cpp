#include "tools/hostscript/HostScript.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <cstdio>
#include <fstream>

bool SaveWindowShot(QWidget& window, const std::string& path)
{
    QApplication::processEvents();
    QImage image(window.size(), QImage::Format_RGB32);
    window.render(&image);
    return image.save(QString::fromStdString(path));
}

std::optional<bool> RunSharedHostLine(QWidget& window, const std::string& command, std::istream& rest,
                                      std::string& error)
{
    if (command == "screenshot") {
        std::string path;
        std::getline(rest >> std::ws, path);
        if (!SaveWindowShot(window, path)) {
            error = "cannot write " + path;
            return false;
        }
        return true;
    }
    if (command == "process") {
        QApplication::processEvents();
        return true;
    }
    return std::nullopt;
}

int RunHostScript(QWidget& window, const HostLineRunner& runLine, const std::string& script,
                  const std::string& screenshot, const char* program)
{
    int failures = 0;
    if (!script.empty()) {
        std::ifstream in(script);
        if (!in) {
            std::fprintf(stderr, "%s: cannot read %s\n", program, script.c_str());
            return -1;
        }
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            std::string error;
            if (!runLine(line, error)) {
                std::fprintf(stderr, "%s: line %d: %s\n", program, number, error.c_str());
                ++failures;
            }
        }
    }
    if (!screenshot.empty() && !SaveWindowShot(window, screenshot)) {
        std::fprintf(stderr, "%s: cannot write %s\n", program, screenshot.c_str());
        ++failures;
    }
    return failures;
}
