#pragma once

#include <cstddef>
#include <string_view>

namespace trevik {

class CTradeDataBase;

// Names and codes are limited by the bytes of their CP949 form, as the brokerage's files
// hold them. A CP949 character of two bytes takes at most three bytes in UTF-8, so the
// UTF-8 fields hold one and a half times the width and the terminator.
inline constexpr int kItemNameWidth = 49;
inline constexpr int kItemCodeWidth = 19;
inline constexpr int kItemNameSize = kItemNameWidth * 3 / 2 + 1;  // 74
inline constexpr int kItemCodeSize = kItemCodeWidth * 3 / 2 + 1;  // 29
inline constexpr int kItemCount = 10;
inline constexpr int kShownItemCount = 5;  // entries the main window and the dialog use

// One tradable item: display name and the brokerage's item code.
struct ItemEntry {
  char name[kItemNameSize] = {};
  char code[kItemCodeSize] = {};
};

// The operator's item list and the index of the item traded in slot 0.
struct ItemList {
  ItemEntry entries[kItemCount] = {};
  int current_index = 0;
};

// Writes name and code into an entry. A text wider than its CP949 width is cut at the last
// whole character that fits; returns false when something was cut. A character CP949
// cannot hold counts with its UTF-8 bytes.
bool SetItemEntry(ItemEntry& entry, std::string_view name, std::string_view code);

// Replaces entries 1 to 5 with the built-in list; entries 6 to 10 are left as they are.
void FillDefaultItems(ItemList& list);

// Loads the stored list into `list` and returns the current index (0 when nothing is stored,
// -1 when the store cannot be read). When entry 1 has no code, the built-in list is put in
// entries 1 to 5 and stored; the returned index stays as loaded.
int LoadItemList(CTradeDataBase& store, ItemList& list);

}  // namespace trevik
