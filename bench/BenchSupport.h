#pragma once

// What the benchmarks share: timing a step against its floor, and a folder's
// names read straight from the operating system.

#include <QByteArray>
#include <QStringList>

#include <functional>

// Best of a few runs of the step, each with its pending layout and painting
// done, in milliseconds.
double Time(const std::function<void()>& prepare, const std::function<void()>& step);

// The folder's names as the operating system gives them, unsorted.
QStringList ReadUnsorted(const QByteArray& folder);
