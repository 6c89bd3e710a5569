/*
 * Times a step together with the Qt events it raises, and lists a folder through plain readdir
 * calls.
 */
#include "BenchSupport.h"

#include "filesystem/NativeName.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstring>
#include <dirent.h>

double Time(const std::function<void()>& prepare, const std::function<void()>& step)
{
    constexpr int kRuns = 5;
    double best = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        prepare();
        // Events left over from prepare are handled before the clock starts, so their cost is not
        // charged to the step.
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        step();
        QCoreApplication::processEvents();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

QStringList ReadUnsorted(const QByteArray& folder)
{
    QStringList names;
    DIR* dir = ::opendir(folder.constData());
    // A folder that cannot be opened gives the same empty list as an empty one.
    if (!dir)
        return names;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.append(NativeName::Decode(e->d_name, qsizetype(std::strlen(e->d_name))));
    }
    ::closedir(dir);
    return names;
}
