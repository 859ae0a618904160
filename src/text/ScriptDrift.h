#pragma once
// Whether a model's answer drifted into Chinese, Japanese or Korean script when nothing in the request
// asked for it.
#include <QString>

namespace Cleaner {
// True when `to` (the answer) holds a Han, Hiragana, Katakana or Hangul character while `from` (the
// request as sent) holds none and names none of Chinese, Japanese, Korean, Mandarin or Cantonese, in any
// letter case. Pure; callable from any thread.
bool driftsScript(const QString& from, const QString& to);
}  // namespace Cleaner
