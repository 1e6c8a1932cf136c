#pragma once
// Runs build/bin/markscanhost headless (offscreen) with extra environment values (a
// null value removes the variable), for at most 3 minutes; the exit code is -1 when it
// did not end normally.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

struct HostRun {
    int exitCode = -1;
    QString out;
    QString err;
};

HostRun Host(const QStringList& args, const std::vector<std::pair<QString, QString>>& extraEnv = {});
