// The action file a headless run follows: any text is refused with its line, or reads into
// actions in the order of their times, each from a line that exists.
#include <algorithm>
#include <string>
#include <vector>

#include "apps/headless/operator_actions.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trevik;
  const std::string_view text = fuzz::InputText(data, size);
  std::vector<OperatorAction> actions;
  std::string error;
  if (!ParseOperatorActions(text, actions, error)) {
    fuzz::Require(!error.empty(), "a refused action file says why");
    return 0;
  }
  const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    fuzz::Require(actions[i].line >= 1 && actions[i].line <= lines, "an action has its line");
    fuzz::Require(i == 0 || actions[i - 1].due <= actions[i].due, "actions in time order");
    fuzz::Require(!OperatorActionName(actions[i].kind).empty(), "an action has its name");
  }
  return 0;
}
