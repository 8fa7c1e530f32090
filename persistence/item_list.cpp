#include "persistence/item_list.h"

#include <cstring>

#include "base/text_encoding.h"
#include "persistence/trade_database.h"

namespace trevik {

namespace {

struct DefaultItem {
  const char* name;
  const char* code;
};

constexpr DefaultItem kDefaultItems[kShownItemCount] = {
    {"미니 나스닥", "NQZ20"},  {"마이크로 나스닥", "MNQZ20"},
    {"미니 S&P 500", "ESZ20"}, {"마이크로 S&P 500", "MESZ20"},
    {"항생", "HSIZ20"},
};

// Copies the part of the text that fits the CP949 width; returns the bytes copied. The field
// sizes of ItemEntry hold any text of their width.
template <std::size_t N>
std::size_t CopyWithinCp949Width(std::string_view text, std::size_t cp949_width, char (&field)[N]) {
  return CopyUtf8ToField(CutUtf8ToCp949Width(text, cp949_width), field);
}

}  // namespace

bool SetItemEntry(ItemEntry& entry, std::string_view name, std::string_view code) {
  const std::size_t name_copied = CopyWithinCp949Width(name, kItemNameWidth, entry.name);
  const std::size_t code_copied = CopyWithinCp949Width(code, kItemCodeWidth, entry.code);
  return name_copied == name.size() && code_copied == code.size();
}

void FillDefaultItems(ItemList& list) {
  for (int i = 0; i < kShownItemCount; ++i) {
    SetItemEntry(list.entries[i], kDefaultItems[i].name, kDefaultItems[i].code);
  }
}

int LoadItemList(CTradeDataBase& store, ItemList& list) {
  const int current_index = store.LoadItems(list);
  if (list.entries[0].code[0] == '\0') {
    FillDefaultItems(list);
    store.SaveItems(list);
  }
  list.current_index = current_index;
  return current_index;
}

}  // namespace trevik
