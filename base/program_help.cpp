/*
 * Turns one ProgramHelp table into two outputs: plain --help text wrapped at 80 columns and a
 * man(7) page. Both walk the table's fields in the same order (usage, summary, description,
 * options, exit status, environment). Free text is split into paragraphs at empty lines and into
 * words at spaces and new lines, so line breaks written inside a paragraph never survive. HelpText
 * re-wraps the words, and ManPage hands each paragraph to roff as one line. PrintRequestedHelp
 * ties them to the command line by writing whichever output the arguments ask for to standard
 * output.
 */
#include "base/program_help.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#ifndef TREVIK_PROJECT_VERSION
// The manual page's footer shows this text when the build supplies no version.
#define TREVIK_PROJECT_VERSION "unknown"
#endif

namespace trevik {

namespace {

constexpr std::size_t kHelpWidth = 80;
// Option descriptions sit 4 columns further in than their form, which HelpText indents by 2.
constexpr std::size_t kOptionIndent = 6;

// Splits at runs of spaces and new lines, so no empty word ever comes out and text of blanks alone
// gives none; tabs stay inside words.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(" \n", at);
    if (start == std::string_view::npos) {
      break;
    }
    const std::size_t end = std::min(text.find_first_of(" \n", start), text.size());
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

// The paragraph's words in lines of at most kHelpWidth columns (a longer word stands alone),
// the first line indented by first_indent, the others by indent.
std::string Wrapped(std::string_view paragraph, std::size_t indent,
                    std::size_t first_indent = std::string_view::npos) {
  std::string text;
  std::size_t column = 0;
  // npos as first_indent means the first line takes indent too; HelpText passes 0 so the first
  // usage line starts flush.
  std::size_t line_indent = first_indent == std::string_view::npos ? indent : first_indent;
  bool line_empty = true;
  for (std::string_view word : Words(paragraph)) {
    // The check counts the separating space: at column 75, a 5-letter word needs 75 + 1 + 5 = 81 >
    // 80 and starts a new line. A word longer than the width still goes on its own fresh line,
    // since only a non-empty line breaks.
    if (!line_empty && column + 1 + word.size() > kHelpWidth) {
      text += '\n';
      line_indent = indent;
      line_empty = true;
    }
    if (line_empty) {
      text.append(line_indent, ' ');
      column = line_indent;
      line_empty = false;
    } else {
      text += ' ';
      ++column;
    }
    text += word;
    column += word.size();
  }
  // An empty paragraph gives just "\n".
  return text + "\n";
}

// A leftover single new line at the start of a piece is dropped later by Words.
std::vector<std::string_view> Paragraphs(std::string_view text) {
  std::vector<std::string_view> paragraphs;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\n\n", at);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    // Pieces that are empty, as between two pairs of new lines, are skipped.
    if (end > at) {
      paragraphs.push_back(text.substr(at, end - at));
    }
    // This can step past the end after the last piece, which ends the loop.
    at = end + 2;
  }
  return paragraphs;
}

// Text for man(7): backslashes and hyphens escaped, words joined into one line, and a line
// that would start with a control character guarded.
std::string Roff(std::string_view text) {
  std::string escaped;
  for (std::string_view word : Words(text)) {
    if (!escaped.empty()) {
      escaped += ' ';
    }
    for (char c : word) {
      if (c == '\\') {
        // roff reads a bare backslash as an escape, so it is written as "\e"; a hyphen becomes
        // "\-", roff's minus sign.
        escaped += "\\e";
      } else if (c == '-') {
        escaped += "\\-";
      } else {
        escaped += c;
      }
    }
  }
  // roff takes a line starting with "." or "'" as a request; the zero-width "\&" makes it text.
  // Only the start is checked because the words are joined into one line.
  if (!escaped.empty() && (escaped.front() == '.' || escaped.front() == '\'')) {
    escaped.insert(0, "\\&");
  }
  return escaped;
}

// An option's form with the option names bold and the values italic: "--home DIR" gives
// "\fB\-\-home\fR \fIDIR\fR".
std::string RoffForm(std::string_view form) {
  std::string text;
  for (std::string_view word : Words(form)) {
    if (!text.empty()) {
      text += ' ';
    }
    std::string_view trail;
    // A trailing comma, as in "-h, --help", stays outside the font change so it prints in roman.
    if (word.ends_with(',')) {
      trail = ",";
      word.remove_suffix(1);
    }
    const bool option = word.starts_with("-");
    text += (option ? "\\fB" : "\\fI") + Roff(word) + "\\fR" + std::string(trail);
  }
  return text;
}

// Upper case for ASCII letters only, whatever the locale; used for the .TH title.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return upper;
}

void AddRoffParagraphs(std::string& page, std::string_view text) {
  bool first = true;
  for (std::string_view paragraph : Paragraphs(text)) {
    if (!first) {
      // No .PP before the first paragraph, since the section heading already starts one.
      page += ".PP\n";
    }
    page += Roff(paragraph) + "\n";
    first = false;
  }
}

}  // namespace

std::string HelpText(const ProgramHelp& help) {
  std::string text;
  // The column just after "usage: NAME ", where continuation lines of every form line up: for a
  // 15-letter name, 7 + 15 + 1 = 23.
  const std::size_t hanging = std::string_view("usage: ").size() + help.name.size() + 1;
  bool first = true;
  for (std::string_view form : help.usage) {
    const std::string line =
        (first ? "usage: " : "") + std::string(help.name) + " " + std::string(form);
    // Later forms lack "usage: ", so their first line is indented by hanging minus the name and
    // its blank, 23 - 15 - 1 = 7, putting NAME under the first NAME.
    text += Wrapped(line, hanging, first ? 0 : hanging - help.name.size() - 1);
    first = false;
  }
  // The full stop is added here, so the table's summary carries none.
  text += "\n" + std::string(help.name) + ": " + std::string(help.summary) + ".\n";
  for (std::string_view paragraph : Paragraphs(help.description)) {
    text += "\n" + Wrapped(paragraph, 0);
  }
  if (!help.options.empty()) {
    text += "\noptions:\n";
  }
  for (const OptionHelp& option : help.options) {
    // The form is printed as written at 2 columns, its description wrapped beneath.
    text += "  " + std::string(option.form) + "\n" + Wrapped(option.text, kOptionIndent);
  }
  if (!help.exit_status.empty()) {
    text += "\nexit status:\n" + Wrapped(help.exit_status, 2);
  }
  if (!help.environment.empty()) {
    text += "\nenvironment:\n" + Wrapped(help.environment, 2);
  }
  return text;
}

std::string ManPage(const ProgramHelp& help) {
  // .TH takes the upper-cased title, section 1, an empty date, the source with its version, and
  // the manual's name.
  std::string page = ".TH " + Roff(Upper(help.name)) + " 1 \"\" \"trevik " +
                     std::string(TREVIK_PROJECT_VERSION) + "\" \"User Commands\"\n";
  page += ".SH NAME\n" + Roff(help.name) + " \\- " + Roff(help.summary) + "\n";
  page += ".SH SYNOPSIS\n";
  bool first = true;
  for (std::string_view form : help.usage) {
    if (!first) {
      // Each usage form starts its own line within SYNOPSIS.
      page += ".br\n";
    }
    page += ".B " + Roff(help.name) + "\n" + Roff(form) + "\n";
    first = false;
  }
  page += ".SH DESCRIPTION\n";
  AddRoffParagraphs(page, help.description);
  if (!help.options.empty()) {
    page += ".SH OPTIONS\n";
  }
  for (const OptionHelp& option : help.options) {
    // .TP makes a tagged paragraph: the form line is the tag and the next line its indented text.
    page += ".TP\n" + RoffForm(option.form) + "\n" + Roff(option.text) + "\n";
  }
  if (!help.exit_status.empty()) {
    // Quoted because the heading holds a space; unquoted, only "EXIT" would be the heading.
    page += ".SH \"EXIT STATUS\"\n";
    AddRoffParagraphs(page, help.exit_status);
  }
  if (!help.environment.empty()) {
    page += ".SH ENVIRONMENT\n";
    AddRoffParagraphs(page, help.environment);
  }
  return page;
}

HelpRequest FindHelpRequest(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    // A null entry reads as empty. Arguments are matched as whole words, so one given as another
    // option's value counts too.
    const std::string_view argument = argv[i] != nullptr ? argv[i] : "";
    if (argument == "--help" || argument == "-h") {
      return HelpRequest::kHelp;
    }
    if (argument == "--man") {
      return HelpRequest::kManPage;
    }
  }
  return HelpRequest::kNone;
}

bool PrintRequestedHelp(int argc, const char* const* argv, const ProgramHelp& help) {
  const HelpRequest request = FindHelpRequest(argc, argv);
  if (request == HelpRequest::kNone) {
    return false;
  }
  const std::string text = request == HelpRequest::kHelp ? HelpText(help) : ManPage(help);
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Flushed so the text is written out before the program ends.
  std::fflush(stdout);
  return true;
}

}  // namespace trevik
