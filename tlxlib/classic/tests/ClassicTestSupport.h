// An open file-set context of the older generation per test.
#pragma once
#include "FileSetFixture.h"

namespace tlxtest {

class ClassicFileSetTest : public FileSetFixture {
  protected:
    ClassicFileSetTest() : FileSetFixture(tlx_VDISK) {}
};

} // namespace tlxtest
