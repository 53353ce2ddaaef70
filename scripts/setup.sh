#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need.
# Idempotent: apt-get update runs only when something is missing.
#   scripts/setup.sh          build, tests and program
#   scripts/setup.sh --bench  also the benchmark references
#   scripts/setup.sh --windows  also the Windows cross compiler and Wine
#   scripts/setup.sh --paquet   also what tests/paquet.sh checks the package with
set -euo pipefail
pkgs=(
    build-essential cmake pkg-config ninja-build lld
    qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins qt6-translations-l10n libgl-dev
    libgtest-dev googletest libjpeg-dev libpng-dev
    xvfb x11-utils
    desktop-file-utils appstream shared-mime-info
    fonts-dejavu-core fontconfig
    python3  # writes the pictures of every pixel layout for the window tests
    attr acl  # setfattr, getfattr, setfacl: the storage tests' attributes and ACLs
    clang libclang-rt-14-dev  # the fuzz targets
)
if [ "${1:-}" = "--bench" ]; then
    pkgs+=(libbenchmark-dev libvips-dev libjpeg-turbo-progs)
fi
if [ "${1:-}" = "--paquet" ]; then
    pkgs+=(dpkg-dev file xdg-utils libfile-mimeinfo-perl imagemagick)
fi
if [ "${1:-}" = "--windows" ]; then
    pkgs+=(mingw-w64 wine64 wine)
fi
# One query for every package (a process per package takes seconds on a busy
# machine); it fails when it knows a package not at all, which is missing too.
installed=" $({ dpkg-query -W -f='${Package}=${Status}\n' "${pkgs[@]}" 2>/dev/null || true; } |
    sed -n 's/=install ok installed$//p' | tr '\n' ' ') "
missing=()
for p in "${pkgs[@]}"; do
    [[ $installed == *" $p "* ]] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo_cmd apt-get update -qq
    $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
