#!/usr/bin/env bash
# Installs the Debian packages one of the README's commands needs, and no
# more. Idempotent: apt-get update runs only when something is missing.
#   scripts/setup.sh             build, tests and the Debian package (scripts/test.sh)
#   scripts/setup.sh --programme building and running the program (scripts/run.sh)
#   scripts/setup.sh --bench     also the benchmark references
#   scripts/setup.sh --windows   also the Windows cross compiler and Wine
#   scripts/setup.sh --paquet    also what tests/paquet.sh checks the package with
#   scripts/setup.sh --fuzz      clang, and the sanitizer and fuzzer runtime of
#                                the clang found (scripts/fuzz.sh)
set -euo pipefail
role=${1:-}

# What configuring and building the program need. GoogleTest too: run.sh
# configures the build folder it shares with test.sh, tests included
# (-DQUORVEL_TESTS=OFF configures without GoogleTest and Qt Test).
programme=(
    build-essential cmake pkg-config ninja-build lld
    qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins qt6-translations-l10n libgl-dev
    libgtest-dev googletest libjpeg-dev libpng-dev
    fonts-dejavu-core fontconfig
)
tests=(
    xvfb x11-utils
    desktop-file-utils appstream shared-mime-info
    python3  # writes the pictures of every pixel layout for the window tests
    attr acl  # setfattr, getfattr, setfacl: the storage tests' attributes and ACLs
    dpkg-dev file  # cpack -G DEB, which the README gives after the tests
    chromium poppler-utils  # render the exported page and read the exported PDF
    python3-gi gir1.2-glib-2.0 gir1.2-gdkpixbuf-2.0  # GLib's file URIs and GdkPixbuf read the thumbnails
)

installe() {
    # One query for every package (a process per package takes seconds on a
    # busy machine); it fails when it knows a package not at all, which is
    # missing too.
    local installed missing=() p
    installed=" $({ dpkg-query -W -f='${Package}=${Status}\n' "$@" 2>/dev/null || true; } |
        sed -n 's/=install ok installed$//p' | tr '\n' ' ') "
    for p in "$@"; do
        [[ $installed == *" $p "* ]] || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        local sudo_cmd=""
        [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
        $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get update -qq
        $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

case $role in
--programme)
    installe "${programme[@]}"
    ;;
"")
    installe "${programme[@]}" "${tests[@]}"
    ;;
--bench)
    installe "${programme[@]}" "${tests[@]}" libbenchmark-dev libvips-dev libjpeg-turbo-progs
    installe libvips-tools  # vipsthumbnail, the thumbnails' reference
    ;;
--paquet)
    installe "${programme[@]}" "${tests[@]}" xdg-utils libfile-mimeinfo-perl imagemagick lintian
    ;;
--windows)
    installe "${programme[@]}" "${tests[@]}" mingw-w64 wine64 wine
    ;;
--fuzz)
    # The runtime must be the one of the compiler that links the targets:
    # the clang on the PATH, or Debian's own when there is none.
    command -v clang >/dev/null || installe clang
    version=$(clang -dumpversion)
    installe "${programme[@]}" "libclang-rt-${version%%.*}-dev"
    ;;
*)
    echo "setup.sh: unknown role '$role'" >&2
    exit 2
    ;;
esac
