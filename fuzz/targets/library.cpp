// The library reader and listing: projects/*.json, hand-edited, damaged or from another program.
// Holds: load_project accepts exactly the UTF-8 JSON objects (no byte-order mark) that hold the
// three required sections and otherwise names the problem; the listing's fast reader lists a file
// exactly when the ordinary reader would, with the same title and saved-at texts; a loaded project
// saved again loads back with the same sections.

#include <QDir>
#include <QStringDecoder>
#include <utility>

#include "fuzz_support.h"
#include "modules/generation/ebook_generator.h"
#include "modules/workspace/project_manager.h"

namespace {

const QString kFile = QStringLiteral("projects/fuzzed.json");

bool valid_utf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = decoder(bytes);  // decodes only when made a string
    return !decoder.hasError();
}

QString shown(const Json& value) {
    return value.is_string() ? json_io::qstr(value.get_ref<const std::string&>())
                             : json_io::qstr(value.dump());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::enter_private_workdir();
    static ProjectManager library;
    QDir(QStringLiteral("projects")).removeRecursively();
    QDir().mkdir(QStringLiteral("projects"));
    const QByteArray input = fuzz::bytes(data, size);
    fuzz::put_file(kFile, input);

    // The ordinary reader's verdict, worked out here on its own.
    const bool utf8 = valid_utf8(input);
    const bool bom = input.startsWith("\xEF\xBB\xBF");
    std::optional<Json> doc;
    if (utf8 && !bom) doc = json_io::parse(input, nullptr);
    const bool object = doc && doc->is_object();

    const ProjectManager::Result loaded = library.load_project(kFile);
    FUZZ_CHECK(!loaded.message.isEmpty(), "no message");
    if (!utf8) {
        FUZZ_CHECK(
            !loaded.success && loaded.message.startsWith(QStringLiteral("Error loading project: ")),
            loaded.message.toStdString());
    } else if (!doc) {
        FUZZ_CHECK(!loaded.success &&
                       loaded.message == QStringLiteral("File rusak atau bukan format JSON valid"),
                   loaded.message.toStdString());
    } else {
        const char* missing = nullptr;
        for (const char* key : {"metadata", "table_of_contents", "chapters_content"}) {
            if (!object || !doc->contains(key)) {
                missing = key;
                break;
            }
        }
        if (missing) {
            FUZZ_CHECK(!loaded.success &&
                           loaded.message == QStringLiteral("Data tidak lengkap: %1 tidak ada")
                                                 .arg(QString::fromLatin1(missing)),
                       loaded.message.toStdString());
        } else {
            FUZZ_CHECK(loaded.success && loaded.data && *loaded.data == *doc,
                       "a complete file did not load as it is");
        }
    }

    // The listing: its fast reader must agree with the ordinary one.
    const auto entries = library.get_all_projects();
    Json::const_iterator meta;
    if (object) meta = std::as_const(*doc).find("metadata");
    const bool listable = object && (meta == std::as_const(*doc).end() || meta->is_object());
    FUZZ_CHECK(entries.size() == (listable ? 1u : 0u),
               listable ? "a readable file is not listed" : "an unreadable file is listed");
    if (listable) {
        QString title = QStringLiteral("Unknown");
        if (meta != std::as_const(*doc).end()) {
            const auto t = meta->find("title");
            if (t != meta->end()) title = shown(*t);
        }
        const auto saved = doc->find("saved_at");
        const QString saved_at = saved == doc->end() ? QStringLiteral("Unknown") : shown(*saved);
        FUZZ_CHECK(entries.front().path == kFile, "wrong path");
        FUZZ_CHECK(entries.front().title == title, "title differs from the ordinary reader's");
        FUZZ_CHECK(entries.front().saved_at == saved_at,
                   "saved-at differs from the ordinary reader's");
    }

    // A loaded project, as the project browser builds it, saved again and loaded back.
    if (loaded.success) {
        EbookProject project;
        project.set_from_document(*loaded.data);
        const ProjectManager::Result saved =
            library.save_project(project, QStringLiteral("round trip"));
        FUZZ_CHECK(saved.success, saved.message.toStdString());
        const ProjectManager::Result back = library.load_project(*saved.path);
        FUZZ_CHECK(back.success, back.message.toStdString());
        EbookProject reread;
        reread.set_from_document(*back.data);
        FUZZ_CHECK(reread.to_document() == project.to_document(),
                   "the saved copy reads back changed");
        FUZZ_CHECK((*back.data)["version"] == "1.0", "no version");
    }
    return 0;
}
