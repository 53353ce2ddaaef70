// Stands in for the program's window, which needs Qt (none exists for the
// cross compiler), so that the program file's resources are linked as the
// GUI build links them: a GUI program with its icon and manifest.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return 0;
}
