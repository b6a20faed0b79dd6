/*
 * Turns one chapter's text into a prompt, sends it as a single completion and hands back either
 * the reply or the text passed in. Both operations take the same path: a template is chosen by
 * language, its placeholders are filled, the engine is called, and the reply is judged into the
 * caller's optional outcome. The returned string and the outcome answer different questions, so a
 * caller that stores the result needs the outcome as well. Standard exceptions on the way end in
 * the log and the outcome, with the input text returned.
 */
#include "modules/content_tools/content_enhancer.h"

#include <exception>

#include "modules/generation/ai_engine.h"
#include "modules/generation/ai_parsers.h"
#include "modules/generation/prompts_en.h"
#include "platform/logging.h"

namespace {

// The {title} and {content} markers must match the names given to fill_placeholders in the two
// prompt functions; this holds for each template below.
const QString kExpand = QStringLiteral(R"(
Expand konten berikut menjadi lebih detail dan mendalam.
Tambahkan penjelasan lebih lengkap, elaborasi poin-poin penting, dan perkaya dengan informasi relevan.

JUDUL BAB: {title}

KONTEN ASLI:
{content}

INSTRUKSI:
1. Perluas setiap paragraf dengan detail lebih banyak
2. Tambahkan sub-poin untuk setiap konsep utama
3. Berikan penjelasan yang lebih mendalam
4. Maintain struktur dan flow yang ada
5. Jangan ubah tone of voice
6. Target: 50% lebih panjang dari asli

HASIL EXPANDED:
)");

const QString kExamples = QStringLiteral(R"(
Tambahkan 3-5 contoh praktis dan real-world examples ke dalam konten berikut.

JUDUL BAB: {title}

KONTEN ASLI:
{content}

INSTRUKSI:
1. Identifikasi konsep-konsep utama yang perlu contoh
2. Berikan contoh konkret dan praktis
3. Gunakan format: "Contoh: [deskripsi contoh]"
4. Buat contoh yang relatable dan mudah dipahami
5. Integrate examples secara natural ke dalam teks
6. Maintain flow konten asli

HASIL DENGAN EXAMPLES:
)");

const QString kData = QStringLiteral(R"(
Tambahkan data, statistik, dan fakta relevan ke dalam konten berikut untuk memperkuat argumen.

JUDUL BAB: {title}

KONTEN ASLI:
{content}

INSTRUKSI:
1. Identifikasi klaim yang perlu didukung data
2. Tambahkan statistik yang masuk akal (gunakan "research shows", "studies indicate", dll)
3. Format data dengan jelas (persentase, angka, etc)
4. Tambahkan source hints seperti "menurut studi", "data menunjukkan"
5. Jangan buat data yang terlalu spesifik (untuk menghindari false claims)
6. Maintain credibility

HASIL DENGAN DATA:
)");

const QString kStorytelling = QStringLiteral(R"(
Tambahkan elemen storytelling dan narrative ke dalam konten berikut untuk membuatnya lebih engaging.

JUDUL BAB: {title}

KONTEN ASLI:
{content}

INSTRUKSI:
1. Mulai dengan hook atau mini-story
2. Tambahkan analogi dan metaphors
3. Gunakan "story transition" seperti "Bayangkan...", "Misalnya..."
4. Buat scenario atau case study mini
5. Tambahkan emotional connection
6. Maintain informational value

HASIL DENGAN STORYTELLING:
)");

const QString kAll = QStringLiteral(R"(
Enhance konten berikut dengan SEMUA improvement: expand, examples, data, dan storytelling.

JUDUL BAB: {title}

KONTEN ASLI:
{content}

INSTRUKSI:
1. EXPAND: Perluas dengan detail lebih banyak
2. EXAMPLES: Tambahkan 2-3 contoh praktis
3. DATA: Sisipkan statistik dan fakta pendukung
4. STORYTELLING: Gunakan narrative dan analogi
5. Buat konten 2x lebih engaging dan valuable
6. Maintain struktur dan profesionalitas

HASIL ENHANCED (ALL):
)");

// Unlike the enrichment templates, this one forbids new content, and its closing rules protect
// meaning and information.
const QString kImprove = QStringLiteral(R"(
Improve konten berikut untuk readability dan grammar yang lebih baik.

JUDUL BAB: {title}

KONTEN:
{content}

INSTRUKSI:
1. Fix typos dan grammar errors
2. Improve sentence structure
3. Simplify complex sentences
4. Remove redundancy
5. Improve flow dan transition
6. JANGAN ubah makna atau hapus informasi
7. JANGAN tambah konten baru
8. Fokus pada clarity dan readability

HASIL IMPROVED:
)");

// The reply carries the whole rewritten chapter, not just the additions, so this limit bounds the
// chapter's length. A long chapter can be cut here; finish_reason then tells the caller.
constexpr int kEnhanceMaxTokens = 4000;
constexpr double kEnhanceTemperature = 0.7;
constexpr int kImproveMaxTokens = 3000;
// Lower than for enrichment, because polishing should stay close to the given wording.
constexpr double kImproveTemperature = 0.3;

// Matching is exact and case-sensitive: "data" gives kData, while "Data" or an empty type falls
// through to kExpand. The reference stays valid because the templates live as long as the program.
const QString& enhancement_template(const QString& type) {
    if (type == QLatin1String("examples")) return kExamples;
    if (type == QLatin1String("data")) return kData;
    if (type == QLatin1String("storytelling")) return kStorytelling;
    if (type == QLatin1String("all")) return kAll;
    return kExpand;
}

// Text worth storing: not missing, not empty, not white space alone.
void judge(const AIEngine::Completion& reply, EnhanceOutcome* outcome) {
    // Callers may pass no outcome, and then only the returned string is left to them.
    if (!outcome) return;
    outcome->finish_reason = reply.finish_reason;
    // Independent of finish_reason: a reply cut at the token limit still counts as usable, so the
    // caller has to look at both fields.
    outcome->usable = reply.text && !reply.text->trimmed().isEmpty();
    // Kept only for a failure without a notice, since the notice already becomes the error text
    // below.
    outcome->cause = outcome->usable || !reply.notice.isEmpty() ? QString() : reply.cause;
    if (outcome->usable) {
        outcome->error.clear();
    } else if (!reply.notice.isEmpty()) {
        // What the user must change says more than the service's error text.
        outcome->error = reply.notice;
    } else if (!reply.error.isEmpty()) {
        outcome->error = reply.error;
    } else if (!reply.text || reply.text->isEmpty()) {
        // Reached only when the engine gave neither notice nor error, so the reply itself is the
        // sole clue; the last branch is left with text made of white space.
        outcome->error = QStringLiteral("model tidak mengembalikan teks");
    } else {
        outcome->error = QStringLiteral("model hanya mengembalikan spasi kosong");
    }
}

// Resets the whole struct first, so an outcome reused from an earlier call keeps no old
// finish_reason or usable flag.
void fail(EnhanceOutcome* outcome, const QString& error) {
    if (!outcome) return;
    *outcome = EnhanceOutcome{};
    outcome->error = error;
}

}  // namespace

QString ContentEnhancer::enhancement_prompt(const QString& enhancement_type, const QString& title,
                                            const QString& content, const BookLanguage& language) {
    // The English template is used as it comes; for other languages with_instruction works on the
    // bare template, before the chapter's own text is filled in.
    const QString tmpl = language.is_english()
                             ? prompts_en::enhancement(enhancement_type)
                             : language.with_instruction(enhancement_template(enhancement_type));
    // For example, a title of "Bab {content}" keeps its braces and does not pull the chapter text
    // into the heading.
    return ai_parsers::fill_placeholders(
        tmpl, {{QStringLiteral("title"), title}, {QStringLiteral("content"), content}});
}

QString ContentEnhancer::improve_prompt(const QString& title, const QString& content,
                                        const BookLanguage& language) {
    const QString tmpl =
        language.is_english() ? prompts_en::improve() : language.with_instruction(kImprove);
    return ai_parsers::fill_placeholders(
        tmpl, {{QStringLiteral("title"), title}, {QStringLiteral("content"), content}});
}

QString ContentEnhancer::enhance_content(const QString& original_content,
                                         const QString& chapter_title,
                                         const QString& enhancement_type, EnhanceOutcome* outcome,
                                         const CancelToken& cancel, const BookLanguage& language) {
    // Building the prompt is inside the try too, so a failure there also returns the original
    // text.
    try {
        const QString prompt =
            enhancement_prompt(enhancement_type, chapter_title, original_content, language);
        logging::info(QStringLiteral("Enhancing content with type: %1").arg(enhancement_type));
        const AIEngine::Completion reply =
            engine_.complete(prompt, kEnhanceMaxTokens, kEnhanceTemperature, cancel);
        // Says that the request came back, not that it brought text; the verdict is in the
        // outcome.
        logging::info(QStringLiteral("Content enhancement completed"));
        judge(reply, outcome);
        // Tests for empty, not for white space: a reply of two spaces is returned as it is while
        // judge marks it unusable.
        return reply.text && !reply.text->isEmpty() ? *reply.text : original_content;
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        logging::error(QStringLiteral("Error enhancing content: %1").arg(error));
        fail(outcome, error);
        return original_content;
    }
}

QString ContentEnhancer::quick_improve(const QString& content, const QString& chapter_title,
                                       EnhanceOutcome* outcome, const CancelToken& cancel,
                                       const BookLanguage& language) {
    try {
        // The title comes first here but second in this method's own parameters; both are QString,
        // so a swap would compile unnoticed.
        const AIEngine::Completion reply =
            engine_.complete(improve_prompt(chapter_title, content, language), kImproveMaxTokens,
                             kImproveTemperature, cancel);
        judge(reply, outcome);
        return reply.text && !reply.text->isEmpty() ? *reply.text : content;
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        logging::error(QStringLiteral("Error improving content: %1").arg(error));
        fail(outcome, error);
        return content;
    }
}
