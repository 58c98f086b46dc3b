/*
 * Checks how a requested format, pixel depth and quality resolve to a coding quality, a sampling
 * set and a field-coding flag, and which requests are refused. One table drives the resolver
 * directly; the other goes through a bitmap header, whose height decides between refusal and
 * success.
 */
#include "codecs/jpeg/jpeg.h"

#include <gtest/gtest.h>

namespace vorn::jpeg {
namespace {

TEST(JpegQuality, ResolvesQualitySamplingAndFieldCoding)
{
    // Rows that end up field coded get half the quality, rounded down: format 5 at 24 bits turns
    // -7 into 110 unasked but 55 when asked, and 101 at 8 bits into 50.
    const struct {
        int format, bits, quality;
        bool askForFields;
        int resolved, set;
        bool fieldCoded;
    } kCases[] = {
        {10, 24, 25, true, 25, 2, false},   {21, 32, 2, true, 2, 3, false},   {23, 24, 255, true, 255, 1, false},
        {23, 8, 50, true, 50, 0, false},    {23, 8, 0, true, 0, 9, false},    {21, 12, 0, true, 0, 10, false},
        {10, 16, 0, true, 0, 11, false},    {182, 24, 0, true, 0, 12, false}, {182, 24, 9, true, 9, 6, false},
        {392, 8, 9, true, 9, 15, false},    {396, 32, 0, true, 0, 16, false}, {5, 24, -1, true, 5, 2, false},
        {5, 24, -6, true, 90, 3, false},    {5, 24, -7, true, 55, 1, true},   {5, 24, -7, false, 110, 1, false},
        {20, 24, 7, true, 13, 2, false},    {20, 24, 8, true, 14, 1, false},  {138, 24, 49, true, 55, 3, false},
        {165, 24, 95, true, 101, 1, false}, {5, 8, 101, true, 50, 0, true},   {5, 24, 101, false, 101, 1, false},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(testing::Message() << row.format << ' ' << row.bits << ' ' << row.quality);
        int quality = row.quality;
        int set = -1;
        // Goes in as the request and comes back as the answer; with a null pointer it simply stays
        // false.
        bool fieldCoded = row.askForFields;
        EXPECT_EQ(
            JpegResolveQualityFactor(row.format, row.bits, quality, set, row.askForFields ? &fieldCoded : nullptr),
            kOk);
        EXPECT_EQ(std::tie(quality, set, fieldCoded), std::tie(row.resolved, row.set, row.fieldCoded));
    }
}

TEST(JpegQuality, RefusesWhatAFormatCannotDo)
{
    const struct {
        int format, bits, quality, result;
    } kCases[] = {
        {10, 24, 1, -21}, {10, 24, 256, -21}, {10, 24, -1, -21}, {98, 24, 0, -21},   {101, 8, 0, -21},
        {5, 24, 0, -21},  {5, 24, -10, -21},  {182, 8, 25, -27}, {164, 24, 25, -38},
    };
    for (const auto& row : kCases) {
        BitmapHeader bitmap{.biHeight = -9, .biBitCount = static_cast<std::uint16_t>(row.bits)};
        // Starts true, so the check below shows that a refusal clears it.
        bool fieldCoded = true;
        EXPECT_EQ(JpegResolveQualityForBitmap(row.format, bitmap, row.quality, fieldCoded), row.result) << row.format;
        EXPECT_FALSE(fieldCoded);
        // Only the height changes, and the same request now passes.
        bitmap.biHeight = 8;
        EXPECT_EQ(JpegResolveQualityForBitmap(row.format, bitmap, row.quality, fieldCoded), kOk);
    }
}

} // namespace
} // namespace vorn::jpeg
