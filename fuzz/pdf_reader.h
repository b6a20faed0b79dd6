#pragma once

#include <cstddef>
#include <string>

// A PDF read back by qpdf, the way a strict reader reads it: recovery off, so a broken
// cross-reference table is an error instead of being rebuilt behind our back.
namespace pdf_reader {

struct Readback {
    std::string error;         // why qpdf refused the file; empty when it read it
    std::string warnings;      // what qpdf warned of, one per line; empty when nothing
    std::string broken_entry;  // the first cross-reference entry that leads to no object
    size_t pages = 0;          // the pages the page tree holds
    long long count = -1;      // what the page tree's root says it holds; -1: no count
};

Readback read(const char* data, size_t size);

}  // namespace pdf_reader
