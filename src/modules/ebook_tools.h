#pragma once

class AIEngine;

// Summaries, translation, marketing copy, introduction and conclusion.
class EbookTools {
public:
    explicit EbookTools(AIEngine& engine) : engine_(engine) {}

private:
    [[maybe_unused]] AIEngine& engine_;
};
