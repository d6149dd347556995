// Prints the console's output and input code pages, to show what a program
// that ran before in the same console left behind.
#include <cstdio>

#include <windows.h>

int main()
{
    std::printf("code pages: %u %u\n", GetConsoleOutputCP(), GetConsoleCP());
    return 0;
}
