/*
 * Formats log lines and passes each to the installed sink or, without one, to standard error. One
 * state object, built on first use, holds the level, the sink and the mutex. logf filters and
 * formats, then logLine takes the mutex and picks the destination.
 */
#include "platform/core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace vl {
namespace {

LogLevel levelFromEnvironment()
{
    const char* v = std::getenv("VELMORA_LOG");
    if (!v)
        return LogLevel::Warning;
    static const struct {
        const char* name;
        LogLevel level;
    } kNames[] = {{"error", LogLevel::Error},
                  {"warning", LogLevel::Warning},
                  {"info", LogLevel::Info},
                  {"debug", LogLevel::Debug}};
    for (const auto& n : kNames) {
        if (std::strcmp(v, n.name) == 0)
            return n.level;
    }
    return LogLevel::Warning;
}

struct LogState {
    std::mutex mutex;
    // Read once, when the state is built, and not written again, so logEnabled can read it without
    // the mutex.
    LogLevel level = levelFromEnvironment();
    LogSink sink;
};

LogState& state()
{
    static LogState s;
    return s;
}

const char* levelName(LogLevel level)
{
    static const char* const kNames[] = {"error", "warning", "info", "debug"};
    return kNames[static_cast<int>(level)];
}

} // namespace

bool logEnabled(LogLevel level) { return level <= state().level; }

void logLine(LogLevel level, const std::string& text)
{
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // The sink runs with the mutex held, so it must not log or call setLogSink: the mutex is not
    // recursive.
    if (s.sink) {
        s.sink(level, text);
        return;
    }
    if (level <= s.level)
        std::fprintf(stderr, "velmora %s: %s\n", levelName(level), text.c_str());
}

void logf(LogLevel level, const char* fmt, ...)
{
    // A sink sees every line; standard error only the enabled levels.
    if (!logEnabled(level)) {
        // Released at the end of this block, before logLine locks the same mutex.
        std::lock_guard lock(state().mutex);
        if (!state().sink)
            return;
    }
    // Longer text is cut to 1023 characters plus the terminating null.
    char buffer[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    logLine(level, buffer);
}

void setLogSink(LogSink sink)
{
    std::lock_guard lock(state().mutex);
    state().sink = std::move(sink);
}

} // namespace vl
