#!/usr/bin/env bash
# Installs the Debian packages of the named groups, asking apt only when something is
# missing:
#   play  what building and playing the game needs: the compiler, the libraries, the JNI
#         header without a JDK (Android's, as the NDK has it), and the content generators
#         (./run)
#   java  the JDK, for the desktop Java host (./run --java) and its tests
#   test  the test suites, the benchmarks (the window benchmarks run on Xvfb with mesa's
#         OpenGL), the fuzz build (clang), formatting and the install checks (./test)
# With no group: all of them. `--check GROUP...` installs nothing and exits 0 when every
# package of those groups is installed, else 1.
set -euo pipefail
declare -A groups
groups[play]="
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev libpng-dev libjpeg-dev
  rapidjson-dev libx11-dev fonts-dejavu-core fonts-dosis
  android-libnativehelper-dev
  librsvg2-bin sox libsox-fmt-mp3 lame
"
groups[java]="
  openjdk-17-jdk-headless
"
groups[test]="
  clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb libgl1-mesa-dri
  clang libclang-rt-14-dev
  desktop-file-utils appstream
  aapt android-framework-res
  locales
"

check=0
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(play java test)
packages=()
for g in "${names[@]}"; do
  if [ -z "${groups[$g]+set}" ]; then
    echo "ensure-deps: no group '$g' (the groups: ${!groups[*]})" >&2
    exit 2
  fi
  # shellcheck disable=SC2206 # package names: split on blanks, no patterns
  packages+=(${groups[$g]})
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
wants_test=0
for g in "${names[@]}"; do [ "$g" != test ] || wants_test=1; done
# A locale with a decimal comma: the Java host's tests run under it (numbers must not follow it).
has_comma_locale() { locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; }
if [ $check -eq 1 ]; then
  [ ${#missing[@]} -eq 0 ] || exit 1
  [ $wants_test -eq 0 ] || has_comma_locale || exit 1
  exit 0
fi
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
else
  SUDO=(sudo)
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -qq
  "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ $wants_test -eq 1 ] && ! has_comma_locale; then
  echo "Generating the locale de_DE.UTF-8"
  # localedef's status is 1 after mere warnings; what counts is that the locale is there.
  "${SUDO[@]}" localedef -i de_DE -c -f UTF-8 de_DE.UTF-8 || has_comma_locale
fi
