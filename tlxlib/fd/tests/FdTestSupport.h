// An open file-set context of the newer generation per test.
#pragma once
#include "FileSetFixture.h"

namespace tlxtest {

class FileSetTest : public FileSetFixture {
  protected:
    FileSetTest() : FileSetFixture(tlx_DISK5) {}
};

} // namespace tlxtest
