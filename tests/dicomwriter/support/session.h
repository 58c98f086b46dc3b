// A writer in the system's filter graph, with settings and an output folder of its own.
#pragma once

#include "VXDicWrt2.h"
#include "tests/dicomwriter/support/dicom_file.h"
#include "tests/support/private_registry.h"
#include "tests/support/scratch.h"
#include "tests/support/test_graph.h"

namespace vorn::test {

enum class Writer {
    Registered, // the DLL that ships, made through COM
    Linked,     // the same code inside the test program, where SystemSpy sees its message boxes
};

// Registers the DLL and its library folder, unless that is done. A test that undoes it must be RUN_SERIAL.
void InstallWriter();

ComPtr<IBaseFilter> CreateWriter(Writer kind = Writer::Registered);

// The loaded DLL's own answer: S_OK once none of its objects is alive.
HRESULT WriterDllCanUnloadNow();

// The writer and its graph, for a test that has a PrivateRegistry already.
class Take {
public:
    // The output file is set, and nothing else.
    explicit Take(Writer kind = Writer::Registered);

    // Adds a source and connects it. Throws when the writer refuses.
    TestSource& Feed(const CMediaType& type, std::vector<Sample> samples = {}, Ending ending = Ending::EndOfStream);

    // Runs the graph to its end, and reads the output. Throws when the graph reports an error.
    DicomFile Record();

    void SetTemplate(const Path& file) const;
    void SetCodec(int format, int quality, int flags = 0) const;

    // The names in the output's folder, in order.
    std::vector<std::string> Files() const;

    Scratch scratch;
    const Path output = scratch / "recording.dcm";
    TestGraph graph;
    const ComPtr<IBaseFilter> writer;
    const ComPtr<IVXDicWrt> properties = writer.As<IVXDicWrt>();
};

class Session : private PrivateRegistry, public Take {
public:
    using Take::Take;
};

} // namespace vorn::test
