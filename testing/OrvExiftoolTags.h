// exiftool's values of a file's tags, read in one `exiftool -j` run per file and form and kept
// for the file as it is (its path, content, size and times): a test that checks many tags of a
// file starts exiftool once for them instead of once per tag. A value is what
// `exiftool -s3 -m [-n] -TAG FILE` prints (list items joined by ", "), without the line end; ""
// when the file has no such tag. Used from any test thread.
#pragma once

#include <string>

// The value of `tag` (a tag name, such as "Make" or "Validate"); `number` asks for the number
// form (-n) instead of the printed one.
std::string OrvExiftoolTag(const std::string& path, const std::string& tag, bool number);
