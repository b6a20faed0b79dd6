#pragma once

#include <QStringList>

class MainWindow;

// What a person sees and what is on disk, as comparable lines: "nothing changed" is then one
// comparison of a before and an after.
namespace window_state {

// The wizard's fields, lists and buttons, the preview's chapter box and text, the progress bar and
// the status line.
QStringList screen(const MainWindow& window);

// Every file under output/ and projects/ with a hash of its bytes; folders too.
QStringList disk();

}  // namespace window_state
