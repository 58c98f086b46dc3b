/*
 * Computes every pixel of a frame from the time alone, with no state between calls, so frames can
 * be drawn in any order. The ball is tested first and hides whatever background lies under it.
 */
#include "examples/record/test_picture.h"

#include <cmath>
#include <numbers>

namespace record {
namespace {

constexpr RGBTRIPLE Colour(int red, int green, int blue)
{
    // RGBTRIPLE stores blue first, hence the reversed order.
    return {BYTE(blue), BYTE(green), BYTE(red)};
}

constexpr RGBTRIPLE kBars[] = {Colour(255, 255, 255), Colour(255, 255, 0), Colour(0, 255, 255), Colour(0, 255, 0),
                               Colour(255, 0, 255),   Colour(255, 0, 0),   Colour(0, 0, 255),   Colour(0, 0, 0)};
constexpr RGBTRIPLE kField = Colour(24, 32, 48);
constexpr RGBTRIPLE kBall = Colour(255, 150, 40);

// 480 / 5 = 96 rows. The ball spans rows 108 to 372 over its orbit, so it stays clear of both
// bands.
constexpr int kBandHeight = kTestPictureHeight / 5;
constexpr double kBallRadius = 36;
constexpr double kOrbitRadius = 96;
constexpr double kSecondsPerOrbit = 2;

RGBTRIPLE Background(int x, int y)
{
    // Eight bars of 80 pixels: x = 79 gives bar 0, x = 80 bar 1 and x = 639 bar 7.
    if (y < kBandHeight)
        return kBars[x * std::size(kBars) / kTestPictureWidth];
    const int level = x * 256 / kTestPictureWidth;
    return y < kTestPictureHeight - kBandHeight ? kField : Colour(level, level, level);
}

} // namespace

void DrawTestPicture(double seconds, std::span<RGBTRIPLE> pixels)
{
    const double angle = 2 * std::numbers::pi * seconds / kSecondsPerOrbit;
    // Rows count downwards here, so the ball starts at the top, at (320, 144), and is at the
    // right, at (416, 240), after half a second.
    const double ballX = kTestPictureWidth / 2.0 + kOrbitRadius * std::sin(angle);
    const double ballY = kTestPictureHeight / 2.0 - kOrbitRadius * std::cos(angle);

    // The span must hold at least 640 * 480 pixels; its size is not checked.
    auto pixel = pixels.begin();
    for (int y = kTestPictureHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kTestPictureWidth; ++x) {
            const bool inBall = std::pow(x - ballX, 2) + std::pow(y - ballY, 2) < kBallRadius * kBallRadius;
            *pixel++ = inBall ? kBall : Background(x, y);
        }
    }
}

} // namespace record
