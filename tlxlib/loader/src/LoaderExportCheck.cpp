// The deliverable's own unit: the signatures of the loader's own exports.
#include "TlxLoader.h"

[[maybe_unused]] static const TlxFn_zmtInitializeLibrary checkInitialize = &zmtInitializeLibrary;
[[maybe_unused]] static const TlxFn_tlxOpenDrv checkOpenDrv = &tlxOpenDrv;
