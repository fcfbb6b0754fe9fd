/*
 * Program entry: hands control to KeldaraMain and returns its result as the exit code.
 */
#include <windows.h>

#include "shell/Keldara.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return kel::keldara::KeldaraMain(); }
