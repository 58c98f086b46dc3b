// Loads any bytes as a file, reads every value, and saves. What the library has saved, it must load again.
#include "companions/dicom/encoding/load.h"
#include "companions/dicom/encoding/save.h"
#include "companions/dicom/exports/boundary.h"

#include <algorithm>

using namespace vorn::dicom;

namespace {

std::unique_ptr<Element> LoadFrom(ByteView file)
{
    // The reader is told the file's size and must keep its requests within it, since subspan does
    // not check.
    ByteReader input(file.size(), [file](uint64_t offset, std::span<uint8_t> bytes) {
        std::ranges::copy(file.subspan(offset, bytes.size()), bytes.begin());
    });
    return ReadDataSet(input);
}

void ReadAndRewriteValues(VDicomDataSet& dataSet)
{
    // Longer values are skipped, to bound the work spent on one input.
    constexpr uint32_t kLongestAsText = 256;
    for (Element* element = FirstChild(*dataSet.root); element; element = NextInTree(*element)) {
        if (V_DicomGetCountValue(&dataSet, element) > kLongestAsText)
            continue;
        V_DicomGetLongValue(&dataSet, element, 0, 0);
        if (const wchar_t* const text = V_DicomGetConvertValue(&dataSet, element, 0, 0))
            V_DicomSetConvertValue(&dataSet, element, text, 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VDicomDataSet dataSet;
    Bytes saved;
    // A refusal to load or save is a normal outcome for arbitrary bytes, so it is caught here.
    const bool wasSaved = Succeeds([&] {
        dataSet.root = LoadFrom({data, size});
        WriteDataSet(*dataSet.root, [&](ByteView piece) { saved.insert(saved.end(), piece.begin(), piece.end()); });
    });
    // Outside Succeeds on purpose: if the library refuses its own output, the exception escapes
    // and the fuzzer reports it.
    if (wasSaved)
        LoadFrom(saved);

    VDicomDataSet copy;
    // Runs even when loading failed, so copying must also cope with a data set that was never
    // filled.
    V_DicomCopyDS(&copy, nullptr, &dataSet, nullptr);
    ReadAndRewriteValues(copy);
    return 0;
}
