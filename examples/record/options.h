// The command line.
#pragma once

#include "VXDicWrt2.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace record {

struct Compression {
    MQZRFormat format;
    int quality; // 0 is lossless
};

struct Options {
    std::optional<std::filesystem::path> input;
    int frames = 50;
    double rate = 25;

    std::filesystem::path output = "recording.dcm";
    std::optional<std::filesystem::path> templateFile;
    std::optional<DICOMCLASS> dicomClass;
    std::optional<Compression> compression;
    std::optional<int> flags;
    std::optional<MPEG2DicomCompatibilityConstants> compatibility;

    bool showProperties = false;
    bool showHelp = false;
};

extern const char kHelp[];

// Throws an exception that says what is wrong.
Options ParseOptions(const std::vector<std::wstring>& arguments);

} // namespace record
