#include "dicomwriter/filter/output_file.h"

#include "common/system/files.h"
#include "dicomwriter/filter/reports.h"
#include "trace/system/handles.h"

namespace vorn {
namespace {

class WaitCursor {
public:
    WaitCursor() = default;
    ~WaitCursor() { SetCursor(m_previous); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR m_previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
};

// The system vouches only for the name with its own extension, and an earlier recording may have the one with ours.
std::optional<std::wstring> UnusedRecordingName()
{
    const std::optional<std::wstring> placeholder = CreateTemporaryFile(L"DIC");
    if (!placeholder)
        return std::nullopt;
    std::optional<std::wstring> name = placeholder->substr(0, placeholder->size() - 3) + L"DIC";
    if (FileExists(name->c_str()))
        name = UnusedRecordingName();
    DeleteFileW(placeholder->c_str());
    return name;
}

std::uint16_t Save(const DataSet& dataSet, const std::wstring& name)
{
    return dataSet.Library().V_DicomSaveDS(dataSet.Handle(), name.c_str(), V_DICOM_SAVE_AS_FILE);
}

// The data set goes with the process, so the recording must not be left in it alone.
void KeepBeside(const DataSet& dataSet, const std::wstring& output)
{
    const std::wstring folder = output.substr(0, output.find_last_of(L"\\/:") + 1) + L".";
    const std::optional<std::wstring> name = CreateTemporaryFile(folder, L"");
    if (!name)
        LogError(L"Error Generating Temp file name");
    else if (Save(dataSet, *name) == V_DICOM_SUCCESS)
        LogError(L"The recording is kept in " + *name);
    else if (!DeleteFileW(name->c_str()))
        ShowError(L"Can't delete temp file");
}

// When the disk had no room for a copy either, the frames are on it only in the library's temporary file, which it
// keeps for them; the user has to know where.
void ReportKeptFrames(const DataSet& dataSet)
{
    const CLoader& library = dataSet.Library();
    std::wstring name(library.V_DicomGetKeptFile(dataSet.Handle(), nullptr, 0), L'\0');
    if (!name.empty() && library.V_DicomGetKeptFile(dataSet.Handle(), name.data(), name.size() + 1) == name.size())
        LogError(L"The recording's frames are kept in " + name);
}

} // namespace

bool IsOutputWritable(const WriterSettings& settings)
{
    const std::wstring& name = settings.outputFileName;
    if (name.empty())
        return false;
    if (name == settings.templateFileName)
        return true;
    if (const UniqueHandle file(
            CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        file || GetLastError() != ERROR_FILE_NOT_FOUND)
        return static_cast<bool>(file);
    // A file made only for the test goes again at once: a start or a save that fails must not leave an empty file
    // under the recording's name, where it would pass for a broken recording.
    const UniqueHandle probe(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return static_cast<bool>(probe);
}

std::optional<std::wstring> OfferTemporaryOutput(const std::wstring& refusedName)
{
    std::optional<std::wstring> name = UnusedRecordingName();
    if (!name)
        return std::nullopt;
    const std::wstring question =
        std::wstring(refusedName.empty() ? L"No output file assigned" : L"Invalid file path") +
        L".\nDo you want to use the following temp file instead:\n" + *name;
    if (ShowMessageBox(nullptr, question.c_str(), L"Temp File", MB_YESNO | MB_TASKMODAL) != IDYES)
        return std::nullopt;
    return name;
}

HRESULT SaveRecording(const DataSet& dataSet, const WriterSettings& settings)
{
    const WaitCursor waiting;
    const std::uint16_t result = Save(dataSet, settings.outputFileName);
    if (result == V_DICOM_SUCCESS)
        return S_OK;

    LogError(L"Error Writing DICOM file");
    if (result == V_DICOM_ERROR_REPLACE)
        KeepBeside(dataSet, settings.outputFileName);
    ReportKeptFrames(dataSet);
    if (result == V_DICOM_ERROR_REPLACE && settings.outputFileName == settings.templateFileName)
        return VXMM_E_DICOM_SAVE_FAILED;
    return VXMM_E_DICOM_SAVE_FAILED + result;
}

} // namespace vorn
