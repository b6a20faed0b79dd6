#pragma once

#include "modules/book_output/book_renderers.h"

class EbookProject;
class Settings;

// The book a compilation writes from a project: its title (or "Untitled Ebook" without one), the
// book's own data (author, subtitle, its language or else the setting's, introduction,
// conclusion), our notes on the niche and the audience, the day, the settings' options, and every
// chapter of the table of contents with its stored text (empty when it has none).
BookContent book_content(const EbookProject& project, const Settings& settings);
