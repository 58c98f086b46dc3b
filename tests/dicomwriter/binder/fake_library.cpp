// Stands in for any of the three libraries. A text file beside it, "<its name>.txt", says what V_VersionInfo answers:
// the major version, the minor version and the one block size that it takes.
#include "companions/include/vorn_companions.h"

#include <windows.h>

#include <cstdio>

extern "C" IMAGE_DOS_HEADER __ImageBase;

int32_t VORN_CALL V_VersionInfo(VVersionInfo* info, uint32_t size)
{
    wchar_t path[2 * MAX_PATH];
    GetModuleFileNameW(reinterpret_cast<HMODULE>(&__ImageBase), path, MAX_PATH);
    FILE* const file = _wfopen(wcscat(path, L".txt"), L"r");
    if (!file)
        return 0;
    unsigned sizeTaken = 0;
    fscanf(file, "%d %d %u", &info->majorVersion, &info->minorVersion, &sizeTaken);
    fclose(file);
    return size == sizeTaken;
}

// The others give back what they were passed.

int32_t VORN_CALL V_DicomInsertBinaryValue(VDicomDataSet*, VDicomElement*, const void* bytes, uint64_t offset,
                                           uint32_t length)
{
    *static_cast<uint64_t*>(const_cast<void*>(bytes)) = offset;
    return static_cast<int32_t>(length);
}

void VORN_CALL V_DicomGetInfoDS(VDicomDataSet*, uint32_t* classCode, uint32_t* flags)
{
    *flags = *classCode;
}

extern "C" int32_t VORN_CALL V_DicomGetBinaryValue2(VDicomDataSet*, VDicomElement*, void*, uint32_t, uint32_t,
                                                    uint32_t last)
{
    return static_cast<int32_t>(last);
}

extern "C" int32_t VORN_CALL V_InitBitmap(int32_t* structure, uint32_t size, int32_t width, int32_t, int32_t)
{
    *structure = width;
    return static_cast<int32_t>(size);
}

extern "C" int32_t VORN_CALL V_IsGrayScaleBitmap(const int32_t* structure)
{
    return *structure;
}

extern "C" int32_t VORN_CALL V_FreeBitmap(int32_t* structure)
{
    return *structure = 0;
}
