/*
 * Turns chat requests and their replies into token counts and files them in the project's JSON.
 * record() and record_broken_off() build a count and add it to every Scope open on the calling
 * thread, found through a thread-local chain. A scope's collected Usage goes to add(), which
 * merges it into the project's step, chapter and model maps, and the of_ functions read those maps
 * back. Reading takes a value of the wrong type as zero, while writing replaces a member that is
 * not a map.
 */
#include "modules/generation/book_usage.h"

#include <limits>

#include "modules/generation/ebook_project.h"
#include "platform/logging.h"
#include "platform/text_utils.h"

namespace book_usage {

namespace {

// About four characters a token for the languages books are written in here; a rough figure,
// shown as an estimate.
constexpr qint64 kCharactersPerToken = 4;
// What each message adds to the prompt beyond its text (its role and framing).
constexpr qint64 kTokensPerMessage = 4;

// Head of this thread's chain of open scopes, null when none is open. Only Scope's constructor and
// destructor move it.
thread_local Scope* innermost = nullptr;

// Integers only: a missing key, a string or a fraction such as 12.5 gives 0. A negative integer is
// passed on as it is.
qint64 whole(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return 0;
    if (it->is_number_unsigned()) {
        const auto n = it->get<quint64>();
        // A value above the signed maximum would turn negative in the cast, so it counts as 0.
        return n > quint64(std::numeric_limits<qint64>::max()) ? 0 : qint64(n);
    }
    return it->get<qint64>();
}

// A member of the project's usage that must be a map; a hand-edited value of another type is
// replaced once something has to be written there.
Json& map_member(Json& parent, const char* key) {
    // Indexing inserts null for a missing key, so a first write becomes an empty object below
    // without a warning.
    Json& member = parent[key];
    if (!member.is_object()) {
        if (!member.is_null())
            logging::warning(QStringLiteral("usage.%1 is not a JSON object; starting it empty")
                                 .arg(QString::fromLatin1(key)));
        member = Json::object();
    }
    return member;
}

// A new slot is null, which from_json reads as zeros, so first and later additions take the same
// path. The slot is rewritten whole: keys that TokenCount does not know are lost.
void add_to(Json& map, const std::string& key, const TokenCount& count) {
    Json& slot = map[key];
    TokenCount sum = TokenCount::from_json(slot);
    sum += count;
    slot = sum.to_json();
}

const Json* map_of(const EbookProject& project, const char* key) {
    if (!project.usage.is_object()) return nullptr;
    const auto it = project.usage.find(key);
    if (it == project.usage.end() || !it->is_object()) return nullptr;
    return &*it;
}

TokenCount count_in(const EbookProject& project, const char* map, const std::string& key) {
    const Json* counts = map_of(project, map);
    if (!counts) return {};
    const auto it = counts->find(key);
    return it == counts->end() ? TokenCount{} : TokenCount::from_json(*it);
}

// Each open scope gets the full count, so the usages of nested scopes overlap: adding both an
// inner and an outer one to a project would count the same reply twice.
void count_in_scopes(const QString& model, const TokenCount& count) {
    for (Scope* scope = innermost; scope; scope = scope->outer()) scope->add(model, count);
}

}  // namespace

TokenCount& TokenCount::operator+=(const TokenCount& other) {
    prompt_tokens += other.prompt_tokens;
    completion_tokens += other.completion_tokens;
    reasoning_tokens += other.reasoning_tokens;
    requests += other.requests;
    estimated_requests += other.estimated_requests;
    return *this;
}

Json TokenCount::to_json() const {
    Json j = Json::object();
    j["prompt_tokens"] = prompt_tokens;
    j["completion_tokens"] = completion_tokens;
    j["reasoning_tokens"] = reasoning_tokens;
    j["requests"] = requests;
    // Left out when zero; from_json reads the missing key back as zero.
    if (estimated_requests > 0) j["estimated_requests"] = estimated_requests;
    return j;
}

TokenCount TokenCount::from_json(const Json& value) {
    TokenCount count;
    if (!value.is_object()) return count;
    count.prompt_tokens = whole(value, "prompt_tokens");
    count.completion_tokens = whole(value, "completion_tokens");
    count.reasoning_tokens = whole(value, "reasoning_tokens");
    count.requests = whole(value, "requests");
    count.estimated_requests = whole(value, "estimated_requests");
    return count;
}

Usage& Usage::operator+=(const Usage& other) {
    for (const auto& [model, count] : other.by_model) by_model[model] += count;
    return *this;
}

TokenCount Usage::total() const {
    TokenCount sum;
    for (const auto& [model, count] : by_model) sum += count;
    return sum;
}

qint64 estimated_tokens(const QString& text) {
    const qint64 characters = text::code_point_count(text);
    // Rounds up: 5 characters give (5 + 3) / 4 = 2 tokens, and empty text gives 0.
    return (characters + kCharactersPerToken - 1) / kCharactersPerToken;
}

// Prompt and completion are judged separately, and one estimated side marks the whole reply as
// estimated. Without a reported prompt count, messages of 10 and 5 characters give (3 + 4) + (2 +
// 4) = 13. A missing reasoning count stays 0 and does not mark the reply.
TokenCount count_of(const ChatRequest& request, const ChatReply& reply) {
    TokenCount count;
    count.requests = 1;
    bool estimated = false;
    if (reply.prompt_tokens && *reply.prompt_tokens >= 0) {
        count.prompt_tokens = *reply.prompt_tokens;
    } else {
        for (const ChatMessage& message : request.messages)
            count.prompt_tokens += estimated_tokens(message.content) + kTokensPerMessage;
        estimated = true;
    }
    if (reply.completion_tokens && *reply.completion_tokens >= 0) {
        count.completion_tokens = *reply.completion_tokens;
    } else {
        count.completion_tokens = estimated_tokens(reply.content.value_or(QString()));
        estimated = true;
    }
    if (reply.reasoning_tokens && *reply.reasoning_tokens >= 0)
        count.reasoning_tokens = *reply.reasoning_tokens;
    count.estimated_requests = estimated ? 1 : 0;
    return count;
}

// Scopes must end in the reverse order of their creation, on the thread that created them;
// otherwise the chain's head would point at a destroyed scope.
Scope::Scope() : outer_(innermost) { innermost = this; }

Scope::~Scope() { innermost = outer_; }

void Scope::add(const QString& model, const TokenCount& count) { usage_.by_model[model] += count; }

void record(const ChatRequest& request, const ChatReply& reply) {
    if (!innermost) return;
    count_in_scopes(request.model, count_of(request, reply));
}

void record_broken_off(const ChatRequest& request, const QString& text_so_far) {
    if (!innermost) return;
    ChatReply reply;
    // Only the text is filled in, so count_of estimates both sides.
    reply.content = text_so_far;
    count_in_scopes(request.model, count_of(request, reply));
}

void add(EbookProject& project, const char* step, const std::optional<QString>& chapter_key,
         const Usage& usage) {
    // Returns before anything is created, so an empty usage leaves the project untouched.
    if (usage.empty()) return;
    if (!project.usage.is_object()) {
        if (!project.usage.is_null())
            logging::warning(QStringLiteral("usage is not a JSON object; starting it empty"));
        project.usage = Json::object();
    }
    // The same tokens go under the step, the chapter and the models, so totals from different maps
    // must not be added together.
    const TokenCount total = usage.total();
    add_to(map_member(project.usage, "steps"), step, total);
    if (chapter_key)
        add_to(map_member(project.usage, "chapters"), json_io::sstr(*chapter_key), total);
    Json& models = map_member(project.usage, "models");
    for (const auto& [model, count] : usage.by_model) add_to(models, json_io::sstr(model), count);
}

Usage of_book(const EbookProject& project) {
    Usage usage;
    const Json* models = map_of(project, "models");
    if (!models) return usage;
    for (auto it = models->begin(); it != models->end(); ++it) {
        const TokenCount count = TokenCount::from_json(it.value());
        // An entry with no requests is skipped even if it holds tokens, so a book without counted
        // requests gives an empty Usage.
        if (!count.empty()) usage.by_model[json_io::qstr(it.key())] += count;
    }
    return usage;
}

TokenCount of_step(const EbookProject& project, const char* step) {
    return count_in(project, "steps", step);
}

TokenCount of_chapter(const EbookProject& project, const QString& chapter_key) {
    return count_in(project, "chapters", json_io::sstr(chapter_key));
}

}  // namespace book_usage
