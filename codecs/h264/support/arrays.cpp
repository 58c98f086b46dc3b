/*
 * Allocates and frees arrays of two to four dimensions that are reached through tables of
 * pointers. The higher dimensions are built from the lower ones: a table of frames holds
 * two-dimensional arrays, and a table of blocks holds tables of frames. Motion vectors have a
 * layout of their own, with each row allocated separately. The get functions return the size of
 * the elements in bytes, without the pointer tables, or kNoArray after releasing whatever they had
 * made. No dimensions are stored, so the free functions must be given the same counts that the
 * array was made with.
 */
#include "codecs/h264/support/arrays.h"

#include "codecs/h264/support/error.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

namespace vorn::h264 {

namespace {

constexpr int kUnusedMemory = 100;
constexpr int kMotionVectorMemory = -13;

// What each element type reports when it fails or is freed twice.
template <class T>
struct ArrayNames;
// The general template has no body, so an element type without a specialisation here does not
// compile.
template <>
struct ArrayNames<std::uint8_t> {
    static constexpr const char* k2D = "get_mem2D: array2D";
    static constexpr const char* k3D = "get_mem3D: array3D";
    static constexpr const char* kUnused = "free_mem2D: trying to free unused memory";
};
template <>
struct ArrayNames<int> {
    static constexpr const char* k2D = "get_mem2Dint: array2D";
    static constexpr const char* k3D = "get_mem3Dint: array3D";
    static constexpr const char* k4D = "get_mem4Dint: array4D";
    static constexpr const char* kUnused = "free_mem2Dint: trying to free unused memory";
};
template <>
struct ArrayNames<std::int64_t> {
    static constexpr const char* k2D = "get_mem2Dint64: array2D";
    static constexpr const char* k3D = "get_mem3Dint64: array3D";
    static constexpr const char* kUnused = "free_mem2Dint64: trying to free unused memory";
};

// The product of the sizes and the element size, when it is not negative and fits the result; else nothing.
bool ArrayBytes(std::initializer_list<int> sizes, std::size_t element, int& bytes)
{
    // The running total is at most the int maximum before each multiplication by an int, so the
    // 64-bit product cannot wrap. 1080 rows of 1920 four-byte elements give 8294400; 50000 by
    // 50000 single bytes exceed 2147483647 and are refused.
    std::uint64_t total = element;
    for (const int size : sizes) {
        if (size < 0)
            return false;
        total *= static_cast<std::uint64_t>(size);
        if (total > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            return false;
    }
    bytes = static_cast<int>(total);
    return true;
}

// At least one element, so that an empty array is told apart from a failed one and still has its row 0.
template <class T>
T* Allocate(std::size_t count)
{
    // The pointer tables and the elements both come from here, and a count of 0 is raised to 1.
    return static_cast<T*>(seam::allocateArray(std::max<std::size_t>(count, 1) * sizeof(T)));
}

// Makes two allocations: a table of row pointers and one block with all the rows back to back.
// With 4 rows of 16 columns, row 2 starts at element 32 of the block, so the whole array can also
// be walked from row 0.
template <class T>
int AllocateRows(T*** array2D, int rows, int columns, const char* what)
{
    *array2D = nullptr;
    int bytes = 0;
    // Checked before the sizes are converted to size_t, where a negative one would turn into a
    // huge count.
    const bool fits = ArrayBytes({rows, columns}, sizeof(T), bytes);
    T** table = fits ? Allocate<T*>(static_cast<std::size_t>(rows)) : nullptr;
    if (!table) {
        no_mem_exit(what);
        return kNoArray;
    }
    T* block = Allocate<T>(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    if (!block) {
        // The table is not yet visible to the caller, so it has to be released here.
        seam::freeArray(table);
        no_mem_exit(what);
        return kNoArray;
    }
    // Set outside the loop because row 0 must exist even with no rows: FreeRows finds the block
    // through it.
    table[0] = block;
    for (int row = 1; row < rows; ++row)
        table[row] = block + static_cast<std::size_t>(row) * static_cast<std::size_t>(columns);
    *array2D = table;
    return bytes;
}

// Releases the block through row 0, so that pointer must still be the one AllocateRows stored. A
// null array is ignored; a null row 0 is reported.
template <class T>
void FreeRows(T** array2D)
{
    if (!array2D)
        return;
    if (array2D[0])
        seam::freeArray(array2D[0]);
    else
        error(kUnusedMemory, "%s", ArrayNames<T>::kUnused);
    seam::freeArray(array2D);
}

// An array of `count` arrays of the next lower dimension, each made by `lower` and released by `release`.
template <class Inner, class Lower, class Release>
int AllocateTable(Inner** array, int count, std::initializer_list<int> sizes, std::size_t element, const char* what,
                  const Lower& lower, const Release& release)
{
    *array = nullptr;
    int bytes = 0;
    // sizes lists all dimensions, count among them, so the check covers the whole array and not
    // just this table.
    Inner* table = ArrayBytes(sizes, element, bytes) ? Allocate<Inner>(static_cast<std::size_t>(count)) : nullptr;
    if (!table) {
        no_mem_exit(what);
        return kNoArray;
    }
    for (int i = 0; i < count; ++i) {
        // A failed lower call has reported the error and released its own parts, so only the
        // entries before i remain to be released, and nothing is reported again at this level.
        if (lower(&table[i]) == kNoArray) {
            for (int made = 0; made < i; ++made)
                release(table[made]);
            seam::freeArray(table);
            return kNoArray;
        }
    }
    *array = table;
    return bytes;
}

template <class T>
int AllocateFrames(T**** array3D, int frames, int rows, int columns)
{
    // Rows are contiguous within a frame but not from one frame to the next, since each frame has
    // its own block.
    return AllocateTable(
        array3D, frames, {frames, rows, columns}, sizeof(T), ArrayNames<T>::k3D,
        [&](T*** inner) { return AllocateRows(inner, rows, columns, ArrayNames<T>::k2D); },
        [](T** inner) { FreeRows(inner); });
}

// frames must equal the count at allocation: a smaller one leaks arrays, a larger one reads past
// the table.
template <class T>
void FreeFrames(T*** array3D, int frames)
{
    if (!array3D)
        return;
    for (int i = 0; i < frames; ++i)
        FreeRows(array3D[i]);
    seam::freeArray(array3D);
}

} // namespace

int get_mem2D(std::uint8_t*** array2D, int rows, int columns)
{
    return AllocateRows(array2D, rows, columns, ArrayNames<std::uint8_t>::k2D);
}

int get_mem2Dint(int*** array2D, int rows, int columns)
{
    return AllocateRows(array2D, rows, columns, ArrayNames<int>::k2D);
}

int get_mem2Dint64(std::int64_t*** array2D, int rows, int columns)
{
    return AllocateRows(array2D, rows, columns, ArrayNames<std::int64_t>::k2D);
}

int get_mem3D(std::uint8_t**** array3D, int frames, int rows, int columns)
{
    return AllocateFrames(array3D, frames, rows, columns);
}

int get_mem3Dint(int**** array3D, int frames, int rows, int columns)
{
    return AllocateFrames(array3D, frames, rows, columns);
}

int get_mem3Dint64(std::int64_t**** array3D, int frames, int rows, int columns)
{
    return AllocateFrames(array3D, frames, rows, columns);
}

int get_mem4Dint(int***** array4D, int blocks, int frames, int rows, int columns)
{
    // Each block is itself a table of frames, so a failure deep inside unwinds level by level
    // through the release functions.
    return AllocateTable(
        array4D, blocks, {blocks, frames, rows, columns}, sizeof(int), ArrayNames<int>::k4D,
        [&](int**** inner) { return AllocateFrames(inner, frames, rows, columns); },
        [&](int*** inner) { FreeFrames(inner, frames); });
}

// Builds lists, then rows, then vectors. Unlike the other arrays, the rows are separate
// allocations, so a pointer must not run from one row into the next.
int get_mem_mv(MotionVectorPair**** mv, int lists, int rows, int columns)
{
    *mv = nullptr;
    int bytes = 0;
    auto* table = ArrayBytes({lists, rows, columns}, sizeof(MotionVectorPair), bytes)
                      ? Allocate<MotionVectorPair**>(static_cast<std::size_t>(lists))
                      : nullptr;
    if (!table) {
        error(kMotionVectorMemory, "get_mem_mv: mv");
        return kNoArray;
    }
    for (int list = 0; list < lists; ++list) {
        table[list] = Allocate<MotionVectorPair*>(static_cast<std::size_t>(rows));
        int row = 0;
        // Stops at the first failed allocation, which leaves row as the number of rows made.
        while (table[list] && row < rows &&
               (table[list][row] = Allocate<MotionVectorPair>(static_cast<std::size_t>(columns))))
            ++row;
        if (row == rows)
            continue;
        // The rows of the failing list first, then the lists made before it.
        if (table[list]) {
            free_row_pointers(table[list], row);
            seam::freeArray(table[list]);
        }
        // Passing list as the count limits this to the complete lists. If list 1 fails at row 3,
        // its rows 0 to 2 and its table go first, then list 0 and the outer table go here.
        free_mv_array(table, list, rows);
        error(kMotionVectorMemory, "get_mem_mv: mv");
        return kNoArray;
    }
    *mv = table;
    return bytes;
}

void free_mem2D(std::uint8_t** array2D)
{
    // Null is reported for this element type only; the other free functions ignore it. FreeRows
    // returns at once on null.
    if (!array2D)
        error(kUnusedMemory, "%s", ArrayNames<std::uint8_t>::kUnused);
    FreeRows(array2D);
}

void free_mem2Dint(int** array2D)
{
    FreeRows(array2D);
}

void free_mem2Dint64(std::int64_t** array2D)
{
    FreeRows(array2D);
}

void free_mem3D(std::uint8_t*** array3D, int frames)
{
    FreeFrames(array3D, frames);
}

void free_mem3Dint(int*** array3D, int frames)
{
    FreeFrames(array3D, frames);
}

void free_mem3Dint64(std::int64_t*** array3D, int frames)
{
    FreeFrames(array3D, frames);
}

void free_mem4Dint(int**** array4D, int blocks, int frames)
{
    if (!array4D)
        return;
    // The inner arrays go before the table, which holds the only pointers to them.
    for (int i = 0; i < blocks; ++i)
        FreeFrames(array4D[i], frames);
    seam::freeArray(array4D);
}

void free_mv_array(MotionVectorPair*** mv, int lists, int rows)
{
    if (!mv)
        return;
    for (int list = 0; list < lists; ++list) {
        // The rows go first because their pointers live in mv[list], which is released next.
        free_row_pointers(mv[list], rows);
        seam::freeArray(mv[list]);
    }
    seam::freeArray(mv);
}

} // namespace vorn::h264
