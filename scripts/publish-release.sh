#!/usr/bin/env bash
# Prepares a release of trevik for the update server: checks the launcher and the trading
# program of a build (one version, built with the release key that signs, a version never
# published before with other contents), copies them into a folder and writes the signed
# release manifest (release.txt with the sequence, the version and each program's size and
# SHA-256, and its signature release.txt.sig) last.
#
#   scripts/publish-release.sh SECRET_KEY_FILE BUILD_DIR OUT_DIR [SEQUENCE]
#
# Upload in this order, so a launcher never reads a manifest whose programs are not there
# yet: trevik_launcher and trevik, then release.txt.sig, then release.txt.
#
# The manifest carries a sequence number that must grow with every publication (launchers
# refuse a manifest below one they accepted). By default it is the larger of the sequence of
# a manifest already in OUT_DIR + 1 and the current time in seconds since 1970; give
# SEQUENCE to set it. The version comes from the VERSION file of the source tree: raise it
# for every release.
#
# A key pair is made once with
#   BUILD_DIR/apps/launcher/trevik_release_tool keygen SECRET_KEY_FILE
# which prints the public key; build the programs with
#   -DTREVIK_RELEASE_PUBLIC_KEY=<that key>
# (a build without it is refused). Keep the secret key file off the update server.
set -euo pipefail

if [ $# -ne 3 ] && [ $# -ne 4 ]; then
  sed -n '2,23p' "$0" >&2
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

"$tool" publish "$secret" "$out" "$build/apps/launcher/trevik_launcher" "$build/apps/trevik/trevik" \
  ${4:+"$4"}
echo "Upload trevik_launcher and trevik, then release.txt.sig, then release.txt." >&2
