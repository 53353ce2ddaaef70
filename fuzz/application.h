#pragma once
// Shared by the fuzz targets that read pictures: Qt's readers and colour
// conversions need a GUI application, made once, with no display.

#include <QGuiApplication>
#include <QtGlobal>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}
