#pragma once

#include <QString>
#include <map>
#include <optional>

#include "platform/chat_client.h"
#include "platform/json_io.h"

class EbookProject;

// What the book's requests spent, as the service reported it in each reply's usage (or, where a
// service sends none, estimated from the characters and marked as such), kept with the project
// per step, per chapter and per model in the project's `usage` member.
namespace book_usage {

// The tokens of one reply or of many.
struct TokenCount {
    qint64 prompt_tokens = 0;
    qint64 completion_tokens = 0;  // the reasoning tokens included, as the service counts them
    qint64 reasoning_tokens = 0;
    qint64 requests = 0;
    // Replies whose counts (some or all) are estimated from characters.
    qint64 estimated_requests = 0;

    TokenCount& operator+=(const TokenCount& other);
    bool empty() const { return requests == 0; }
    bool estimated() const { return estimated_requests > 0; }
    Json to_json() const;
    // Counts of another type than a whole number read as zero.
    static TokenCount from_json(const Json& value);
};

// The counts by model, which the cost is computed from (each model at its own price).
struct Usage {
    std::map<QString, TokenCount> by_model;

    Usage& operator+=(const Usage& other);
    TokenCount total() const;
    bool empty() const { return by_model.empty(); }
};

// An estimate of tokens from characters (code points), for a service that sends no usage.
qint64 estimated_tokens(const QString& text);

// The counts of one reply: the service's own numbers, with an estimate for what it left out.
TokenCount count_of(const ChatRequest& request, const ChatReply& reply);

// The steps a project's usage is kept under.
namespace step {
inline constexpr const char* titles = "titles";
inline constexpr const char* niche = "niche";
inline constexpr const char* toc = "toc";
inline constexpr const char* chapters = "chapters";
inline constexpr const char* regenerate = "regenerate";
inline constexpr const char* continuation = "continue";
inline constexpr const char* enhance = "enhance";
inline constexpr const char* improve = "improve";
inline constexpr const char* tools = "tools";
}  // namespace step

// Collects the usage of every reply read on this thread while it lives (the engine reports each
// reply with record()). Scopes nest: a reply counts in every scope open on its thread. A request
// made on another thread counts there; its caller hands the usage back with the result.
class Scope {
  public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    const Usage& usage() const { return usage_; }
    // For record(): the scope open on this thread before this one, and adding a reply's counts.
    Scope* outer() const { return outer_; }
    void add(const QString& model, const TokenCount& count);

  private:
    Usage usage_;
    Scope* outer_;
};

// Called by the engine for every reply it reads (and for the text of a streamed reply that broke
// off, whose counts never came).
void record(const ChatRequest& request, const ChatReply& reply);
void record_broken_off(const ChatRequest& request, const QString& text_so_far);

// Adds `usage` to the project under `step` and, when given, the chapter key.
void add(EbookProject& project, const char* step, const std::optional<QString>& chapter_key,
         const Usage& usage);
// The whole book's usage by model; what reads badly (a hand-edited file) counts as none.
Usage of_book(const EbookProject& project);
TokenCount of_step(const EbookProject& project, const char* step);
TokenCount of_chapter(const EbookProject& project, const QString& chapter_key);

}  // namespace book_usage
