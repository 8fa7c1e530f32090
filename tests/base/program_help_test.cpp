/*
 * Checks that one ProgramHelp table renders both as terminal help text and as a roff man page, and
 * that FindHelpRequest finds a help or man request among the arguments. The table has a usage list
 * and an option list, and its texts hold a line that starts with a period, a backslash and dashes,
 * so the man page escaping is exercised. The environment heading is expected to be left out of
 * both forms.
 */
#include "base/program_help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trevik {
namespace {

constexpr std::string_view kUsage[] = {"[--home DIR] --out DIR", "--check"};
// The second entry's text is too long for one line of 80 columns and must wrap. The third starts
// with a period and holds a backslash and a dash, which roff treats specially.
constexpr OptionHelp kOptions[] = {
    {"--home DIR", "The home folder."},
    {"--until YYYYMMDDHHMMSS, --duration SECONDS",
     "End of the run. A long text that has to be wrapped because it does not fit on one line "
     "of eighty columns at all."},
    {".dot", "A back\\slash and a -dash."},
};
constexpr ProgramHelp kHelp = {
    "trevik-demo",
    "shows how help is written",
    kUsage,
    "First paragraph.\n\n.Second paragraph",
    kOptions,
    "0 always.",
    "",
};

TEST(ProgramHelp, HelpTextListsUsageDescriptionAndOptions) {
  const std::string text = HelpText(kHelp);
  // The first usage line names the program after "usage: ", and later lines are indented seven
  // columns so they line up.
  EXPECT_EQ(text.substr(0, text.find("\n\n")),
            "usage: trevik-demo [--home DIR] --out DIR\n"
            "       trevik-demo --check");
  EXPECT_NE(text.find("\ntrevik-demo: shows how help is written.\n"), std::string::npos);
  EXPECT_NE(text.find("\nFirst paragraph.\n\n.Second paragraph\n"), std::string::npos);
  EXPECT_NE(text.find("\noptions:\n  --home DIR\n      The home folder.\n"), std::string::npos);
  // The first description line fills exactly 80 columns (six spaces and 74 characters), so the
  // break falls before "on". The wrapped line keeps the same six-space indent.
  EXPECT_NE(text.find("  --until YYYYMMDDHHMMSS, --duration SECONDS\n      End of the run. A long "
                      "text that has to be wrapped because it does not fit\n      on one line "
                      "of eighty columns at all.\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nexit status:\n  0 always.\n"), std::string::npos);
  // For this table the environment heading must be left out.
  EXPECT_EQ(text.find("environment:"), std::string::npos);
  // Every line between newlines must fit in 80 columns.
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    start = end + 1;
  }
}

TEST(ProgramHelp, ManPageComesFromTheSameTable) {
  const std::string page = ManPage(kHelp);
  // The .TH line upper-cases the name, escapes its dash as \-, and puts the project version in the
  // source field.
  EXPECT_EQ(page.substr(0, page.find('\n')),
            ".TH TREVIK\\-DEMO 1 \"\" \"trevik " TREVIK_EXPECTED_PROJECT_VERSION
            "\" \"User Commands\"");
  // Each piece must appear verbatim. Dashes become \-, option words are bold and their argument
  // words italic, usage lines are split by .br, and paragraphs by .PP.
  const std::vector<std::string> parts = {
      ".SH NAME\ntrevik\\-demo \\- shows how help is written\n",
      ".SH SYNOPSIS\n.B trevik\\-demo\n[\\-\\-home DIR] \\-\\-out DIR\n.br\n.B trevik\\-demo\n"
      "\\-\\-check\n",
      ".SH DESCRIPTION\nFirst paragraph.\n.PP\n\\&.Second paragraph\n",
      ".SH OPTIONS\n.TP\n\\fB\\-\\-home\\fR \\fIDIR\\fR\nThe home folder.\n",
      ".TP\n\\fB\\-\\-until\\fR \\fIYYYYMMDDHHMMSS\\fR, \\fB\\-\\-duration\\fR \\fISECONDS\\fR\n",
      // A text line never starts with a control character; backslashes are escaped.
      ".TP\n\\fI\\&.dot\\fR\nA back\\eslash and a \\-dash.\n",
      ".SH \"EXIT STATUS\"\n0 always.\n",
  };
  for (const std::string& part : parts) {
    EXPECT_NE(page.find(part), std::string::npos) << part << "\nin\n" << page;
  }
  EXPECT_EQ(page.find(".SH ENVIRONMENT"), std::string::npos);
}

TEST(ProgramHelp, HelpOrManPageIsFoundAnywhereAmongTheArguments) {
  // A request counts at any position. --man wins when it appears with --help, and only exact words
  // match, so --helpful is ignored.
  const struct {
    std::vector<const char*> argv;
    HelpRequest request;
  } cases[] = {
      {{"p"}, HelpRequest::kNone},
      {{"p", "--home", "x"}, HelpRequest::kNone},
      {{"p", "--help"}, HelpRequest::kHelp},
      {{"p", "-h"}, HelpRequest::kHelp},
      {{"p", "--home", "x", "--man"}, HelpRequest::kManPage},
      {{"p", "--man", "--help"}, HelpRequest::kManPage},
      {{"p", "--helpful"}, HelpRequest::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindHelpRequest(static_cast<int>(c.argv.size()), c.argv.data()), c.request)
        << testing::PrintToString(c.argv);
  }
}

}  // namespace
}  // namespace trevik
