#!/usr/bin/env bash
# Fetches the pinned sources of the phone build (android/sources.lock) into
# android/third_party/NAME, checking every archive's SHA-256 before it is unpacked.
#   android/fetch-sources.sh                 fetch what is missing
#   android/fetch-sources.sh --record NAME   fetch NAME and write its sum into the lock
#                                            (only after checking its release signature)
# The Debian archives come through apt with this machine's own Debian mirrors (as deb-src
# entries made from its deb entries, in a private apt state: the system's apt is left
# alone). SDL2 comes from its project's release archive, because Debian's SDL2 source
# leaves out SDL's Android project, whose Java activity the app extends.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
lock="$here/sources.lock"
out="$here/third_party"
record=""
if [ "${1:-}" = "--record" ]; then
  record="${2:?--record needs a NAME of sources.lock}"
fi
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

apt_ready=""
apt_opts=()
apt_setup() {
  [ -n "$apt_ready" ] && return
  mkdir -p "$work/apt/lists/partial" "$work/apt/parts" "$work/apt/cache/archives/partial"
  : >"$work/apt/sources.list"
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >"$work/apt/sources.list"
  fi
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types: deb$/Types: deb-src/' "$f" >"$work/apt/parts/$(basename "$f")"
  done
  for f in /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^deb \(.*\)/deb-src \1/p' "$f" >"$work/apt/parts/$(basename "$f")"
  done
  apt_opts=(-o "Dir::State::Lists=$work/apt/lists" -o "Dir::Etc::SourceList=$work/apt/sources.list"
            -o "Dir::Etc::SourceParts=$work/apt/parts" -o "Dir::Cache=$work/apt/cache"
            -o "Dir::State::status=/var/lib/dpkg/status" -o "Debug::NoLocking=1")
  # As root, apt would hand the downloads to its own user, who cannot write the private state.
  if [ "$(id -u)" -eq 0 ]; then apt_opts+=(-o "APT::Sandbox::User=root"); fi
  echo "fetch-sources: reading the Debian source lists"
  apt-get "${apt_opts[@]}" update -qq
  apt_ready=1
}

fetch() {  # NAME ORIGIN ARCHIVE -> the archive's path in $work
  local name="$1" origin="$2" archive="$3"
  case "$origin" in
    debian:*)
      apt_setup
      # Only the original archive matters (its sum is checked below); a Debian revision
      # that has left the mirror may fail the rest of the download.
      (cd "$work" && apt-get "${apt_opts[@]}" source --download-only -qq "${origin#debian:}" >/dev/null 2>&1) || true
      ;;
    url:*)
      curl -fL --proto '=https' --retry 3 -o "$work/$archive" "${origin#url:}"
      ;;
    *) echo "fetch-sources: $name: unknown origin $origin" >&2; return 1 ;;
  esac
  if [ ! -f "$work/$archive" ]; then
    echo "fetch-sources: $name: $origin gave no $archive (has its version moved on? see docs/android.md)" >&2
    return 1
  fi
}

status=0
while read -r name origin archive sum; do
  case "$name" in ''|'#'*) continue ;; esac
  if [ -n "$record" ] && [ "$name" != "$record" ]; then continue; fi
  if [ -z "$record" ] && [ -f "$out/$name/.fetched" ] && [ "$(cat "$out/$name/.fetched")" = "$sum" ]; then
    continue
  fi
  if [ -z "$record" ] && [ "$sum" = "unrecorded" ]; then
    echo "fetch-sources: $name: no sum is recorded for $archive; check its release signature, then run" \
         "android/fetch-sources.sh --record $name" >&2
    status=1
    continue
  fi
  echo "fetch-sources: $name ($archive)"
  fetch "$name" "$origin" "$archive" || { status=1; continue; }
  actual="$(sha256sum "$work/$archive" | cut -d' ' -f1)"
  if [ -n "$record" ]; then
    sed -i "s|^\($name .*$archive \+\)[0-9a-f]*unrecorded$\|^\($name .*$archive \+\)[0-9a-f]\{64\}$|\1\2$actual|" "$lock"
    echo "fetch-sources: recorded $name $actual"
    sum="$actual"
  elif [ "$actual" != "$sum" ]; then
    echo "fetch-sources: $name: $archive has SHA-256 $actual, the lock says $sum: refused" >&2
    status=1
    continue
  fi
  rm -rf "${out:?}/$name"
  mkdir -p "$out/$name"
  tar -xf "$work/$archive" -C "$out/$name" --strip-components=1
  echo "$sum" >"$out/$name/.fetched"
done <"$lock"
exit $status
