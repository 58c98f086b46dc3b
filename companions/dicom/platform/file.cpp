/*
 * Finds the folder for temporary files and makes up random names for files in it.
 */
#include "companions/dicom/platform/file.h"

#include "companions/dicom/error.h"

#include <random>

namespace vorn::dicom {

Path TemporaryFolder()
{
    std::error_code error;
    Path folder = std::filesystem::temp_directory_path(error);
    Require(!error, V_DICOM_ERROR_OPEN);
    return folder;
}

Path UniqueNameIn(const Path& folder)
{
    constexpr std::string_view kCharacters = "0123456789abcdefghijklmnopqrstuv";
    constexpr int kRandomCharacters = 10;

    std::random_device random;
    // The 32 characters divide the random range evenly. Whether the name is taken shows only when
    // the file is created.
    std::string name = "~";
    for (int i = 0; i < kRandomCharacters; ++i)
        name += kCharacters[random() % kCharacters.size()];
    return folder / (name + ".tmp");
}

} // namespace vorn::dicom
