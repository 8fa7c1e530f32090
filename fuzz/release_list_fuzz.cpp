// The release list as it comes from the update server: any text either is refused with a
// reason or reads into a manifest that writes back to a text reading the same again.
#include <string>

#include "base/release_manifest.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trevik;
  ReleaseManifest manifest;
  std::string error;
  if (!ParseReleaseManifest(fuzz::InputText(data, size), manifest, error)) {
    fuzz::Require(!error.empty(), "a refused release list says why");
    return 0;
  }
  for (const auto& file : manifest.files) {
    fuzz::Require(IsManifestFileName(file.name), "every file named is a plain file name");
  }
  const std::string written = ReleaseManifestText(manifest);
  ReleaseManifest again;
  fuzz::Require(ParseReleaseManifest(written, again, error), "a written release list reads");
  fuzz::Require(ReleaseManifestText(again) == written, "a release list reads back the same");
  return 0;
}
