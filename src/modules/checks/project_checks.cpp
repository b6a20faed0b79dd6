// The two project checks of Validator; they use no state, so they live apart from the key checks.
#include "modules/checks/validator.h"
#include "modules/generation/ebook_generator.h"
#include "platform/text_utils.h"

namespace {

// Absent, null, "", [] and {} all count as missing; so do false and zero in a hand-edited file.
bool member_present(const Json& object, const char* key) {
    if (!object.is_object()) return false;
    auto it = object.find(key);
    return it != object.end() && json_io::truthy(*it);
}

}  // namespace

std::pair<bool, QStringList> Validator::validate_project_data(const EbookProject& project) {
    QStringList missing;
    if (!member_present(project.metadata, "title")) missing << QStringLiteral("Judul ebook");
    if (!member_present(project.metadata, "niche")) missing << QStringLiteral("Niche/kategori");
    if (!json_io::truthy(project.table_of_contents)) missing << QStringLiteral("Daftar isi (TOC)");
    if (!json_io::truthy(project.chapters_content)) missing << QStringLiteral("Konten bab");
    return {missing.isEmpty(), missing};
}

Validator::Check Validator::validate_chapter_content(const std::optional<QString>& content) {
    if (!content || content->isEmpty()) return {false, QStringLiteral("Konten kosong")};
    if (text::code_point_count(content->trimmed()) < 100)
        return {false, QStringLiteral("Konten terlalu pendek (minimal 100 karakter)")};
    return {true, QStringLiteral("Konten valid")};
}
