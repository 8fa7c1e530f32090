#pragma once

namespace trevik {

class TradingEngine;
class CTradeDataBase;
class PanelHost;

// What every panel and settings editor is built with: the engine whose state it shows (the
// panels only read it), the store of closed trades, settings and items, and the main window.
struct PanelContext {
  TradingEngine& engine;
  CTradeDataBase& store;
  PanelHost& host;
};

}  // namespace trevik
