#!/usr/bin/env bash
# Prepares a release of trevik for the update server: copies the two programs of a build
# into a folder and writes beside each its digest file (NAME.sha256) and signature
# (NAME.sha256.sig), and the signed release list (release.txt, release.txt.sig) with the
# versions the programs carry. Upload the folder's files into the server's update folder.
#
#   scripts/publish-release.sh SECRET_KEY_FILE BUILD_DIR OUT_DIR [SEQUENCE]
#
# The release list carries a sequence number that must grow with every publication
# (launchers refuse a list below one they accepted). By default it is the larger of the
# sequence of a list already in OUT_DIR + 1 and the current time in seconds since 1970;
# give SEQUENCE to set it.
#
# A key pair is made once with
#   BUILD_DIR/apps/launcher/trevik_release_tool keygen SECRET_KEY_FILE
# which prints the public key; build the programs with
#   -DTREVIK_RELEASE_PUBLIC_KEY=<that key>
# Keep the secret key file off the update server.
set -euo pipefail

if [ $# -ne 3 ] && [ $# -ne 4 ]; then
  sed -n '2,18p' "$0" >&2
  exit 2
fi
secret=$1
build=$2
out=$3
tool=$build/apps/launcher/trevik_release_tool

for program in "$build/apps/launcher/trevik_launcher" "$build/apps/trevik/trevik" "$tool"; do
  if [ ! -x "$program" ]; then
    echo "missing $program: build the targets trevik_launcher, trevik and trevik_release_tool" >&2
    exit 1
  fi
done

mkdir -p "$out"
install -m 0755 "$build/apps/launcher/trevik_launcher" "$out/trevik_launcher"
install -m 0755 "$build/apps/trevik/trevik" "$out/trevik"
"$tool" publish "$secret" "$out" ${4:+"$4"}
