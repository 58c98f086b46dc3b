// Records video as a DICOM file: all that an application has to do to use the VORN DICOM Writer.
#include "examples/record/console.h"
#include "examples/record/inputs.h"
#include "examples/record/options.h"

#include "VXDicWrt2.h"
#include "dshow/apartment.h"

#include <dshow.h>
#include <olectl.h>

#include <iostream>

namespace record {
namespace {

using vorn::ComPtr;

ComPtr<IBaseFilter> AddWriter(IGraphBuilder& graph)
{
    ComPtr<IBaseFilter> writer;
    Check(writer.Create(CLSID_DICOMWrt), "Cannot create the writer");
    Check(graph.AddFilter(writer.Get(), L"DICOM Writer"), "Cannot add the writer to the graph");
    return writer;
}

void Connect(IGraphBuilder& graph, IPin& output, IBaseFilter& writer)
{
    ComPtr<IPin> input;
    Check(writer.FindPin(L"Input", &input), "Cannot find the writer's pin");
    // Connect puts a decoder or a colour converter in between where the writer needs one.
    Check(graph.Connect(&output, input.Get()), "The writer cannot take this input");
}

// What the options leave open stays as the writer has it: its defaults, or what its pages last saved.
void Configure(const ComPtr<IBaseFilter>& writer, const Options& options)
{
    // A setter that refuses a value answers with a success code other than S_OK.
    const auto settings = writer.As<IVXDicWrt>();
    Require(settings->put_OutputFileName(options.output.c_str()), "Cannot use this output name");
    if (options.templateFile)
        Require(settings->put_DICOMTemplateFile(options.templateFile->c_str()), "Cannot use this template");
    if (options.dicomClass)
        Require(settings->put_DefaultDICOMClass(*options.dicomClass), "This class does not suit the input");
    if (options.compatibility)
        Require(settings->put_MPEG2DicomCompatibilityOption(*options.compatibility), "Cannot set the compatibility");

    const auto codec = writer.As<IMQZREncoderOption>();
    if (options.compression) {
        Require(codec->put_Format(options.compression->format), "Cannot use this compression");
        Require(codec->put_QFactor(options.compression->quality), "Cannot use this quality");
    }
    if (options.compression || options.flags)
        Require(codec->put_Flags(options.flags.value_or(0)), "Cannot use these flags");
}

void ShowPropertyPages(const ComPtr<IBaseFilter>& writer)
{
    CAUUID pages{};
    Check(writer.As<ISpecifyPropertyPages>()->GetPages(&pages), "Cannot list the writer's pages");
    const vorn::TaskMemory pageList(pages.pElems);
    IUnknown* object = writer.Get();
    Check(OleCreatePropertyFrame(nullptr, 0, 0, L"VORN DICOM Writer", 1, &object, pages.cElems, pages.pElems,
                                 LOCALE_USER_DEFAULT, 0, nullptr),
          "Cannot show the writer's pages");
}

// Goes through the graph's events: the result of the first that ends a recording, or nothing once none is waiting.
std::optional<HRESULT> NextEnd(IMediaEvent& events, long timeoutMs)
{
    long code = 0;
    LONG_PTR first = 0;
    LONG_PTR second = 0;
    while (SUCCEEDED(events.GetEvent(&code, &first, &second, timeoutMs))) {
        events.FreeEventParams(code, first, second);
        if (code == EC_COMPLETE || code == EC_ERRORABORT)
            return static_cast<HRESULT>(first);
    }
    return std::nullopt;
}

HRESULT WaitForEnd(IMediaEvent& events, const Input& input)
{
    constexpr long kProgressIntervalMs = 1000;
    while (!Interrupted()) {
        if (const std::optional ended = NextEnd(events, kProgressIntervalMs))
            return *ended;
        ShowProgress("Recording: " + input.progress());
    }
    return S_OK;
}

// Tells how much was recorded.
std::string Run(const ComPtr<IGraphBuilder>& graph, const Input& input)
{
    const auto control = graph.As<IMediaControl>(IID_IMediaControl);
    const auto events = graph.As<IMediaEvent>(IID_IMediaEvent);

    // The pause is where the writer checks its output and builds the data set.
    const HRESULT paused = control->Pause();
    const HRESULT started = SUCCEEDED(paused) ? control->Run() : paused;
    const HRESULT ended = SUCCEEDED(started) ? WaitForEnd(*events, input) : started;
    std::string recorded = input.progress();

    // The stop is where it saves, after a failure too. A failed save is told by one more event.
    const HRESULT stopped = control->Stop();
    ShowProgress("");
    Check(started, "Cannot start recording");
    while (const std::optional saved = NextEnd(*events, 0))
        Check(*saved, "The recording was not finished");
    Check(stopped, "Cannot stop the graph");
    Check(ended, "The recording broke off; what came before is saved");
    return recorded;
}

void Record(const Options& options)
{
    const vorn::ComApartment apartment;
    ComPtr<IGraphBuilder> graph;
    Check(graph.Create(CLSID_FilterGraph), "Cannot create a filter graph");

    const ComPtr<IBaseFilter> writer = AddWriter(*graph);
    const Input input = AddInput(*graph, options);
    // The classes that the writer accepts depend on its input, so it is connected before it is configured.
    Connect(*graph, *input.output, *writer);
    Unattended([&] { Configure(writer, options); });
    if (options.showProperties)
        ShowPropertyPages(writer);
    std::string recorded;
    Unattended([&] { recorded = Run(graph, input); });

    std::cout << "Wrote " << Utf8(options.output) << " (" << SizeText(file_size(options.output)) << "): " << recorded
              << '\n';
}

} // namespace
} // namespace record

int wmain(int argc, wchar_t** argv)
{
    try {
        record::SetUpConsole();
        const record::Options options = record::ParseOptions({argv + 1, argv + argc});
        if (options.showHelp)
            std::cout << record::kHelp;
        else
            record::Record(options);
        return EXIT_SUCCESS;
    } catch (const std::exception& error) {
        std::cerr << "record: " << error.what() << '\n';
        return EXIT_FAILURE;
    }
}
