// What the score file calls and WASI lacks. The page's files carry no permissions to keep.
#pragma once

#include <sys/stat.h>

inline int fchmod(int, mode_t) { return 0; }
