// Includes a file from a sub-folder and one from the -L folder, and selects
// code with conditional directives on their constants.
#include "sub/defs.h"
#include <shared.h>

#ifdef LEVEL
void trace(int n) {
  printf("trace %d\n", n);
}
#endif

#warning Built with the shared definitions

#if LEVEL
on start {
  printf("level %d, shared %d\n", LEVEL, SHARED_VALUE);
}
#else
on start {
}
#endif
