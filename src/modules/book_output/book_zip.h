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

// Zips the parts in memory; false with *error set on failure.
bool zip_parts(const std::vector<ZipPart>& parts, QByteArray* archive, QString* error);
