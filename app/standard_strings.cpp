// The program's own copy of the two string classes. libstdc++ declares them instantiated in the
// library, so every member the program calls would come from its prebuilt objects: each class
// whole, built with unwind tables (some 65 KB of the file). Instantiated here with the program's
// flags, the linker keeps only the members called; linked as an object of the program, these
// definitions are there before any library is searched.
#include <string>

template class std::basic_string<char>;
template class std::basic_string<wchar_t>;
