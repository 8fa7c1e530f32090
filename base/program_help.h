#pragma once

// A program's command line described once, as data: its --help text and its manual page are
// both written from the same table, so they never disagree. Every command-line program prints
// its manual page with the hidden option --man; the package is built from that output.

#include <span>
#include <string>
#include <string_view>

namespace trevik {

struct OptionHelp {
  std::string_view form;  // as written on a command line: "--home DIR", "--start-trading"
  std::string_view text;  // what it does, one paragraph
};

struct ProgramHelp {
  std::string_view name;                    // "trevik-headless"
  std::string_view summary;                 // one line, no full stop: "trade without a window"
  std::span<const std::string_view> usage;  // forms of the command line after the name
  std::string_view description;             // paragraphs separated by an empty line
  std::span<const OptionHelp> options;
  std::string_view exit_status;  // a paragraph, or empty
  std::string_view environment;  // a paragraph, or empty
};

// "usage: NAME FORM" lines, the summary, the description and the options, wrapped at 80
// columns, ending in a new line.
std::string HelpText(const ProgramHelp& help);

// The manual page (section 1) in man(7) markup: NAME, SYNOPSIS, DESCRIPTION, OPTIONS and,
// when given, EXIT STATUS and ENVIRONMENT, with the project's version in the footer.
std::string ManPage(const ProgramHelp& help);

enum class HelpRequest { kNone, kHelp, kManPage };

// --help (or -h) or --man among the arguments after the program's name; the first one found
// counts.
HelpRequest FindHelpRequest(int argc, const char* const* argv);

// Prints the help text or the manual page to standard output when one was asked for. True
// when it printed (the program then ends with status 0).
bool PrintRequestedHelp(int argc, const char* const* argv, const ProgramHelp& help);

}  // namespace trevik
