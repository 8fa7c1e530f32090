#pragma once

#include <QString>
#include <array>
#include <filesystem>
#include <memory>

class QSoundEffect;

namespace trevik {

inline constexpr int kSoundCodeCount = 10;

// The sound file of a sound code 1 to 10 ("msord.wav" ... "warning.wav"); null for others.
const char* SoundFileName(int code);

// Writes a short tone as a 16-bit mono WAV file for every sound file missing in `folder`
// (the folder is created when needed). Returns the number of files written.
int EnsureSoundFiles(const std::filesystem::path& folder);

// Where the window's sounds go.
class SoundSink {
 public:
  virtual ~SoundSink() = default;
  virtual void Play(int code) = 0;
};

// Plays the files of the "Sounds" folder asynchronously. A missing file or audio device is
// silent.
class SoundPlayer final : public SoundSink {
 public:
  explicit SoundPlayer(std::filesystem::path folder);
  ~SoundPlayer() override;
  void Play(int code) override;

 private:
  std::filesystem::path folder_;
  std::array<std::unique_ptr<QSoundEffect>, kSoundCodeCount + 1> effects_;
};

}  // namespace trevik
