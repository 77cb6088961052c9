#pragma once

// A lap chart as a standalone SVG picture that a browser shows: title, axes
// with units, one line and colour per driver, a legend. Every replay text is
// written as escaped UTF-8.

#include <string>

#include "assembly/lap_chart.h"

// The whole SVG document (UTF-8). A lap-time chart is drawn zoomed to its band,
// slower laps marked at the top edge.
std::string ChartSvg(const LapChart& chart, const cVCRheader& header);

// Windows-1252 replay bytes as text for XML: UTF-8 with &, <, >, " and '
// escaped and control characters shown as '?'.
std::string XmlText(const std::string& cp1252);
