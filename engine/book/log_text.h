#pragma once

// A run-log line of the book's stages, formatted as printf does (at most 255 bytes).

#include <cstdarg>
#include <cstdio>
#include <string>

namespace trevik {

__attribute__((format(printf, 1, 2))) inline std::string BookLogText(const char* format, ...) {
  char text[256];
  std::va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

}  // namespace trevik
