/*
 * Maps sound codes 1 to 10 to WAV file names in a folder, writes any missing file as a short
 * two-pitch tone, and plays the files through one QSoundEffect per code. The file table and the
 * tone table are indexed alike, by code minus one. Play only finds files that are already in the
 * folder; it checks for the file on every call and returns silently when it is absent.
 */
#include "ui/main_window/sounds.h"

#include <QSoundEffect>
#include <QUrl>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <system_error>
#include <vector>

namespace trevik {
namespace {

constexpr const char* kSoundFiles[kSoundCodeCount] = {
    "msord.wav",  "mdord.wav",  "orderr.wav",    "msche.wav",       "mdche.wav",
    "cancel.wav", "signal.wav", "switch_up.wav", "switch_down.wav", "warning.wav"};

// Tone of each file: first and second pitch in hertz.
constexpr double kTones[kSoundCodeCount][2] = {{880, 880}, {660, 660}, {220, 180},   {988, 1319},
                                               {784, 523}, {440, 330}, {1047, 1047}, {523, 784},
                                               {784, 523}, {300, 300}};

// Appends the low `bytes` bytes of value, least significant first, as the RIFF format requires;
// 22050 with 4 bytes gives 0x22, 0x56, 0x00, 0x00.
void PutLittleEndian(std::vector<char>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
  }
}

bool WriteTone(const std::filesystem::path& file, double first_hz, double second_hz) {
  constexpr std::uint32_t kRate = 22050;
  constexpr std::uint32_t kSamples = kRate / 5;  // 0.2 s
  std::vector<char> data;
  data.reserve(44 + kSamples * 2);
  data.insert(data.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size counts everything after this field: the 36 header bytes that follow plus 2 bytes
  // per 16-bit sample, so 4410 samples give 8856.
  PutLittleEndian(data, 36 + kSamples * 2, 4);
  data.insert(data.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLittleEndian(data, 16, 4);
  PutLittleEndian(data, 1, 2);  // PCM
  PutLittleEndian(data, 1, 2);  // mono
  PutLittleEndian(data, kRate, 4);
  PutLittleEndian(data, kRate * 2, 4);
  PutLittleEndian(data, 2, 2);
  PutLittleEndian(data, 16, 2);
  data.insert(data.end(), {'d', 'a', 't', 'a'});
  PutLittleEndian(data, kSamples * 2, 4);
  for (std::uint32_t i = 0; i < kSamples; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The first 2205 samples use first_hz and the rest use second_hz, while the amplitude falls
    // linearly from 9000 towards zero so the tone fades out.
    const double hz = i < kSamples / 2 ? first_hz : second_hz;
    const double fade = 1.0 - static_cast<double>(i) / kSamples;
    const double value = std::sin(2.0 * std::numbers::pi * hz * t) * 9000.0 * fade;
    const auto sample = static_cast<std::int16_t>(value);
    PutLittleEndian(data, static_cast<std::uint16_t>(sample), 2);
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  // Reports failure of either the open or the write through the stream state.
  return static_cast<bool>(out);
}

}  // namespace

const char* SoundFileName(int code) {
  return code >= 1 && code <= kSoundCodeCount ? kSoundFiles[code - 1] : nullptr;
}

int EnsureSoundFiles(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  int written = 0;
  for (int code = 1; code <= kSoundCodeCount; ++code) {
    // Existence errors are not reported: exists() with an error code yields false, so the tone is
    // written anyway. Only files actually written are counted, so a second run on a full folder
    // returns 0.
    const std::filesystem::path file = folder / SoundFileName(code);
    if (!std::filesystem::exists(file, error) &&
        WriteTone(file, kTones[code - 1][0], kTones[code - 1][1])) {
      ++written;
    }
  }
  return written;
}

SoundPlayer::SoundPlayer(std::filesystem::path folder) : folder_(std::move(folder)) {}

SoundPlayer::~SoundPlayer() = default;

void SoundPlayer::Play(int code) {
  const char* name = SoundFileName(code);
  if (name == nullptr) {
    return;
  }
  const std::filesystem::path file = folder_ / name;
  std::error_code error;
  if (!std::filesystem::exists(file, error)) {
    return;
  }
  // Slot 0 of effects_ stays unused because codes start at 1. Each effect is created, and its
  // source set, once per code, and later plays reuse it.
  auto& effect = effects_[static_cast<std::size_t>(code)];
  if (!effect) {
    effect = std::make_unique<QSoundEffect>();
    effect->setSource(QUrl::fromLocalFile(QString::fromStdString(file.string())));
  }
  effect->play();
}

}  // namespace trevik
