/*
 * Runs ffmpeg into a scratch folder, reads the result back as bytes and has ffprobe decode it to
 * count the frames. MakeStream does both for a recipe, while DecodedFrames counts in bytes that
 * come from elsewhere. Files are read before the scratch object goes out of scope.
 */
#include "tests/dicomwriter/streams/sample_streams.h"

#include "tests/support/checkers.h"
#include "tests/support/scratch.h"

namespace vorn::test {
namespace {

std::string SoundInput(const std::string& sound)
{
    return sound.empty() ? "" : "-f lavfi -i sine=duration=0.5:sample_rate=" + sound;
}

int CountFrames(const Path& file, const std::string& options)
{
    // stoi stops at the line end behind the number and throws if ffprobe printed none.
    return std::stoi(RunTool({"ffprobe -v fatal", options, "-count_frames -select_streams v:0",
                              "-show_entries stream=nb_read_frames -of default=nw=1:nk=1", file}));
}

} // namespace

SampleStream MakeStream(const StreamRecipe& recipe)
{
    const Scratch scratch;
    const Path file = scratch / "stream";
    // end_frame is the first frame dropped: 13 keeps frames 0 to 12.
    const std::string pictures = "testsrc2=size=" + recipe.picture + ",trim=end_frame=" + std::to_string(recipe.frames);
    RunTool({"ffmpeg -v error -f lavfi -i", pictures, SoundInput(recipe.sound), "-threads 1", recipe.coding, file});
    return {ReadBytes(file), CountFrames(file, "")};
}

int DecodedFrames(const Bytes& stream, const std::string& format)
{
    const Scratch scratch;
    WriteBytes(scratch / "stream", stream);
    // Naming the format keeps ffprobe from guessing it, which matters for streams that start
    // midway.
    return CountFrames(scratch / "stream", "-f " + format);
}

Bytes MakeSound(const std::string& sound, const std::string& coding)
{
    const Scratch scratch;
    RunTool({"ffmpeg -v error", SoundInput(sound), coding, scratch / "sound"});
    return ReadBytes(scratch / "sound");
}

} // namespace vorn::test
