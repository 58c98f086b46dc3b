// A moving test picture: colour bars at the top, a grey ramp at the bottom, and a ball that circles between them.
#pragma once

#include <windows.h>

#include <span>

namespace record {

inline constexpr int kTestPictureWidth = 640;
inline constexpr int kTestPictureHeight = 480;

// As in a bitmap, the bottom row comes first.
void DrawTestPicture(double seconds, std::span<RGBTRIPLE> pixels);

} // namespace record
