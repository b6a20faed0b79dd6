/*
 * Packs a list of named parts into a zip archive held in memory, through libzip. The archive is
 * written into a buffer source on which an extra reference is kept, so that the finished bytes can
 * be read back after the archive is closed. Parts are only registered in the loop; their data is
 * read and compressed when the archive closes, so it has to stay alive until then. The caller's
 * output is assigned only once the whole archive has been read back.
 */
#include "modules/book_output/book_zip.h"

#include <zip.h>

#include <memory>

void clear_upper_vector_state() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // Tested once at run time, since the instruction is illegal on a processor without AVX.
    static const bool has_avx = __builtin_cpu_supports("avx");
    if (has_avx) asm volatile("vzeroupper" ::: "memory");
#endif
}

bool zip_parts(const std::vector<ZipPart>& parts, QByteArray* archive_bytes, QString* error) {
    clear_upper_vector_state();
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    if (!buffer) {
        *error = QString::fromUtf8(zip_error_strerror(&zerr));
        zip_error_fini(&zerr);
        return false;
    }
    // Keep the buffer alive after zip_close so the finished archive can be read back.
    zip_source_keep(buffer);
    // Gives back the extra reference when the function returns; the archive, once open, owns the
    // other.
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> holder(buffer, zip_source_free);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &zerr);
    if (!archive) {
        *error = QString::fromUtf8(zip_error_strerror(&zerr));
        zip_error_fini(&zerr);
        return false;
    }
    zip_error_fini(&zerr);
    for (const ZipPart& part : parts) {
        // The last argument, 0, means libzip neither copies nor frees the data: it reads the
        // caller's bytes during zip_close.
        zip_source_t* source = zip_source_buffer(archive, part.data.constData(),
                                                 static_cast<zip_uint64_t>(part.data.size()), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive, part.name, source, ZIP_FL_ENC_UTF_8) : -1;
        // Every part is deflated at the fastest level: libzip's default (the strongest) takes
        // most of a DOCX's making, and seconds for a book of hostile size, for a fifth of a small
        // file's size.
        const zip_int32_t method = part.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        // A failed add gives index -1 and short-circuits here, so -1 is never cast to an unsigned
        // index.
        if (index < 0 || zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method,
                                                  part.stored ? 0 : 1) < 0) {
            // zip_file_add takes the source over only when it succeeds. After a failed add it is
            // still ours to free; after a failed compression setting it belongs to the archive,
            // and zip_discard releases it.
            if (source && index < 0) zip_source_free(source);
            *error = QString::fromUtf8(zip_strerror(archive));
            zip_discard(archive);
            return false;
        }
    }
    // A failed close leaves the archive open, so it still has to be discarded.
    if (zip_close(archive) < 0) {
        *error = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        return false;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(buffer, &st) < 0 || !(st.valid & ZIP_STAT_SIZE) ||
        zip_source_open(buffer) < 0) {
        *error = QStringLiteral("cannot read the finished archive");
        return false;
    }
    QByteArray bytes(static_cast<qsizetype>(st.size), Qt::Uninitialized);
    const zip_int64_t got =
        zip_source_read(buffer, bytes.data(), static_cast<zip_uint64_t>(bytes.size()));
    zip_source_close(buffer);
    // A read error (-1) and a short read both end here, with the caller's array unchanged.
    if (got != static_cast<zip_int64_t>(bytes.size())) {
        *error = QStringLiteral("cannot read the finished archive");
        return false;
    }
    *archive_bytes = std::move(bytes);
    return true;
}
