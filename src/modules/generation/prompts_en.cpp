/*
 * Supplies fixed English prompt text for each step of making a book: titles, niche, contents,
 * chapters, polishing and the tools. The functions keep no state and fill nothing in; whoever
 * builds the request replaces the markers. Whole prompts are raw strings with named markers in
 * braces, while the short pieces around a chapter request use Qt's %1, %2 and %3. Text in square
 * brackets is no marker: it stays in the prompt to show the model what to write there. A marker
 * renamed here but not where it is filled would reach the model as it stands.
 */
#include "modules/generation/prompts_en.h"

namespace prompts_en {

// Like the other raw strings here, this one ends at the first closing parenthesis followed
// directly by a double quote, so prompt text must not contain that pair.
QString titles() {
    return QStringLiteral(R"(
Generate {num_titles} engaging, SEO-friendly ebook titles based on the following idea:

IDEA: {idea}

INSTRUCTIONS:
1. Titles must be specific and grab attention
2. Use engaging power words
3. Target a clear pain point or benefit
4. Ideal length: 5-10 words
5. Avoid titles that are too generic

Output format: the list of titles only, without numbering.
)");
}

// {title} is the only marker. The capital labels, the three "- " lines and the single
// comma-separated line fix the shape of the reply, so the example layout and the rules below it
// have to change together.
QString niche() {
    return QStringLiteral(R"(
Analyze the niche and target market for an ebook titled: "{title}"

Give the analysis in the following EXACT format (IMPORTANT: follow this format exactly):

MAIN NICHE: [write the main niche in 1-2 words, for example: Digital Marketing, Health & Fitness, Personal Finance]

SUB-NICHES:
- [sub-niche 1]
- [sub-niche 2]
- [sub-niche 3]

TARGET AUDIENCE: [a detailed description in 2-3 sentences of who the ideal readers are]

SEO KEYWORDS: keyword1, keyword2, keyword3, keyword4, keyword5

INSTRUCTIONS:
- MAIN NICHE must be specific and clear
- SUB-NICHES must be 3 items with the prefix "- "
- TARGET AUDIENCE at least 2 complete sentences
- SEO KEYWORDS exactly 5 keywords separated by commas
)");
}

// The reply is asked for as "Chapter N: title" lines, unlike titles(), which wants no numbers. The
// "..." line stands for the remaining entries up to {num_chapters}.
QString table_of_contents() {
    return QStringLiteral(R"(
Generate a table of contents for the following ebook:

TITLE: {title}
NICHE: {niche}
TARGET AUDIENCE: {target_audience}

INSTRUCTIONS:
1. Create {num_chapters} chapter titles that are logical and progressive
2. Use a structure that flows from basic to advanced
3. Every chapter title must be clear and descriptive
4. Avoid titles that are too generic

Output format:
Chapter 1: [Chapter 1 Title]
Chapter 2: [Chapter 2 Title]
...
)");
}

// {extras} touches the end of rule 6 on purpose: tables_line() and quotes_line() each bring their
// own leading line feed. With both, two more bullets follow the rule; with an empty value the list
// simply ends there, without a blank bullet.
QString chapter() {
    return QStringLiteral(R"(
Write the complete content for the following chapter:

CHAPTER {chapter_number}: {chapter_title}

WRITING STYLE: {writing_style}

INSTRUCTIONS:
1. Write comprehensive and valuable content
2. Use the structure: intro, body (3-5 sub-points), conclusion
3. Give practical and actionable examples
4. Length: {max_tokens} tokens (about 1500-2000 words)
5. Use paragraphs that are not too long
6. Clean and readable formatting{extras}

Write the content now:
)");
}

// Must stay word for word the same as the last text line of chapter(), so a change to one belongs
// in both.
QString chapter_closing() { return QStringLiteral("Write the content now:"); }
QString tables_line() { return QStringLiteral("\n- Add tables or data where relevant"); }
QString quotes_line() { return QStringLiteral("\n- Add inspiring quotes where fitting"); }

// The reply overlaps the stored text by the words in %1, so adding it whole would double them. If
// the chapter stopped at "the impor", the reply should open with "the impor" and go on with
// "tant". The adjacent literals are joined as they are: pieces that run on need their trailing
// space, and only the \n marks break lines.
QString continuation() {
    return QStringLiteral(
        "The chapter above stopped before it was finished. Continue exactly from the point where "
        "the text stopped, in the same style and format, until this chapter is finished.\n"
        "- Begin your answer by repeating exactly these last words, then go on directly from "
        "there (if it stopped in the middle of a word or sentence, finish that word or "
        "sentence):\n%1\n"
        "- If the text stopped inside a table or a list, go on with the table's or the list's "
        "rows\n"
        "- Do not repeat any other text that is already there\n"
        "- Do not write the chapter title again\n"
        "- Write only the continuation, without an introduction or comments");
}

// Fill both markers in one arg(title, list) call. With chained calls, a title containing "%2"
// would itself receive the contents list in the second step. There is no closing line feed, so
// whatever follows the list has to bring one.
QString context_heading() {
    return QStringLiteral("BOOK CONTEXT:\nBook title: %1\nTable of contents:\n%2");
}
// The leading spaces and missing line feed let this go at the end of an entry's own line, whereas
// the two "…" texts below end in a line feed and fill a line each.
QString context_current() { return QStringLiteral("  ← the chapter being written"); }
QString context_earlier() { return QStringLiteral("… (%1 earlier chapters)\n"); }
QString context_later() { return QStringLiteral("… (%1 later chapters)\n"); }
QString context_place() {
    return QStringLiteral(
        "This chapter is chapter %1 of %2. Focus on this chapter's content only: do not repeat "
        "material that other chapters in the table of contents cover, just refer to that chapter "
        "where needed.\n");
}
// Starts with a line feed, so placed straight after context_place(), which ends with one, it
// leaves a blank line between them. The title and summary are free text, so the three values also
// belong in a single arg call.
QString context_previous() {
    return QStringLiteral(
        "\nSummary of the previous chapter (Chapter %1: %2):\n%3\n"
        "Connect the flow to the previous chapter without repeating its content.\n");
}

// The type is compared exactly, including case: "Data" or an empty string matches no branch and
// gets the expand prompt at the end, with no sign of an error. All five prompts take the same
// {title} and {content}, so one filling step serves them all.
QString enhancement(const QString& type) {
    if (type == QLatin1String("examples")) {
        return QStringLiteral(R"(
Add 3-5 practical, real-world examples to the following content.

CHAPTER TITLE: {title}

ORIGINAL CONTENT:
{content}

INSTRUCTIONS:
1. Identify the main concepts that need examples
2. Give concrete and practical examples
3. Use the format: "Example: [description of the example]"
4. Make the examples relatable and easy to understand
5. Integrate the examples naturally into the text
6. Maintain the flow of the original content

RESULT WITH EXAMPLES:
)");
    }
    if (type == QLatin1String("data")) {
        return QStringLiteral(R"(
Add relevant data, statistics and facts to the following content to strengthen its arguments.

CHAPTER TITLE: {title}

ORIGINAL CONTENT:
{content}

INSTRUCTIONS:
1. Identify the claims that need supporting data
2. Add plausible statistics (use "research shows", "studies indicate", etc.)
3. Format the data clearly (percentages, figures, etc.)
4. Add source hints such as "according to a study", "data shows"
5. Do not make the data too specific (to avoid false claims)
6. Maintain credibility

RESULT WITH DATA:
)");
    }
    if (type == QLatin1String("storytelling")) {
        return QStringLiteral(R"(
Add storytelling and narrative elements to the following content to make it more engaging.

CHAPTER TITLE: {title}

ORIGINAL CONTENT:
{content}

INSTRUCTIONS:
1. Start with a hook or a mini-story
2. Add analogies and metaphors
3. Use "story transitions" such as "Imagine...", "For example..."
4. Create a scenario or a mini case study
5. Add an emotional connection
6. Maintain informational value

RESULT WITH STORYTELLING:
)");
    }
    // A prompt of its own, not the other four joined together: it asks for 2-3 examples where the
    // "examples" branch asks for 3-5. Edits to those branches do not carry over to it.
    if (type == QLatin1String("all")) {
        return QStringLiteral(R"(
Enhance the following content with ALL improvements: expand, examples, data and storytelling.

CHAPTER TITLE: {title}

ORIGINAL CONTENT:
{content}

INSTRUCTIONS:
1. EXPAND: Extend it with more detail
2. EXAMPLES: Add 2-3 practical examples
3. DATA: Insert supporting statistics and facts
4. STORYTELLING: Use narrative and analogies
5. Make the content 2x more engaging and valuable
6. Maintain structure and professionalism

ENHANCED RESULT (ALL):
)");
    }
    // The length target is relative to {content}: a chapter of 1,000 words is asked to grow to
    // about 1,500.
    return QStringLiteral(R"(
Expand the following content to make it more detailed and in-depth.
Add fuller explanations, elaborate on the important points, and enrich it with relevant information.

CHAPTER TITLE: {title}

ORIGINAL CONTENT:
{content}

INSTRUCTIONS:
1. Extend every paragraph with more detail
2. Add sub-points for every main concept
3. Give deeper explanations
4. Maintain the existing structure and flow
5. Do not change the tone of voice
6. Target: 50% longer than the original

EXPANDED RESULT:
)");
}

// Takes the same markers as enhancement(), but rules 6 and 7 hold the model to the existing
// content, so this pass polishes where the others add.
QString improve() {
    return QStringLiteral(R"(
Improve the following content for better readability and grammar.

CHAPTER TITLE: {title}

CONTENT:
{content}

INSTRUCTIONS:
1. Fix typos and grammar errors
2. Improve sentence structure
3. Simplify complex sentences
4. Remove redundancy
5. Improve flow and transitions
6. DO NOT change the meaning or remove information
7. DO NOT add new content
8. Focus on clarity and readability

IMPROVED RESULT:
)");
}

QString summary() {
    return QStringLiteral(R"(
Generate a comprehensive summary of the following chapter:

CHAPTER TITLE: {title}

CONTENT:
{content}

Write the summary in the following format:

**KEY TAKEAWAYS:**
(3-5 important points learned)

**QUICK RECAP:**
(A 2-3 sentence summary of what the chapter covers)

**ACTION POINTS:**
(2-3 action items the reader can apply)

Format the output as tidy plain text.
)");
}

// Works from the book's details and {toc_preview} alone; no chapter text goes in. The "===" lines
// separate the six pieces in the reply, and the limits in them are requests to the model that
// nothing here enforces.
QString marketing() {
    return QStringLiteral(R"(
Generate marketing materials for the following ebook:

TITLE: {title}
NICHE: {niche}
TARGET AUDIENCE: {target_audience}

TABLE OF CONTENTS (preview):
{toc_preview}

Create the following materials:

=== PRODUCT DESCRIPTION (250 words) ===
[A full description for a landing page/Amazon]

=== TAGLINE (1 sentence) ===
[A catchy and memorable tagline]

=== BULLET POINTS (5 points) ===
[5 benefit points for a sales page]

=== EMAIL SUBJECT LINES (3 options) ===
[3 subject line options for email marketing]

=== SOCIAL MEDIA POST ===
[A post for Facebook/Instagram/LinkedIn - max 150 words]

=== TWITTER/X POST ===
[Tweet-length post - max 280 characters]

Format every section clearly.
)");
}

// {language_name} and {LANGUAGE} are two separate markers, and filling one leaves the other in the
// prompt. {title} stands above the part marked for translation, so only {content} is asked for in
// the new language.
QString translation() {
    return QStringLiteral(R"(
Translate the following chapter content into {language_name}.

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
}

}  // namespace prompts_en
