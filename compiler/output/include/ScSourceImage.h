// The source image of a container's source block: the command-line constants
// ("constants", NUL, text, NUL), then every file read by the compilation (name,
// NUL, bytes, NUL) in the parser's order, then one final NUL.
#pragma once
#include <string>
#include <vector>

class ScSourceImageBuilder {
  public:
    // Takes the length of every file first. False (with a warning printed)
    // when one cannot be read; then there is no source image.
    bool measure(const std::string* constants, const std::vector<std::string>& files);
    // The length the image has when every file still has its measured length.
    size_t measuredLength() const { return measuredLength_; }
    // Copies the files. A file that grew since measuring is cut to its measured
    // room; one that shrank contributes the bytes it still has, so the image
    // holds only bytes that were read. False (with a warning printed) when a
    // file cannot be opened or read.
    bool build(std::string& image);

  private:
    struct Part {
        std::string name;
        size_t length = 0;
    };
    const std::string* constants_ = nullptr;
    std::vector<Part> files_;
    size_t measuredLength_ = 0;
    bool measured_ = false;
};

// Both steps; an empty result means no source block is written.
std::string ScBuildSourceImage(const std::string* constants, const std::vector<std::string>& files);
