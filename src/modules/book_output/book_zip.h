#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// One file of a zipped book package (DOCX, EPUB), in the order it is to appear in the archive.
struct ZipPart {
    const char* name;  // our own fixed ASCII names
    QByteArray data;
    bool stored = false;  // kept uncompressed: EPUB's mimetype, already compressed images
};

// Before a burst of zlib: Qt's drawing and glibc's copies can leave the upper halves of the AVX
// registers in use, and the SSE code zlib is built with then pays a transition penalty on every
// vector instruction (the cover's compression ran three times slower). vzeroupper clears them;
// nothing on a processor without AVX.
void clear_upper_vector_state();

// Zips the parts in memory; false with *error set on failure.
bool zip_parts(const std::vector<ZipPart>& parts, QByteArray* archive, QString* error);
