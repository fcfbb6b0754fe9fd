#include <windows.h>

#include "locker/Ornaby.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return kel::ornaby::OrnabyMain(); }
