// A host test's look-up of a loaded library's export, by its exported name.
#pragma once
#include <gtest/gtest.h>

#include "zplat/dynlib.h"

// fn: a function pointer of the export's type; it stays null, and the test
// fails naming the export, when the library does not export the name.
template <class F> void findExport(void* library, F& fn, const char* name) {
    fn = reinterpret_cast<F>(zplat::findSymbol(library, name));
    ASSERT_NE(fn, nullptr) << name;
}
