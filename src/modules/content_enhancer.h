#pragma once

class AIEngine;

// Enrichment and polishing of one chapter.
class ContentEnhancer {
public:
    explicit ContentEnhancer(AIEngine& engine) : engine_(engine) {}

private:
    [[maybe_unused]] AIEngine& engine_;
};
