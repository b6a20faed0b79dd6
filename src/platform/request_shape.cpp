/*
 * Keeps what was learned about the request form each address and model accepts, and converts it to
 * and from JSON. Lookups, changes and loading meet in one map guarded by mutex_, under keys whose
 * address part is normalised first. Saving has a second lock, taken before mutex_, so that the
 * saver can run while lookups go on. Default shapes are not stored, since a missing entry already
 * means the default.
 */
#include "platform/request_shape.h"

namespace {

// The file's names for the fields; each is written only when it differs from the default.
constexpr const char* kTokenParameter = "token_parameter";
constexpr const char* kTemperature = "temperature";
constexpr const char* kReasoning = "reasoning_tokens";
constexpr const char* kStream = "stream";
constexpr const char* kStreamOptions = "stream_options";

Json shape_json(const RequestShape& shape) {
    Json entry = Json::object();
    // These values must stay the exact ones load() compares with; otherwise a saved field would
    // silently fall back to its default on reading.
    if (shape.max_completion_tokens) entry[kTokenParameter] = "max_completion_tokens";
    if (shape.omit_temperature) entry[kTemperature] = false;
    if (shape.reasoning) entry[kReasoning] = true;
    if (shape.refuses_stream) entry[kStream] = false;
    if (shape.omit_stream_options) entry[kStreamOptions] = false;
    return entry;
}

// A member that must hold one exact value to count; anything else leaves the default.
bool holds(const Json& entry, const char* key, const Json& value) {
    // The type counts as well as the value: "temperature": "false" as a text does not match the
    // boolean false.
    const auto it = entry.find(key);
    return it != entry.end() && *it == value;
}

}  // namespace

QString RequestShapeBook::address_key(const QString& base_url) {
    // Surrounding white space and final slashes go, so an address ending in "/v1//" shares its
    // entry with "/v1". Letter case is kept and stays significant.
    QString url = base_url.trimmed();
    while (url.endsWith(QLatin1Char('/'))) url.chop(1);
    return url;
}

RequestShape RequestShapeBook::shape(const QString& base_url, const QString& model) const {
    std::lock_guard lock(mutex_);
    const auto it = shapes_.find({address_key(base_url), model});
    return it == shapes_.end() ? RequestShape{} : it->second;
}

void RequestShapeBook::learn(const QString& base_url, const QString& model,
                             const std::function<void(RequestShape&)>& change) {
    // Held until the saver returns, so a second change cannot save its newer content first and
    // then be overwritten by this older one. The saver must therefore not call learn() or
    // set_saver(), which would wait on this same lock.
    std::lock_guard save(save_mutex_);
    Json content;
    {
        std::lock_guard lock(mutex_);
        const Key key{address_key(base_url), model};
        const auto it = shapes_.find(key);
        const RequestShape known = it == shapes_.end() ? RequestShape{} : it->second;
        RequestShape shape = known;
        // Runs with both locks held, so the callback must only edit the shape and not call back
        // into the book.
        change(shape);
        // Learning the same thing again costs no save.
        if (known == shape) return;
        if (shape.is_default())
            shapes_.erase(key);
        else
            shapes_[key] = shape;
        if (!saver_) return;
        content = content_locked();
    }
    // mutex_ is released by now, so a slow saver does not block shape(), and the saver may read
    // the book.
    saver_(content);
}

Json RequestShapeBook::to_json() const {
    std::lock_guard lock(mutex_);
    return content_locked();
}

Json RequestShapeBook::content_locked() const {
    Json content = Json::object();
    for (const auto& [key, shape] : shapes_)
        content[json_io::sstr(key.first)][json_io::sstr(key.second)] = shape_json(shape);
    return content;
}

void RequestShapeBook::load(const Json& content) {
    // Built aside and swapped in under the lock at the end, so readers see either the old book or
    // the new one. Content that is no object leaves the book empty.
    std::map<Key, RequestShape> loaded;
    if (content.is_object()) {
        for (const auto& [address, models] : content.items()) {
            if (!models.is_object()) continue;
            for (const auto& [model, entry] : models.items()) {
                if (!entry.is_object()) continue;
                RequestShape shape;
                shape.max_completion_tokens =
                    holds(entry, kTokenParameter, Json("max_completion_tokens"));
                shape.omit_temperature = holds(entry, kTemperature, Json(false));
                shape.reasoning = holds(entry, kReasoning, Json(true));
                shape.refuses_stream = holds(entry, kStream, Json(false));
                shape.omit_stream_options = holds(entry, kStreamOptions, Json(false));
                if (shape.is_default() || model.empty()) continue;
                // Addresses that differ only in final slashes meet in one key here; for the same
                // model the later entry replaces the earlier one whole.
                loaded[{address_key(json_io::qstr(address)), json_io::qstr(model)}] = shape;
            }
        }
    }
    std::lock_guard lock(mutex_);
    shapes_ = std::move(loaded);
}

void RequestShapeBook::set_saver(Saver saver) {
    std::lock_guard save(save_mutex_);
    saver_ = std::move(saver);
}
