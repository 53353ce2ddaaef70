#!/usr/bin/env bash
# What `cmake --install` puts in place for the desktop, installed into a
# temporary prefix: exactly the expected files, the desktop entry and the
# AppStream metadata as their validators accept them, and a MIME package
# that the MIME database compiles into the narration type.
#   tests/bureau.sh BUILD_FOLDER
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echec() {
    echo "bureau: FAILED: $*" >&2
    exit 1
}
cmake --install "$build" --prefix "$work/usr" >/dev/null

id=org.quorvel.Quorvel
{
    echo usr/bin/Quorvel
    echo "usr/share/applications/$id.desktop"
    for taille in 16 32 48 64 128 256; do
        echo "usr/share/icons/hicolor/${taille}x${taille}/apps/$id.png"
    done
    echo "usr/share/metainfo/$id.metainfo.xml"
    echo usr/share/mime/packages/quorvel-narration.xml
    echo usr/share/man/man1/Quorvel.1.gz
    echo usr/share/man/fr/man1/Quorvel.1.gz
    echo usr/share/doc/quorvel/copyright
    echo usr/share/doc/quorvel/changelog.gz
} | sort >"$work/attendus"
(cd "$work" && find usr -type f | sort) >"$work/installes"
diff "$work/attendus" "$work/installes" || echec "installed files differ"

entree=$work/usr/share/applications/$id.desktop
desktop-file-validate "$entree" || echec "desktop entry"
grep -qx 'Exec=Quorvel %f' "$entree" || echec "Exec does not pass the file"
grep -qx 'MimeType=application/x-quorvel-narration;' "$entree" || echec "no MimeType"
grep -qx "Icon=$id" "$entree" || echec "icon name"
appstreamcli validate --no-net "$work/usr/share/metainfo/$id.metainfo.xml" || echec "AppStream metadata"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$work/usr/share/metainfo/$id.metainfo.xml" \
    || echec "metadata names another desktop id"

update-mime-database "$work/usr/share/mime" || echec "MIME package"
grep -qx 'application/x-quorvel-narration:\*\.narration' "$work/usr/share/mime/globs" || echec "no *.narration glob"
grep -q 'xml:lang="fr">Narration Palimbo<' "$work/usr/share/mime/application/x-quorvel-narration.xml" \
    || echec "no French comment"
echo "bureau: installed files, desktop entry, metadata and MIME type accepted"
