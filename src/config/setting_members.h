#pragma once

#include <array>
#include <string_view>

// Every member of config/settings.json, declared once: its key, its type and its default. Readers
// go through Settings::value(member), which gives the default for a missing member or one of the
// wrong type (the file may be edited by hand).
namespace setting {

template <typename T>
struct Member {
    std::string_view key;
    T fallback;
};

using Text = Member<std::string_view>;

// The five members a new file holds, in the order it holds them.
inline constexpr Text model{"model", "gpt-4o-mini"};
inline constexpr Member<int> max_tokens_per_chapter{"max_tokens_per_chapter", 2000};
inline constexpr Member<double> temperature{"temperature", 0.7};
inline constexpr Text writing_style{"writing_style", "professional"};
inline constexpr Member<bool> auto_save{"auto_save", true};

// Members of our own, written only when they differ from the default, so that a default file
// stays the five members above.
inline constexpr Text api_base_url{"api_base_url", "https://api.openai.com/v1"};
// The address the start-up probe asks. Without it the probe asks the configured service itself
// ({api_base_url}/models, see Settings::connectivity_probe_url): reaching it is what the program
// actually needs, and any quick answer, whatever its status, means the path to it works.
inline constexpr Text connectivity_probe_url{"connectivity_probe_url", ""};
// How many chapters step 4 keeps in flight at once: 1 is one after another.
inline constexpr Member<int> parallel_chapters{"parallel_chapters", 1};
inline constexpr int max_parallel_chapters = 8;
// Model names the user typed on the Settings tab (a JSON array of texts; default: none).
inline constexpr std::string_view custom_models = "custom_models";
// Tokens added to each request's budget for a model that spends hidden reasoning tokens inside
// it, so that the budget still leaves room for visible text.
inline constexpr Member<int> reasoning_allowance{"reasoning_allowance", 4000};
inline constexpr int max_reasoning_allowance = 32000;
// The request shapes learned from the services (platform/request_shape.h), by address and
// model; written only once something was learned.
inline constexpr std::string_view request_shapes = "request_shapes";
// Prices the user entered for models without one in the fixed price table: an object of model
// name to {"input": dollars, "output": dollars} per 1,000,000 tokens (default: none).
inline constexpr std::string_view model_prices = "model_prices";
// The preview shows a chapter the way the book prints it instead of as its plain text.
inline constexpr Member<bool> preview_as_book{"preview_as_book", false};
// Chapter, enrich, polish and tool replies come as a stream, read as they arrive: the preview
// shows a chapter growing while it is written.
inline constexpr Member<bool> stream_replies{"stream_replies", false};
// The compiled PDF and DOCX open with the cover, before the title page (the EPUB always has one).
inline constexpr Member<bool> cover_in_pdf_docx{"cover_in_pdf_docx", false};
// Step 4 goes on with a chapter whose reply stopped at the token limit, up to
// max_auto_continuations more requests, before it moves on.
inline constexpr Member<bool> auto_continue_cut_chapters{"auto_continue_cut_chapters", false};
inline constexpr int max_auto_continuations = 2;
// Each chapter request also carries the book's title, its table of contents with the chapter's
// place in it, and (one chapter in flight at a time) a summary of the chapter before.
inline constexpr Member<bool> chapter_context{"chapter_context", false};
// The language a new book is written in and declares, as a BCP 47 tag; a book that names its own
// language in its metadata keeps it.
inline constexpr Text book_language{"book_language", "id"};
// The author a new book starts with (empty: none).
inline constexpr Text default_author{"default_author", ""};
// Every chapter of the PDF opens on a right-hand (odd) page.
inline constexpr Member<bool> chapters_on_right_page{"chapters_on_right_page", false};

// The book languages the Settings tab offers, in this order: the tag and the name shown.
struct Language {
    std::string_view tag;
    std::string_view name;
};
inline constexpr std::array<Language, 20> book_languages = {{
    {"id", "Bahasa Indonesia"}, {"en", "English"},         {"ms", "Bahasa Melayu"},
    {"jv", "Basa Jawa"},        {"su", "Basa Sunda"},      {"ar", "العربية (Arab)"},
    {"zh", "中文 (Mandarin)"},  {"ja", "日本語 (Jepang)"}, {"ko", "한국어 (Korea)"},
    {"th", "ไทย (Thai)"},       {"vi", "Tiếng Việt"},      {"tl", "Tagalog"},
    {"hi", "हिन्दी (Hindi)"},    {"es", "Español"},         {"pt", "Português"},
    {"fr", "Français"},         {"de", "Deutsch"},         {"nl", "Nederlands"},
    {"ru", "Русский (Rusia)"},  {"tr", "Türkçe"},
}};

// The models the Settings tab offers and the status probe reports, in this order.
inline constexpr std::array<std::string_view, 4> known_models = {"gpt-4o-mini", "gpt-4o",
                                                                 "gpt-4-turbo", "gpt-3.5-turbo"};

}  // namespace setting
