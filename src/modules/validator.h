#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "platform/json_io.h"

class Settings;
class EbookProject;

// Key and connectivity checks, the cost estimator and the project checks. Holds no state.
class Validator {
public:
    explicit Validator(Settings& settings);

    using Check = std::pair<bool, QString>;

    Check validate_api_key(const std::optional<QString>& api_key = std::nullopt) const;
    Check check_api_balance() const;
    Check check_internet_connection() const;
    Json get_api_usage_info() const;

    static std::pair<bool, QStringList> validate_project_data(const EbookProject& project);
    static Check validate_chapter_content(const std::optional<QString>& content);

private:
    Settings& settings_;
};
