#pragma once

#include <QString>
#include <QStringView>

// Every colour of the window, named once: the flat palette the style sheets and rich texts use.
namespace colours {

inline constexpr const char ink[] = "#2c3e50";         // headings
inline constexpr const char green[] = "#27ae60";       // go ahead, success
inline constexpr const char green_dark[] = "#229954";  // its hover
inline constexpr const char blue[] = "#3498db";        // ordinary actions, progress, selection
inline constexpr const char blue_dark[] = "#2980b9";
inline constexpr const char orange[] = "#e67e22";  // tools
inline constexpr const char orange_dark[] = "#d35400";
inline constexpr const char purple[] = "#9b59b6";  // enrichment, the long step
inline constexpr const char purple_dark[] = "#8e44ad";
inline constexpr const char red[] = "#e74c3c";  // failure, compile
inline constexpr const char red_dark[] = "#c0392b";
inline constexpr const char amber[] = "#f39c12";   // a warning short of failure
inline constexpr const char grey[] = "#7f8c8d";    // hints and counters
inline constexpr const char silver[] = "#bdc3c7";  // borders, disabled buttons
inline constexpr const char cloud[] = "#ecf0f1";   // panels, list separators, scroll bar tracks
inline constexpr const char handle[] = "#95a5a6";  // scroll bar handles, on a cloud track
inline constexpr const char paper[] = "#f9f9f9";   // text views

// A fixed style sheet or rich text with "@name" for each palette colour (as "color: @grey;"),
// filled in: sheets read as before and name their colours. Only fixed texts: a value inserted
// later is never scanned.
QString themed(QStringView sheet);

}  // namespace colours
