/*
 * Windows entry point: runs KeldaraMain and returns its exit code.
 */
#include <windows.h>

#include "shell/windows/Keldara.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return kel::keldara::KeldaraMain(); }
