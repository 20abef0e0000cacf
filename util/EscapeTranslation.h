#pragma once
// C-style escapes (\r, \n, \x1B, \033, ...) in text prepared for sending, turned into the bytes
// that go to the port.

#include <cstddef>
#include <string_view>

// Translates the text source[0, length), which ends early at a zero byte. On entry count is the
// capacity of output, which needs one byte more for the terminating zero. When the capacity is
// smaller than length, nothing is written, count becomes length and the result is false;
// otherwise count becomes the number of bytes produced. Never reads past the text.
bool TranslateEscapes(const unsigned char* source, std::size_t length, unsigned char* output,
                      std::size_t& count);
bool TranslateEscapes(std::string_view text, unsigned char* output, std::size_t& count);
