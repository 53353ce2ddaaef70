#pragma once
// The program's own reader of icon files (ICO), for the application icon at
// start-up: Qt's reader first reads the metadata of every image-format
// plugin and loads one, some milliseconds of the second core while the
// window is built.

#include <optional>

#include <QByteArray>
#include <QImage>
#include <QList>

// The pictures of the icon file's entries whose sides are at most
// `tailleMaximale`, in the file's order, as Qt's reader gives them: 32-bit
// entries in premultiplied ARGB (their mask unused, as Qt does), PNG entries
// as the PNG reader decodes them. Nothing (std::nullopt) for a file it does
// not read whole: a damaged directory or entry, or an entry of that size in
// another layout (fewer bits per pixel, compressed); the caller then asks
// Qt's reader.
std::optional<QList<QImage>> LisIconeIco(const QByteArray &octets, int tailleMaximale);
