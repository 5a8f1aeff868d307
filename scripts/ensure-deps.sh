#!/usr/bin/env bash
# Installs the Debian packages the build, the content tools, the tests and the benchmarks
# need (the window benchmarks run on Xvfb with mesa's OpenGL), asking apt only when
# something is missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang-format
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev libpng-dev libjpeg-dev
  rapidjson-dev libfontconfig-dev fonts-dejavu-core fonts-dosis
  libgtest-dev libgmock-dev libbenchmark-dev
  librsvg2-bin sox libsox-fmt-mp3 lame
  openjdk-17-jdk-headless
  xvfb libgl1-mesa-dri
  clang libclang-rt-14-dev
  aapt android-framework-res
  locales
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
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
# A locale with a decimal comma: the Java host's tests run under it (numbers must not follow it).
has_comma_locale() { locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; }
if ! has_comma_locale; then
  echo "Generating the locale de_DE.UTF-8"
  # localedef's status is 1 after mere warnings; what counts is that the locale is there.
  "${SUDO[@]}" localedef -i de_DE -c -f UTF-8 de_DE.UTF-8 || has_comma_locale
fi
