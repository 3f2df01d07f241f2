#pragma once

#include <QColor>

// The program's palette. Every screen takes its colours from here by name.
namespace SPUColors {
inline QColor purple()
{
    return QColor(119, 38, 163);
}
inline QColor lightPurple()
{
    return QColor(241, 236, 245);
}
inline QColor translucentPurple()
{
    return QColor(119, 38, 163, 127);
}
inline QColor green()
{
    return QColor(58, 135, 10);
}
inline QColor yellow()
{
    return QColor(237, 188, 38);
}
inline QColor red()
{
    return QColor(168, 34, 27);
}
inline QColor blue()
{
    return QColor(28, 72, 219);
}
inline QColor grey()
{
    return QColor(160, 160, 160);
}
} // namespace SPUColors
