// Loads a library by its bare name as a program that takes no care does,
// for the tests under Wine: it shows that a library planted beside a
// program is found there. Usage: library_loader NAME. Ends with 0 when the
// library loaded, 1 otherwise.
#include <windows.h>

int main(int argc, char** argv) { return argc == 2 && LoadLibraryA(argv[1]) != nullptr ? 0 : 1; }
