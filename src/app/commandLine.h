#pragma once
// The command line of a start or of a hand-over: options first, the tape name
// is the rest. Parsing changes the program-wide settings in memory and
// collects what the windows must do; acting on it is the window side's job.

#include "base/messagePort.h"
#include "base/settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavisto {

struct CommandLineRequest {
    std::string tapeName;              // absolute, or "" when none was given
    bool createWithoutAsking = false;  // -f
    bool timedStart = false;           // -r with a non-empty argument
    bool exportRequested = false;      // -export wav|mp3|wma|flac|opus
    bool labelGiven = false;           // -an
    std::string label;
    bool debugMode = false;            // -d
    // Recording format; 0 leaves the window's value unchanged.
    std::int32_t sampleRate = 0;
    std::int16_t channels = 0;
    std::int16_t bits = 0;
    std::int16_t codec = 0;
    // Parts of the timer period given with -r, each set on its own; minutes
    // alone set the hours to 0.
    std::optional<std::int16_t> periodHour;
    std::optional<std::int16_t> periodMinute;
};

// The next option name in lower case without its "-" or "/", removed from
// text with the blanks after it; "" when text does not start with an option.
std::string getOption(std::string& text);

// The next argument (a double-quoted one may hold blanks), removed from text
// with the blanks after it. A quote that is never closed is reported and
// gives "", leaving text just after the opening quote.
std::string getOptionArgument(std::string& text, MessagePort& port);

// Reads every option into settings and the returned request; a faulty option
// is reported and skipped. A relative tape name is resolved against startDir
// (the folder the starting process ran in).
CommandLineRequest parseCommandLine(const std::string& commandLine, Settings& settings,
                                    const std::string& startDir, MessagePort& port);

// The timer period a timed start records for: one minute more than asked, so
// the stop falls after the last whole minute.
std::int64_t timedStartPeriodMinutes(std::int32_t periodHour, std::int32_t periodMinute);

// One command-line text from the arguments a process gets (argv without the
// program name); an argument with a blank or an empty one is put in quotes so
// the tokenizer sees it as one.
std::string joinArguments(const std::vector<std::string>& args);

// The first option among the arguments (argv without the program name) that
// follows the tape name, "" when there is none. The parser would take it as
// part of the name, so a start with one is refused instead.
std::string optionAfterTape(const std::vector<std::string>& args);

// True when one of the arguments asks for the usage text ("-h", "--help").
bool asksForHelp(const std::vector<std::string>& args);

// What `tavisto --help` prints: how to start it and every option.
const char* usageText();

}  // namespace tavisto
