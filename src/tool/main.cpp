// tavisto-tool: tapes without a window. Each command group lives in its own
// file; a new command is one more line in the table.
#include "tool/devicesCommand.h"
#include "tool/mixerCommand.h"
#include "tool/editCommands.h"
#include "tool/importCommand.h"
#include "tool/exportCommand.h"
#include "tool/recordCommand.h"
#include "tool/playCommand.h"
#include "tool/songCommands.h"
#include "tool/tapeCommands.h"
#include "tool/timersCommand.h"
#include "tool/toolCommand.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using tavisto::tool::ToolCommand;

// The dispatch table: each name is compared exactly with argv[1], the synopsis is printed by
// usage, and run receives the remaining arguments. The table order is the order of the help
// listing. The first matching name wins, so a later duplicate could never run.
const ToolCommand commands[] = {
    {"info", "info TAPE", tavisto::tool::tapeInfoCommand},
    {"check", "check TAPE", tavisto::tool::tapeCheckCommand},
    {"new", "new TAPE [--max-blocks M --max-markers K]", tavisto::tool::tapeNewCommand},
    {"songs", "songs TAPE", tavisto::tool::songsCommand},
    {"marker", "marker add TAPE --song|--mark POS [--name TEXT] | remove TAPE INDEX | move TAPE INDEX POS",
     tavisto::tool::markerCommand},
    {"label", "label TAPE TEXT", tavisto::tool::labelCommand},
    {"delete", "delete TAPE SONG...", tavisto::tool::deleteCommand},
    {"join", "join TAPE FIRST LAST", tavisto::tool::joinCommand},
    {"move", "move TAPE SONG TARGET|end", tavisto::tool::moveCommand},
    {"transfer", "transfer SRC SONG DST [TARGET|end] [--copy]", tavisto::tool::transferCommand},
    {"fade", "fade TAPE SONG --in|--out SECONDS", tavisto::tool::fadeCommand},
    {"blank", "blank TAPE SONG --start|--end SECONDS", tavisto::tool::blankCommand},
    {"devices", "devices", tavisto::tool::devicesCommand},
    {"mixer", "mixer | mixer set ROW [--level L] [--balance B] [--mute on|off] | mixer input NAME",
     tavisto::tool::mixerCommand},
    {"record", "record TAPE [--seconds N] [--mode normal|armed|intermittent] [--url URL]", tavisto::tool::recordCommand},
    {"play", "play TAPE [--song N | --from BYTES] [--seconds S] [--forward RATE | --rewind RATE] [--playlist] [--repeat]",
     tavisto::tool::playCommand},
    {"import", "import TAPE FILE.wav... [--at SONG|end]", tavisto::tool::importCommand},
    {"names", "names TAPE FILE", tavisto::tool::namesCommand},
    {"export",
     "export TAPE --to DIR [--format wav|mp3|wma|flac|opus] [--songs all|playlist|N[,N...]] [--add-song-no] "
     "[--overwrite ask|always|skip] [--delete]",
     tavisto::tool::exportCommand},
    {"timers", "timers [--now \"YYYY-MM-DD HH:MM\"]", tavisto::tool::timersCommand},
};

// The same listing serves as help and as an error message. It returns 0 when printed to stdout on
// request and 2 when printed to stderr.
int usage(std::FILE* out)
{
    std::fputs("usage: tavisto-tool COMMAND [ARGS...]\ncommands:\n", out);
    for (const ToolCommand& c : commands) {
        std::fprintf(out, "  %s\n", c.synopsis);
    }
    return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char* argv[])
{
    // Giving no command at all prints the listing to stderr and exits with 2.
    if (argc < 2) {
        return usage(stderr);
    }
    // Help is recognised only in the command position; after a command name, "--help" goes to that
    // command.
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        return usage(stdout);
    }
    for (const ToolCommand& c : commands) {
        if (std::strcmp(argv[1], c.name) == 0) {
            // argv[2] up to argc is copied into strings, and the command's return value becomes
            // the process exit code.
            return c.run(std::vector<std::string>(argv + 2, argv + argc));
        }
    }
    // An unknown command prints this message and then the listing, and exits with 2.
    std::fprintf(stderr, "tavisto-tool: unknown command \"%s\"\n", argv[1]);
    return usage(stderr);
}
