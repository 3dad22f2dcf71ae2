#!/usr/bin/env bash
# Installs the Debian 12 packages that the build, the program and the tests
# need, skipping what is already installed.
set -euo pipefail

packages=(
    # build
    build-essential cmake ninja-build pkg-config
    qtbase5-dev qttools5-dev qttools5-dev-tools libqt5svg5-dev qtmultimedia5-dev
    qttranslations5-l10n
    libqt5sql5-sqlite libqt5multimedia5-plugins libcjson-dev
    libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
    libfontconfig-dev
    libpocketsphinx-dev libtesseract-dev libqrencode-dev
    # programs the application runs
    ffmpeg aria2 p7zip-full curl
    apertium apertium-en-es apertium-fr-es apertium-es-pt
    pocketsphinx-en-us tesseract-ocr tesseract-ocr-eng tesseract-ocr-chi-sim
    # fonts
    fonts-liberation2 fonts-noto-cjk fonts-lato fonts-font-awesome
    fonts-fork-awesome fonts-material-design-icons-iconfont
    # tests and screenshots
    flite openssl xvfb xauth imagemagick zbar-tools strace e2fsprogs
    # benchmarks (the subtitle drawing is compared with libass, the recognition
    # with the speech engine's own command-line decoder)
    libass-dev pocketsphinx
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
