// The channel library interface bound to ostrel32, which the program links.
#pragma once
#include <memory>

#include "zide/ChannelLibrary.h"

namespace zide {

std::unique_ptr<IChannelLibrary> CreateOstrel32Library();

} // namespace zide
