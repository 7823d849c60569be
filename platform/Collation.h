#pragma once
// Text order as a Swedish reader expects it, the same on every machine whatever the
// process locale: letters compare without regard to case, A to Z followed by Å, Ä
// and Ö (Æ with Ä, Ø with Ö, Ü with Y, other accented letters with their base
// letter); digits come before letters.
#include <QString>

namespace platform {

// Case-insensitive order (primary strength). Lexicographic over the letters' weights,
// a text sorting before every longer text that it begins.
int CompareTextSv(const QString& a, const QString& b);

// Whether `s` begins with `prefix` under CompareTextSv.
bool StartsTextSv(const QString& prefix, const QString& s);

// Total order: CompareTextSv, then lower case before upper case, then code points.
int CompareStrSv(const QString& a, const QString& b);

} // namespace platform
