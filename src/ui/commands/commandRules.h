#pragma once
// Which commands a main window offers in which state: a pure function of the
// deck's state and the program-wide settings, so the whole table can be
// checked without a window. A command is enabled when its feature is built
// (it has an action) and its rule here holds.

#include "engine/deckStatus.h"
#include "ui/commands/commandId.h"

namespace tavisto {

struct Settings;

struct CommandInfo {
    CommandId id;
    const char* objectName;  // "mnuRecStart", "cmdRecStart", "fastPlaySticky" ...
    const char* caption;     // menu caption with its access key, or the button's tool tip
    const char* shortcut;    // as QKeySequence reads it; "" none
    bool checkable;
};

const CommandInfo& commandInfo(CommandId id);

// The rule of the command, whatever its feature.
bool commandEnabled(CommandId id, const DeckStatus& s);
// The check mark (or pressed state) of a check command; false for others.
bool commandChecked(CommandId id, const Settings& settings);

}  // namespace tavisto
