/*
 * Installs the writer, places it in a filter graph and records files with it. Constructing a Take
 * creates the filter, which first makes sure of the installation, then adds it to the graph and
 * sets the output file. Settings and a connected source come next, and recording runs the graph to
 * its end before the output is opened. A failed step goes through Check.
 */
#include "tests/dicomwriter/support/session.h"

#include "dicomwriter/filter/writer.h"
#include "trace/system/handles.h"

#include <olectl.h>

#include <algorithm>

namespace vorn::test {

void InstallWriter()
{
    // Test programs run side by side, and must not meet a registration that is half written.
    const UniqueHandle turn(CreateMutexW(nullptr, FALSE, L"VORN tests: installation"));
    // The mutex has a name, so it holds off other processes as well as other threads. Ownership
    // lasts until ReleaseMutex at the end.
    WaitForSingleObject(turn.Get(), INFINITE);

    const std::wstring folder = std::filesystem::absolute(VORN_DIST_DIR).make_preferred();
    Check(HRESULT_FROM_WIN32(
        RegSetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Vornware, Inc.\\VORNSUITEPath", REG_SZ, folder.c_str(), 0)));
    // The DLL registers itself only if COM cannot already load its class factory. The folder above
    // is written on every call.
    if (ComPtr<IClassFactory> factory;
        FAILED(CoGetClassObject(CLSID_DICOMWrtAboutPage, CLSCTX_INPROC_SERVER, nullptr, IID_PPV_ARGS(&factory)))) {
        const UniqueModule module(LoadLibraryW((folder + L"\\VXDicWrt2.dll").c_str()));
        void* const entry = reinterpret_cast<void*>(GetProcAddress(module.Get(), "DllRegisterServer"));
        // A DLL without the entry point counts as a failure, not as one with nothing to register.
        Check(entry ? reinterpret_cast<decltype(&DllRegisterServer)>(entry)() : E_FAIL);
    }
    ReleaseMutex(turn.Get());
}

ComPtr<IBaseFilter> CreateWriter(Writer kind)
{
    InstallWriter();
    ComPtr<IBaseFilter> writer;
    Check(kind == Writer::Registered ? writer.Create(CLSID_DICOMWrt) : MakeCom<CDICOMWrt>().As(writer));
    return writer;
}

HRESULT WriterDllCanUnloadNow()
{
    // GetModuleHandleW does not raise the DLL's load count, so asking the question does not itself
    // keep the DLL loaded.
    const auto canUnloadNow = reinterpret_cast<decltype(&DllCanUnloadNow)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"VXDicWrt2.dll"), "DllCanUnloadNow")));
    return canUnloadNow ? canUnloadNow() : E_UNEXPECTED;
}

Take::Take(Writer kind) : writer(graph.Add(CreateWriter(kind)))
{
    Check(writer.As<IFileSinkFilter>()->SetFileName(output.c_str(), nullptr));
}

TestSource& Take::Feed(const CMediaType& type, std::vector<Sample> samples, Ending ending)
{
    // The pointer that Make returns is gone after this statement. The reference handed to the
    // caller therefore depends on the graph to keep the source alive.
    TestSource& source = *graph.Make<TestSource>(type, std::move(samples), ending);
    Check(graph.Connect(source, *writer));
    return source;
}

DicomFile Take::Record()
{
    Check(graph.RunToEnd());
    return DicomFile(output);
}

void Take::SetTemplate(const Path& file) const
{
    // Success codes other than S_OK, such as S_FALSE, would pass a plain check for failure, so
    // they are turned into E_FAIL here.
    Check(properties->put_DICOMTemplateFile(file.wstring().data()) == S_OK ? S_OK : E_FAIL);
}

void Take::SetCodec(int format, int quality, int flags) const
{
    const auto options = writer.As<IMQZREncoderOption>();
    Check(options->put_Format(format));
    Check(options->put_QFactor(quality));
    Check(options->put_Flags(flags));
}

std::vector<std::string> Take::Files() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.Folder()))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so the names are sorted to let tests compare whole
    // lists.
    std::ranges::sort(names);
    return names;
}

} // namespace vorn::test
