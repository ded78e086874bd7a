// A small real program image: the program part of the test packages, the PE
// file inside the BCJ2 archive and, started with "wait", a running program
// whose file is in use.
#include <windows.h>
#include <cstring>

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "wait") == 0) ::Sleep(60000);
    return 0;
}
