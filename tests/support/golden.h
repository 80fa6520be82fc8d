#pragma once
// Reads the annotated hex files under tests/data/golden: hex byte pairs separated by
// whitespace, '#' to the end of a line is a comment. Header-only so every test binary can use it.

#include <cctype>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace golden {

/// The bytes of a hex file; throws std::runtime_error when the file is missing or malformed.
inline std::vector<uint8_t> readHex(const std::string &path) {
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot open golden file " + path);
    std::vector<uint8_t> bytes;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            if (word.size() != 2 || !std::isxdigit(uint8_t(word[0])) ||
                !std::isxdigit(uint8_t(word[1])))
                throw std::runtime_error("bad hex byte '" + word + "' in " + path);
            bytes.push_back(uint8_t(std::stoul(word, nullptr, 16)));
        }
    }
    return bytes;
}

} // namespace golden
