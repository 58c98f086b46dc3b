/*
 * Looks at a finished DICOM file through outside command-line tools, so that a test's expectations
 * do not rest on the writer's own code. Constructing the object runs dcmdump once and keeps both
 * the listing and a map of its top-level values, which the lookups then use. The other checks
 * start their tools afresh on the stored path. Frames and fragments pass through numbered files in
 * a scratch folder and are read back in number order.
 */
#include "tests/dicomwriter/support/dicom_file.h"

#include "tests/support/scratch.h"

#include <sstream>

namespace vorn::test {
namespace {

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// From a line such as "(0008,0060) CS [OT]   #   2, 1 Modality".
std::string ValueOf(const std::string& line)
{
    // The tag takes columns 0 to 10 and the two-letter type columns 12 and 13, so the value starts
    // at 15.
    constexpr std::size_t kValueColumn = 15;
    // The last '#' starts dcmdump's own remark, so a '#' inside the value does no harm. In the
    // example the value ends just after "]", and "[OT]" then loses its brackets.
    const std::size_t end = line.find_last_not_of(' ', line.rfind('#') - 1) + 1;
    const std::string value = line.substr(kValueColumn, end - kValueColumn);
    if (value == "(no value available)")
        return "";
    return value.starts_with('[') ? value.substr(1, value.size() - 2) : value;
}

// Reads the files named prefix + number + suffix, from `first` on for as long as there are any.
template <class Reader>
auto ReadNumbered(const Path& prefix, int first, const char* suffix, Reader read)
{
    std::vector<decltype(read(prefix))> contents;
    // The first missing number ends the search, so a gap hides whatever follows it. No files at
    // all give an empty vector.
    for (int number = first;; ++number) {
        const Path file = Path(prefix) += std::to_string(number) + suffix;
        if (!std::filesystem::exists(file))
            return contents;
        contents.push_back(read(file));
    }
}

} // namespace

// The listing is made from m_path, not from the parameter, which has been moved from by then. This
// relies on m_path being declared before m_listing.
DicomFile::DicomFile(Path path) : m_path(std::move(path)), m_listing(RunTool({"dcmdump -Un -M +L", m_path}))
{
    for (const std::string& line : LinesOf(m_listing)) {
        // dcmdump indents what lies inside sequences, so an opening bracket in the first column
        // marks a top-level element. "(0008,0060)" becomes "00080060" and is read as hexadecimal
        // 0x00080060.
        if (line.starts_with('('))
            m_values[std::stoul(line.substr(1, 4) + line.substr(6, 4), nullptr, 16)] = ValueOf(line);
    }
}

std::string DicomFile::operator[](Tag tag) const
{
    return Has(tag) ? m_values.at(tag) : "(absent)";
}

std::vector<std::string> DicomFile::Errors(const std::vector<std::string>& excused) const
{
    const Outcome outcome = TryTool({"dciodvfy", m_path});
    std::vector<std::string> errors = LinesOf(outcome.output);
    std::erase_if(errors, [](const std::string& line) { return line.find("Error - ") == std::string::npos; });
    // A run that fails without an error line must not look like success, so its whole output
    // stands as one error.
    if (errors.empty() && outcome.status != 0)
        errors.push_back(outcome.output);
    for (const std::string& text : excused)
        std::erase_if(errors, [&](const std::string& line) { return line.find(text) != std::string::npos; });
    return errors;
}

std::vector<Image> DicomFile::Frames(Decoder decoder) const
{
    const Scratch scratch;
    // Pydicom gets the file as it is. For the other decoders their own tool first writes a native
    // copy, and the same script then turns either one into pictures.
    const Path native = decoder == Decoder::Pydicom ? m_path : scratch / "native.dcm";
    if (decoder != Decoder::Pydicom)
        RunTool({decoder == Decoder::Dcmtk ? "dcmdjpeg" : "gdcmconv --raw", m_path, native});
    RunTool({kPython, Path(VORN_SOURCE_DIR "/tests/dicomwriter/support/write_frames.py"), native, scratch / "frame"});
    return ReadNumbered(scratch / "frame", 0, ".pnm", ReadPnm);
}

std::vector<Bytes> DicomFile::Fragments() const
{
    const Scratch scratch;
    RunTool({"dcmdump +W", scratch.Folder(), m_path});
    // dcmdump numbers the raw files from 0, which is the offset table, so the fragments start at
    // 1.
    return ReadNumbered(scratch / m_path.filename() += ".", 1, ".raw", ReadBytes);
}

} // namespace vorn::test
