/*
 * Holds the trading program's command-line help as constants: the usage forms, one text per
 * option, and the ProgramHelp that joins them with the description, exit codes and environment.
 * Nothing here is derived from the code that reads the arguments, so a changed option needs its
 * text changed here too.
 */
#pragma once

// The trading program's command line as data: its --help text and its manual page.

#include <string_view>

#include "base/program_help.h"

namespace trevik {

// Two forms: a normal start, which may be a launcher hand-off, and --settings-changed on its own.
inline constexpr std::string_view kTrevikUsage[] = {
    "[--home DIR] [--sim-pace X] [norun | LAUNCHER_NAME]", "--settings-changed"};

// The limits these texts state, such as a pace above 0 and at most 3600 or the refusal of names
// with / or .., describe checks made by the argument reading.
inline constexpr OptionHelp kTrevikOptions[] = {
    {"--home DIR",
     "The home folder (DataBase, Log, Sounds, trevik.conf). Default: "
     "$TREVIK_HOME, else $XDG_DATA_HOME/trevik (~/.local/share/trevik)."},
    {"--sim-pace X",
     "Run the simulated market at X times the wall clock (above 0, at most 3600; 60 makes a "
     "minute a second), over sim_pace of trevik.conf; the program's clock follows it. A new "
     "market starts at 08:15, inside the default trading window."},
    {"--settings-changed",
     "Tell the running trevik of this user that the stored settings were "
     "rewritten, so it reloads them, and end."},
    {"norun", "Start normally (the same as no argument)."},
    {"LAUNCHER_NAME",
     "The launcher's hand-off: put the launcher's downloaded and signed new "
     "version in place, start it and end; nothing else is started. A name "
     "with / or .. is refused."},
    {"--help", "Print this help and end."},
};

// Aggregate initialisation, so the values follow ProgramHelp's member order: name, summary, usage,
// description, options, exit codes, environment.
inline constexpr ProgramHelp kTrevikHelp = {
    "trevik",
    "automatic trader of overseas index futures, with its window",
    kTrevikUsage,
    "Logs in to a brokerage (the simulated one by default: log in with the offered demo "
    "account), follows the live price, builds a trend chart and a chart of fixed-size bricks, "
    "and enters and leaves positions under its stored settings. Position sets and closed "
    "trades are kept in SQLite in the home folder.\n\nOnly one trevik runs for a user at a "
    "time.",
    kTrevikOptions,
    "0 after a normal end; 1 when the home folder or the brokerage cannot be opened; 2 for "
    "bad arguments or a refused hand-off.",
    "TREVIK_HOME chooses the home folder; XDG_DATA_HOME and XDG_CONFIG_HOME (the key that "
    "protects stored passwords) are used as usual. Settings of trevik.conf may also be given "
    "as TREVIK_USER_GUIDE_ADDRESS and TREVIK_MASTER_ADMIN_PASSWORD.",
};

}  // namespace trevik
