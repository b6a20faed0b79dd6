#pragma once

#include <QString>

// The texts the services make and the window shows (a step's error, a check's verdict, a line of
// progress, a library's answer): the services write them in the window's own words, the same
// words their log lines use, and the window shows them in its language. A text that is none of
// the known ones (a service's own error, say) shows as it is. A text of several lines is shown line
// by line, so a step's failure and the cause of its request under it are both translated.
namespace core_texts {

QString shown(const QString& text);

}  // namespace core_texts
