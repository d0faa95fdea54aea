#pragma once
// The program's one logging facility: lines to standard error, filtered by the level named in the
// environment variable VELMORA_LOG (error, warning, info, debug; default warning).

#include <functional>
#include <string>

namespace vl {

enum class LogLevel { Error = 0, Warning = 1, Info = 2, Debug = 3 };

bool logEnabled(LogLevel level);
void logLine(LogLevel level, const std::string& text);
void logf(LogLevel level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Tests capture log lines here; an empty function restores standard error.
using LogSink = std::function<void(LogLevel, const std::string&)>;
void setLogSink(LogSink sink);

} // namespace vl

#define VL_LOG_ERROR(...) ::vl::logf(::vl::LogLevel::Error, __VA_ARGS__)
#define VL_LOG_WARNING(...) ::vl::logf(::vl::LogLevel::Warning, __VA_ARGS__)
#define VL_LOG_INFO(...) ::vl::logf(::vl::LogLevel::Info, __VA_ARGS__)
#define VL_LOG_DEBUG(...) ::vl::logf(::vl::LogLevel::Debug, __VA_ARGS__)
