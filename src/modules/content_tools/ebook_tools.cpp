/*
 * Builds prompts for ebook extras from fixed templates, sends them through the AI engine and
 * returns the reply text. Each single operation takes the same path: a static prompt builder fills
 * a template from the project or chapter, then a shared helper makes the request with that
 * operation's token limit and temperature. The helper also judges the reply into an optional
 * outcome, so a caller can tell usable text from a failure. The run over all chapters is built on
 * the single-chapter summary; it first gathers the chapters with text, then calls them one after
 * another and reports progress, early stops and cut replies through the caller's run record.
 */
#include "modules/content_tools/ebook_tools.h"

#include <QStringList>
#include <exception>
#include <set>

#include "modules/generation/ai_engine.h"
#include "modules/generation/ai_parsers.h"
#include "modules/generation/ebook_generator.h"
#include "modules/generation/prompts_en.h"
#include "platform/logging.h"

namespace {

// Sent for books in any language but English, which has its own template in prompts_en. The names
// in braces must match the keys that summary_prompt fills in.
const QString kSummary = QStringLiteral(R"(
Generate ringkasan komprehensif untuk bab berikut:

JUDUL BAB: {title}

KONTEN:
{content}

Buatkan ringkasan dalam format berikut:

**KEY TAKEAWAYS:**
(3-5 poin penting yang dipelajari)

**QUICK RECAP:**
(Ringkasan 2-3 kalimat tentang isi bab)

**ACTION POINTS:**
(2-3 action items yang bisa diterapkan pembaca)

Format output dalam plain text yang rapi.
)");

const QString kMarketing = QStringLiteral(R"(
Generate marketing materials untuk ebook berikut:

JUDUL: {title}
NICHE: {niche}
TARGET AUDIENCE: {target_audience}

DAFTAR ISI (preview):
{toc_preview}

Buatkan materials berikut:

=== PRODUCT DESCRIPTION (250 words) ===
[Deskripsi lengkap untuk landing page/Amazon]

=== TAGLINE (1 sentence) ===
[Tagline yang catchy dan memorable]

=== BULLET POINTS (5 points) ===
[5 benefit points untuk sales page]

=== EMAIL SUBJECT LINES (3 options) ===
[3 pilihan subject line untuk email marketing]

=== SOCIAL MEDIA POST ===
[Post untuk Facebook/Instagram/LinkedIn - max 150 words]

=== TWITTER/X POST ===
[Tweet-length post - max 280 characters]

Format dengan jelas setiap section.
)");

// Names the target language twice, through two separate placeholders. For the target "Spanish" the
// first line reads "Spanyol", while the closing line reads "SPANISH".
const QString kTranslation = QStringLiteral(R"(
Translate konten bab berikut ke bahasa {language_name}.

IMPORTANT INSTRUCTIONS:
1. Maintain formatting (paragraphs, line breaks)
2. Keep professional tone
3. Adapt idioms and expressions appropriately
4. Preserve technical terms where appropriate
5. Natural translation, not word-by-word

CHAPTER TITLE: {title}

CONTENT TO TRANSLATE:
{content}

TRANSLATED VERSION IN {LANGUAGE}:
)");

const QString kIntroduction = QStringLiteral(R"(
Write an engaging INTRODUCTION/FOREWORD for an ebook with the following details:

TITLE: {title}
NICHE: {niche}
TARGET AUDIENCE: {target_audience}

CHAPTER PREVIEW:
{toc_preview}

Write a compelling introduction (400-600 words) that:
1. Hooks the reader with a relatable opening
2. Explains WHO this book is for
3. Explains WHAT they will learn
4. Explains WHY this matters
5. Sets expectations for the journey ahead
6. Ends with encouragement to start reading

Tone: Warm, engaging, and motivational.
)");

const QString kConclusion = QStringLiteral(R"(
Write a powerful CONCLUSION for the ebook titled: "{title}"

Write a compelling conclusion (300-500 words) that:
1. Recaps the journey (without listing every chapter)
2. Reinforces key transformations/learnings
3. Celebrates reader's commitment to learning
4. Provides next steps or call-to-action
5. Ends with inspiring final thought

Tone: Motivational, conclusive, and forward-looking.
)");

// Budget and temperature of one kind of request. The engine may allow more tokens than max_tokens,
// because it passes its reasoning allowance along as a separate value.
struct Limits {
    int max_tokens;
    double temperature;
};
constexpr Limits kSummaryLimits{800, 0.5};
constexpr Limits kMarketingLimits{2000, 0.7};
// A translation is about as long as its source, so a long chapter can run into this limit. The
// text then ends early and finish_reason is "length".
constexpr Limits kTranslationLimits{3500, 0.3};
constexpr Limits kIntroductionLimits{1500, 0.7};
constexpr Limits kConclusionLimits{1200, 0.7};

constexpr int kPreviewEntries = 5;

// The English name is the key and the Indonesian one the value. Both are read as Latin-1, so a new
// entry must stay within that character set.
const std::pair<const char*, const char*> kLanguages[] = {
    {"English", "Inggris"}, {"Spanish", "Spanyol"},  {"French", "Perancis"}, {"German", "Jerman"},
    {"Japanese", "Jepang"}, {"Chinese", "Mandarin"}, {"Arabic", "Arab"},
};

// Text of a metadata member; absent, or not text in a hand-edited file, gives the fallback.
QString meta(const EbookProject& project, const char* key, const QString& fallback = QString()) {
    return json_io::string_or(project.metadata, key, fallback);
}

// An entry without a title gives an empty string, which still takes up a line in the preview.
QString title_of(const Json& entry) {
    return json_io::string_or(entry, "chapter_title", QString());
}

// Text worth showing: not missing, not empty, not white space alone.
void judge(const AIEngine::Completion& reply, ToolOutcome* outcome) {
    if (!outcome) return;
    outcome->finish_reason = reply.finish_reason;
    // This is stricter than the returned value: a reply of three spaces is handed back as text but
    // marked unusable here.
    outcome->usable = reply.text && !reply.text->trimmed().isEmpty();
    outcome->notice = reply.notice;
    // Every field is written on each call, so an outcome object used before keeps nothing from its
    // earlier call.
    outcome->cause = outcome->usable ? QString() : reply.cause;
    if (outcome->usable) {
        outcome->error.clear();
    } else if (!reply.error.isEmpty()) {
        // The engine's own error comes first. The two notes below serve only requests that went
        // through without an error but brought no text worth showing.
        outcome->error = reply.error;
    } else if (!reply.text || reply.text->isEmpty()) {
        outcome->error = QStringLiteral("model tidak mengembalikan teks");
    } else {
        outcome->error = QStringLiteral("model hanya mengembalikan spasi kosong");
    }
}

// One completion, by the tools' result rule: the reply as it came, or null; an error thrown on
// the way is logged with the operation's own line and becomes null.
std::optional<QString> run(AIEngine& engine, const QString& prompt, Limits limits,
                           const char* error_line, ToolOutcome* outcome,
                           const CancelToken& cancel) {
    // The engine turns request failures into an error in its reply, so those arrive through judge.
    // The handler below is for exceptions that still escape on the way.
    try {
        const AIEngine::Completion reply =
            engine.complete(prompt, limits.max_tokens, limits.temperature, cancel);
        judge(reply, outcome);
        return reply.text;
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        // error_line must contain %1; without it the exception's text would be missing from the
        // log.
        logging::error(QString::fromLatin1(error_line).arg(error));
        // The outcome is replaced as a whole, so no finish_reason or notice from before the
        // exception survives next to the new error.
        if (outcome) {
            *outcome = ToolOutcome{};
            outcome->error = error;
        }
        return std::nullopt;
    }
}

// An empty token counts as not set, so callers without a way to stop can leave it out.
bool is_set(const CancelToken& token) { return token && token->load(); }

}  // namespace

void SummaryMap::put(qint64 number, const QString& summary) {
    // A linear search keeps the entries in insertion order without a second index. Putting 1, 2
    // and then 1 again leaves the order 1, 2, with the newest text under 1.
    for (Entry& entry : entries_) {
        if (entry.first == number) {
            entry.second = summary;
            return;
        }
    }
    entries_.emplace_back(number, summary);
}

// Anything but an array gives an empty string. A table of seven entries gives five lines, taken in
// table order whatever their chapter numbers are.
QString EbookTools::toc_preview(const Json& table_of_contents) {
    QStringList lines;
    if (table_of_contents.is_array()) {
        for (const Json& entry : table_of_contents) {
            if (lines.size() == kPreviewEntries) break;
            lines << QStringLiteral("- ") + title_of(entry);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// The match is case-sensitive: "German" becomes "Jerman", but "german" and "Italian" come back
// unchanged.
QString EbookTools::language_name(const QString& target_language) {
    for (const auto& [english, indonesian] : kLanguages) {
        if (target_language == QLatin1String(english)) return QString::fromLatin1(indonesian);
    }
    return target_language;
}

QString EbookTools::summary_prompt(const QString& title, const QString& content,
                                   const BookLanguage& language) {
    // The language instruction is added to the template before the placeholders are filled, so the
    // chapter's text never passes through with_instruction.
    const QString tmpl =
        language.is_english() ? prompts_en::summary() : language.with_instruction(kSummary);
    return ai_parsers::fill_placeholders(
        tmpl, {{QStringLiteral("title"), title}, {QStringLiteral("content"), content}});
}

QString EbookTools::marketing_prompt(const EbookProject& project, const BookLanguage& language) {
    const QString tmpl =
        language.is_english() ? prompts_en::marketing() : language.with_instruction(kMarketing);
    // A project without a title is presented as "Untitled" here, while the introduction and
    // conclusion prompts leave the title empty.
    return ai_parsers::fill_placeholders(
        tmpl, {{QStringLiteral("title"), meta(project, "title", QStringLiteral("Untitled"))},
               {QStringLiteral("niche"), meta(project, "niche")},
               {QStringLiteral("target_audience"), meta(project, "target_audience")},
               {QStringLiteral("toc_preview"), toc_preview(project.table_of_contents)}});
}

QString EbookTools::translation_prompt(const QString& title, const QString& content,
                                       const QString& target_language,
                                       const BookLanguage& language) {
    // The answer's language is the target's, whatever the book's: a third language's book gets
    // the Indonesian prompt as it is, and the English prompt names the target in English.
    const bool english = language.is_english();
    return ai_parsers::fill_placeholders(
        english ? prompts_en::translation() : kTranslation,
        {{QStringLiteral("language_name"),
          english ? target_language : language_name(target_language)},
         {QStringLiteral("title"), title},
         {QStringLiteral("content"), content},
         {QStringLiteral("LANGUAGE"), target_language.toUpper()}});
}

// The introduction and conclusion prompts are English already; a third language gets its line.
QString EbookTools::introduction_prompt(const EbookProject& project, const BookLanguage& language) {
    return ai_parsers::fill_placeholders(
        language.with_instruction(kIntroduction),
        {{QStringLiteral("title"), meta(project, "title")},
         {QStringLiteral("niche"), meta(project, "niche")},
         {QStringLiteral("target_audience"), meta(project, "target_audience")},
         {QStringLiteral("toc_preview"), toc_preview(project.table_of_contents)}});
}

QString EbookTools::conclusion_prompt(const EbookProject& project, const BookLanguage& language) {
    return ai_parsers::fill_placeholders(language.with_instruction(kConclusion),
                                         {{QStringLiteral("title"), meta(project, "title")}});
}

std::optional<QString> EbookTools::generate_chapter_summary(const QString& chapter_content,
                                                            const QString& chapter_title,
                                                            ToolOutcome* outcome,
                                                            const CancelToken& cancel,
                                                            const BookLanguage& language) {
    // The content comes first in this method but second in summary_prompt. Both are QString, so a
    // swap would compile without a warning.
    return run(engine_, summary_prompt(chapter_title, chapter_content, language), kSummaryLimits,
               "Error generating summary: %1", outcome, cancel);
}

// Works in two passes, because the total must be known before the first progress report. The
// parameter run hides the helper of the same name, so requests go through
// generate_chapter_summary.
SummaryMap EbookTools::generate_all_summaries(const EbookProject& project, SummariesRun* run,
                                              const BookLanguage& language) {
    // Stands in when the caller passes no run record, so the code below needs no null checks. Its
    // tokens and callback are empty and its results are dropped.
    SummariesRun unused;
    SummariesRun& r = run ? *run : unused;

    // The chapters with text, in table order; entries without a usable number cannot be looked
    // up and are left out.
    struct Chapter {
        qint64 number;
        QString title;
        QString text;
    };
    std::vector<Chapter> chapters;
    if (project.table_of_contents.is_array()) {
        for (const Json& entry : project.table_of_contents) {
            const auto number = chapter_number_of(entry);
            if (!number) continue;
            // Chapter texts are stored under the number written as decimal text, so chapter 3 is
            // looked up as "3".
            const QString text = json_io::string_or(project.chapters_content,
                                                    std::to_string(*number).c_str(), QString());
            if (text.isEmpty()) continue;  // white space alone counts as text
            chapters.push_back({*number, title_of(entry), text});
        }
    }

    // Only the results are reset; the callback and tokens belong to the caller. A chapter listed
    // twice in the table counts twice here and is requested twice, though the map ends with one
    // entry for it.
    r.total = int(chapters.size());
    r.done = 0;
    r.cut_off = 0;
    r.stopped = false;
    r.notice.clear();
    r.cause.clear();
    // Also called when no chapter has text, as progress(0, 0), so a callback that works out a
    // percentage must expect a total of zero.
    if (r.progress) r.progress(0, r.total);

    SummaryMap map;
    // A set of numbers instead of a counter, because a repeated chapter can replace its summary.
    // If the first was cut and the second is whole, the number is removed again and cut_off ends
    // at 0.
    std::set<qint64> cut;
    for (const Chapter& chapter : chapters) {
        // Checked only between chapters. A token set during the last chapter's call leaves stopped
        // false, since no chapter remains to be skipped.
        if (is_set(r.stop) || is_set(r.cancel)) {
            r.stopped = true;
            break;
        }
        logging::info(QStringLiteral("Generating summary for chapter %1").arg(chapter.number));
        ToolOutcome outcome;
        // Only cancel is passed to the request. The stop token is left out so that the chapter in
        // hand can finish.
        const auto summary =
            generate_chapter_summary(chapter.text, chapter.title, &outcome, r.cancel, language);
        // Failed calls count as well: five chapters with two failures end with done at 5 and three
        // summaries in the map.
        ++r.done;
        // Overwritten only by another failure, so the reason for an early one is still there after
        // later chapters succeed.
        if (!outcome.cause.isEmpty()) r.cause = outcome.cause;
        // A null or empty reply changes nothing, so a repeated chapter keeps the summary from its
        // earlier call.
        if (summary && !summary->isEmpty()) {
            map.put(chapter.number, *summary);
            if (outcome.cut_off()) {
                cut.insert(chapter.number);
            } else {
                cut.erase(chapter.number);
            }
        }
        // Reported before the notice is checked, so the chapter that ends the run is still counted
        // in the progress shown.
        if (r.progress) r.progress(r.done, r.total);
        // Ending here leaves stopped false; the caller recognises this case by the notice.
        if (!outcome.notice.isEmpty()) {
            r.notice = outcome.notice;
            break;
        }
    }
    r.cut_off = int(cut.size());
    return map;
}

std::optional<QString> EbookTools::generate_marketing_copy(const EbookProject& project,
                                                           ToolOutcome* outcome,
                                                           const CancelToken& cancel,
                                                           const BookLanguage& language) {
    return run(engine_, marketing_prompt(project, language), kMarketingLimits,
               "Error generating marketing copy: %1", outcome, cancel);
}

std::optional<QString> EbookTools::translate_chapter(
    const QString& content, const QString& chapter_title, const QString& target_language,
    ToolOutcome* outcome, const CancelToken& cancel, const BookLanguage& language) {
    // As with summaries, content and title change places between this method and its prompt
    // builder.
    return run(engine_, translation_prompt(chapter_title, content, target_language, language),
               kTranslationLimits, "Error translating: %1", outcome, cancel);
}

std::optional<QString> EbookTools::generate_introduction(const EbookProject& project,
                                                         ToolOutcome* outcome,
                                                         const CancelToken& cancel,
                                                         const BookLanguage& language) {
    return run(engine_, introduction_prompt(project, language), kIntroductionLimits,
               "Error generating introduction: %1", outcome, cancel);
}

std::optional<QString> EbookTools::generate_conclusion(const EbookProject& project,
                                                       ToolOutcome* outcome,
                                                       const CancelToken& cancel,
                                                       const BookLanguage& language) {
    return run(engine_, conclusion_prompt(project, language), kConclusionLimits,
               "Error generating conclusion: %1", outcome, cancel);
}
