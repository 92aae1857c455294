#pragma once
// The plot's SVG drawn by Qt SVG, so the PNG and the window show the very drawing
// that summary.svg holds.
#include <QByteArray>
#include <QImage>
#include <string>

namespace ponzo::report {

// The plot at `scale` device pixels per CSS pixel, on white.
QImage PlotImage(const QByteArray& svg, int scale);

// The PNG file's bytes, at twice the SVG's size; raises std::runtime_error.
std::string PlotPng(const std::string& svg);

}  // namespace ponzo::report
