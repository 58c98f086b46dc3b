#include "examples/record/options.h"

#include "examples/record/console.h"

#include <algorithm>
#include <sstream>

namespace record {

const char kHelp[] = R"(Records video as one multi-frame DICOM file.

  record [INPUT] [options]

INPUT
  (none)                a moving test picture
  FILE.avi              video, through the system's file source and splitter
  FILE.mpg              an MPEG-2 program stream, stored as it is
  FILE.ts               H.264 in a transport stream, stored as it is
  -                     BMP frames, one after another, on the standard input

Options
  --output FILE         the file to write (recording.dcm)
  --template FILE       a DICOM file that gives the patient, the study and the class
  --class NAME          the storage class, where there is no template
                          video:   default, us, xa, xrf, nm, grey-byte, grey-word, colour
                          streams: colour, endoscopic, microscopic, photographic
  --compression NAME    none, jpeg (4:2:2), jpeg444, jpeg411, lossless-jpeg, jpeg2000, lossless-jpeg2000
  --quality N           from 2 (best) to 255 (smallest): JPEG's quality factor (25), or JPEG 2000's ratio (10)
  --flags N             the compressor's flags: 1 switches it off, 16 flips YUV frames
  --compatibility NAME  what to do with a stream that DICOM does not allow: force, ignore or stop
  --properties          show the writer's property pages before recording
  --frames N            the length of the test picture (50)
  --rate N              frames a second of the test picture and of BMP frames (25)
  --help                show this text

Ctrl+C ends the recording and saves it.
)";

namespace {

template <class Value>
struct Choice {
    std::wstring_view name;
    Value value;
};

constexpr Choice<DICOMCLASS> kClasses[] = {
    {L"default", DEFAULT},
    {L"us", US_MULTI_FRAME_IMAGE_STORAGE},
    {L"xa", XA_IMAGE_STORAGE},
    {L"xrf", XRF_IMAGE_STORAGE},
    {L"nm", NM_IMAGE_STORAGE},
    {L"grey-byte", SC_MULTI_FRAME_GRAYSCALE_BYTE_IMAGE_STORAGE},
    {L"grey-word", SC_MULTI_FRAME_GRAYSCALE_WORD_IMAGE_STORAGE},
    {L"colour", SC_MULTI_FRAME_TRUE_COLOR_IMAGE_STORAGE},
    {L"endoscopic", VL_ENDOSCOPIC_IMAGE_STORAGE},
    {L"microscopic", VL_MICROSCOPIC_IMAGE_STORAGE},
    {L"photographic", VL_PHOTOGRAPHIC_IMAGE_STORAGE},
};

constexpr Choice<Compression> kCompressions[] = {
    {L"none", {MQZR_FORMAT_UNCOMPRESSED, 0}},
    {L"jpeg", {MQZR_FORMAT_JPEG422, 25}},
    {L"jpeg444", {MQZR_FORMAT_JPEG444, 25}},
    {L"jpeg411", {MQZR_FORMAT_JPEG411, 25}},
    {L"lossless-jpeg", {MQZR_FORMAT_LOSSLESS_JPEG, 0}},
    {L"jpeg2000", {MQZR_FORMAT_JPEG2000, 10}},
    {L"lossless-jpeg2000", {MQZR_FORMAT_JPEG2000, 0}},
};

constexpr Choice<MPEG2DicomCompatibilityConstants> kCompatibilities[] = {
    {L"force", MPEG2DICOMCOMP_FORCE},
    {L"ignore", MPEG2DICOMCOMP_IGNORE},
    {L"stop", MPEG2DICOMCOMP_STOPGRAPH},
};

[[noreturn]] void Refuse(const std::wstring& complaint)
{
    throw std::invalid_argument(Utf8(complaint) + "; see --help");
}

// Hands out the arguments in turn, and takes an option's value from behind it.
class Reader {
public:
    explicit Reader(const std::vector<std::wstring>& arguments) : m_next(arguments.begin()), m_end(arguments.end()) {}

    bool AtEnd() const { return m_next == m_end; }
    const std::wstring& Next() { return m_option = *m_next++; }

    const std::wstring& Text()
    {
        if (AtEnd())
            Refuse(m_option + L" needs a value");
        return *m_next++;
    }

    template <class Value>
    Value Number(Value least, Value most)
    {
        std::wistringstream text(Text());
        Value value{};
        if (!(text >> value) || !text.eof() || value < least || value > most)
            Refuse(m_option + L" cannot be " + text.str());
        return value;
    }

    template <class Value, size_t count>
    Value OneOf(const Choice<Value> (&choices)[count])
    {
        const std::wstring& name = Text();
        const auto* choice = std::ranges::find(choices, name, &Choice<Value>::name);
        if (choice == std::end(choices))
            Refuse(m_option + L" cannot be " + name);
        return choice->value;
    }

private:
    std::vector<std::wstring>::const_iterator m_next;
    std::vector<std::wstring>::const_iterator m_end;
    std::wstring m_option;
};

} // namespace

Options ParseOptions(const std::vector<std::wstring>& arguments)
{
    Options options;
    std::optional<int> quality;
    for (Reader reader(arguments); !reader.AtEnd();) {
        const std::wstring& argument = reader.Next();
        if (argument == L"--output")
            options.output = reader.Text();
        else if (argument == L"--template")
            options.templateFile = reader.Text();
        else if (argument == L"--class")
            options.dicomClass = reader.OneOf(kClasses);
        else if (argument == L"--compression")
            options.compression = reader.OneOf(kCompressions);
        else if (argument == L"--quality")
            quality = reader.Number(2, 255);
        else if (argument == L"--flags")
            options.flags = reader.Number(0, 255);
        else if (argument == L"--compatibility")
            options.compatibility = reader.OneOf(kCompatibilities);
        else if (argument == L"--properties")
            options.showProperties = true;
        else if (argument == L"--frames")
            options.frames = reader.Number(1, INT_MAX);
        else if (argument == L"--rate")
            options.rate = reader.Number(0.001, 100'000.0);
        else if (argument == L"--help")
            options.showHelp = true;
        else if (!argument.starts_with(L"--") && !options.input)
            options.input = argument;
        else
            Refuse(L"Unknown argument " + argument);
    }

    if (quality && (!options.compression || options.compression->quality == 0))
        Refuse(L"--quality needs a lossy --compression");
    if (quality)
        options.compression->quality = *quality;
    if (std::error_code absent; options.input && equivalent(*options.input, options.output, absent))
        Refuse(L"The output would replace the input");
    return options;
}

} // namespace record
