/*
 * Formats printf-style reports and hands them to one process-wide hook. RasterReport packs its
 * arguments for RasterReportV, which drops a report when no hook is set or its level is above the
 * threshold, and formats only what passes. Hook and threshold are separate atomics, so changing
 * both is not one step.
 */
#include "images/RasterReport.h"

#include "platform/core/Log.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace {

std::atomic<RasterReportHook> g_hook{&DefaultRasterReportHook};
std::atomic<int> g_threshold{kReportError};

} // namespace

void SetRasterReportHook(RasterReportHook hook) { g_hook = hook; }
RasterReportHook GetRasterReportHook() { return g_hook; }
void SetRasterReportThreshold(int level) { g_threshold = level; }
int GetRasterReportThreshold() { return g_threshold; }

void DefaultRasterReportHook(const char* label, int level, const char* message)
{
    const char* prefix = level == 1 ? "**** " : level == 2 ? " *** " : level == 3 ? "  ** " : "   * ";
    vl::LogLevel logLevel = level <= 1   ? vl::LogLevel::Error
                            : level == 2 ? vl::LogLevel::Warning
                                         : vl::LogLevel::Info;
    vl::logLine(logLevel, std::string(prefix) + (label ? label : "") + ": " + (message ? message : "") + ".");
}

void RasterReportV(const char* label, int level, const char* fmt, va_list args)
{
    // Works on one copy, so a hook set to null after the test is not called through.
    RasterReportHook hook = g_hook;
    if (!hook || level > g_threshold)
        return;
    // Longer messages are cut to 1023 characters plus the terminator.
    char message[1024];
    std::vsnprintf(message, sizeof message, fmt ? fmt : "", args);
    hook(label, level, message);
}

void RasterReport(const char* label, int level, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    RasterReportV(label, level, fmt, args);
    va_end(args);
}
