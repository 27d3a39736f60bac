#pragma once
// The cipher's published initial P-array and S-boxes (the hexadecimal digits of pi), before any key is mixed
// in.
#include <cstdint>

extern const std::uint32_t kBlowfishInitialP[18];
extern const std::uint32_t kBlowfishInitialS[4][256];
