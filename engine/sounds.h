#pragma once

namespace trevik {

// Sounds the main window plays for the engine (index into its sound table).
inline constexpr int kSoundOrderRejected = 3;  // "orderr.wav"
inline constexpr int kSoundBuyFill = 4;        // "msche.wav"
inline constexpr int kSoundSellFill = 5;       // "mdche.wav"
inline constexpr int kSoundSignal = 7;         // "signal.wav"

}  // namespace trevik
