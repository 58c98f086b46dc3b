/*
 * Allocates sample planes and motion storage, extends plane edges into the margins, and recycles
 * pictures through a pool. PicturePool::Acquire looks for an idle picture of the same size and
 * otherwise falls back to alloc_storable_picture. Padding is a separate step that copies edge
 * samples as they stand, so it has to follow the last change to a picture that will be referenced.
 */
#include "codecs/h264/picture/storable_picture.h"

#include "codecs/h264/support/error.h"

#include <cstring>

namespace vorn::h264 {

void Plane::Allocate(int planeWidth, int planeHeight)
{
    width = planeWidth;
    height = planeHeight;
    margin = kPlaneMargin;
    stride = static_cast<int>(plane_pitch(planeWidth));
    // Margin rows are part of the buffer: Row adds the margin in both directions, so Row(-margin)
    // - margin is its first byte.
    samples.assign(static_cast<std::size_t>(stride) * (planeHeight + 2 * kPlaneMargin), 0);
}

void Plane::PadBorders()
{
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = Row(y);
        std::memset(row - margin, row[0], margin);
        std::memset(row + width, row[width - 1], margin);
    }
    // The sides are filled first because these copies take a whole stride, side margins included,
    // and so fill the corners too. Width and height must be at least 1.
    const std::uint8_t* first = Row(0) - margin;
    const std::uint8_t* last = Row(height - 1) - margin;
    for (int y = 1; y <= margin; ++y) {
        std::memcpy(Row(-y) - margin, first, stride);
        std::memcpy(Row(height - 1 + y) - margin, last, stride);
    }
}

void Plane::Fill(std::uint8_t value)
{
    std::memset(samples.data(), value, samples.size());
}

PicturePtr alloc_storable_picture(PictureStructure structure, int size_x, int size_y, bool withSamples)
{
    return Allocating("alloc_storable_picture: s", [&] {
        auto picture = std::make_shared<StorablePicture>();
        picture->structure = structure;
        picture->size_x = size_x;
        picture->size_y = size_y;
        picture->size_x_cr = size_x / 2;
        picture->size_y_cr = size_y / 2;
        picture->skipped = !withSamples;
        if (withSamples) {
            picture->planes[0].Allocate(size_x, size_y);
            picture->planes[1].Allocate(size_x / 2, size_y / 2);
            picture->planes[2].Allocate(size_x / 2, size_y / 2);
            picture->block_width = size_x / 4;
            // One entry per 4x4 block: 1920x1088 gives 480 * 272 = 130560 entries, and 8160
            // macroblock flags.
            picture->motion.resize(static_cast<std::size_t>(size_x / 4) * (size_y / 4));
            picture->mb_field.resize(static_cast<std::size_t>(size_x / 16) * (size_y / 16));
        }
        return picture;
    });
}

void pad_picture_borders(StorablePicture& picture)
{
    // Without samples, Row would point into an empty vector.
    if (!picture.HasSamples())
        return;
    for (Plane& plane : picture.planes)
        plane.PadBorders();
}

} // namespace vorn::h264

namespace vorn::h264 {

PicturePtr PicturePool::Acquire(PictureStructure structure, int size_x, int size_y, bool withSamples)
{
    if (withSamples) {
        for (PicturePtr& kept : m_pictures) {
            // A count of 1 means that only the pool holds the picture. Raw pointers, as in
            // RefPicLists, do not count, so a shared owner must outlive them.
            if (kept.use_count() != 1 || kept->size_x != size_x || kept->size_y != size_y || !kept->HasSamples())
                continue;
            // A fresh record around the old planes and motion; the macroblocks overwrite both.
            StorablePicture fresh;
            // Members not set here, such as id and the source pointers, return to their defaults,
            // which also releases the pictures they held.
            fresh.structure = structure;
            fresh.size_x = size_x;
            fresh.size_y = size_y;
            fresh.size_x_cr = size_x / 2;
            fresh.size_y_cr = size_y / 2;
            fresh.planes = std::move(kept->planes);
            fresh.block_width = kept->block_width;
            fresh.motion = std::move(kept->motion);
            fresh.mb_field = std::move(kept->mb_field);
            *kept = std::move(fresh);
            return kept;
        }
    }
    PicturePtr picture = alloc_storable_picture(structure, size_x, size_y, withSamples);
    if (withSamples) {
        // The idle pictures did not fit this request, so they make room first. If the pool is
        // still full, the new picture is handed out unpooled.
        std::erase_if(m_pictures, [](const PicturePtr& kept) { return kept.use_count() == 1; });
        if (m_pictures.size() < kMaxKept)
            m_pictures.push_back(picture);
    }
    return picture;
}

} // namespace vorn::h264
