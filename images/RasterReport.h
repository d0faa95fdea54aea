#pragma once
// The raster library's one report channel: every operation (and libtiff, through the handlers the file
// code installs) reports here with a label, a level and a printf-style message.

#include <cstdarg>

enum RasterReportLevel { kReportError = 1, kReportWarning = 2, kReportInfo = 3 };

// Receives a report whose message is already formatted.
using RasterReportHook = void (*)(const char* label, int level, const char* message);

// Null silences the channel. The default hook writes "<prefix><label>: <message>." to the log.
void SetRasterReportHook(RasterReportHook hook);
RasterReportHook GetRasterReportHook();
void DefaultRasterReportHook(const char* label, int level, const char* message);

// Reports pass when their level is at most the threshold (1 at start: errors only).
void SetRasterReportThreshold(int level);
int GetRasterReportThreshold();

void RasterReport(const char* label, int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void RasterReportV(const char* label, int level, const char* fmt, va_list args);
