/*
 * Two jobs share the small character helpers at the top. FoldKeywords rewrites its input in one
 * pass, character by character, and the same rules serve index text and typed queries, so a
 * changed rule makes rows folded earlier disagree with new queries. parseSong takes a path apart
 * in a fixed order: tidy it and drop the extension, split the name at its dashes, remove track
 * numbers, then read the title from the last part and the disc id and artist from those before it.
 * Nothing here keeps state between calls.
 */
#include "engine/index/songnames.h"

#include <algorithm>

namespace zel {

namespace {

bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; }

// Characters the folding treats as a blank. '{' and '}' are among them because the full-text
// query syntax reads them as column filters: left in, a typed brace would break the query.
bool foldsToBlank(char16_t c) {
  // Control characters count as blanks too, so a tab or line break separates words.
  if (c < 0x20) return true;
  switch (c) {
    case u'-': case u'_': case u'.': case u'(': case u')': case u'[': case u']': case u'*':
    case u'=': case u'|': case u'#': case u'@': case u'!': case u'?': case u'<': case u'>':
    case u':': case u';': case u',': case u'%': case u'^': case u'\u2026': case u'~':
    case u'{': case u'}':
      return true;
    default:
      return false;
  }
}

bool foldsToAnd(char16_t c) {
  return c == u'&' || c == u'+' || c == u'\u214B' || c == u'\uFF06' || c == u'\u204A' ||
         c == u'\u2E53';
}

// Latin letters with diacritics that fold to a plain vowel; 0 for any other character.
char16_t plainVowel(char16_t c) {
  // The ranges cover precomposed letters only. Others, such as Ç, Ñ or Ø, give 0, and FoldKeywords
  // then writes them unchanged, capitals included.
  if ((c >= 0xC0 && c <= 0xC5) || (c >= 0xE0 && c <= 0xE5)) return u'a';
  if ((c >= 0xC8 && c <= 0xCB) || (c >= 0xE8 && c <= 0xEB)) return u'e';
  if ((c >= 0xCC && c <= 0xCF) || (c >= 0xEC && c <= 0xEF)) return u'i';
  if ((c >= 0xD2 && c <= 0xD6) || (c >= 0xF2 && c <= 0xF6)) return u'o';
  if ((c >= 0xD9 && c <= 0xDC) || (c >= 0xF9 && c <= 0xFC)) return u'u';
  if (c == 0xDD || c == 0xFD || c == 0xFF) return u'y';
  return 0;
}

bool isBlankOrApostrophe(char16_t c) { return c == u' ' || c == u'\''; }

bool containsNoCase(std::u16string_view hay, std::u16string_view needle) {
  // An empty needle counts as contained, so parseSong adds nothing to the artist for an empty
  // middle part.
  if (needle.empty()) return true;
  if (needle.size() > hay.size()) return false;
  // The bound keeps hay[i + k] inside the text; the size test above has already ruled out a needle
  // longer than hay.
  for (size_t i = 0; i + needle.size() <= hay.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && lowerAscii(hay[i + k]) == lowerAscii(needle[k])) ++k;
    if (k == needle.size()) return true;
  }
  return false;
}

std::u16string cut(std::u16string_view s, size_t n) {
  return std::u16string(s.substr(0, std::min(s.size(), n)));
}

}  // namespace

size_t FoldKeywords(std::u16string_view in, std::u16string& out, FoldMode mode) {
  // The output is emptied before the input is read, so `in` must not be a view into `out`.
  out.clear();
  const bool query = mode == FoldMode::Query;
  bool related = false;
  size_t start = 0;
  if (query && in.substr(0, 8) == u"related:") {
    // Songs related to a file: only the file's name counts, taken after the last separator of
    // the whole path, so that a path longer than the cut still gives its name.
    related = true;
    out.push_back(u':');
    size_t sep = in.find_last_of(u"/\\");
    start = sep != std::u16string_view::npos && sep >= 8 ? sep + 1 : 9;
    // A bare "related:" has 8 characters while start is 9, and substr throws when its position
    // lies past the end.
    if (start > in.size()) start = in.size();
    in = in.substr(start, kFoldMaxInput);
    start = 0;
  } else if (in.size() > kFoldMaxInput) {
    in = in.substr(0, kFoldMaxInput);
  }
  auto endsInBlank = [&] { return !out.empty() && out.back() == u' '; };
  auto blank = [&] {
    // Runs of blanks shrink to one. At the very start the index drops the blank, while a query
    // keeps one; after that `out` is no longer empty, so a following quote or slash is not taken
    // as leading.
    if (out.empty() ? query : !endsInBlank()) out.push_back(u' ');
  };
  auto andWord = [&] {
    // The word brings its own blanks: "A&B" and "A & B" both give "a and b", because blank() adds
    // nothing after the one written here.
    if (!out.empty() && !endsInBlank()) out.push_back(u' ');
    out += u"and ";
  };

  for (size_t i = start; i < in.size(); ++i) {
    char16_t c = in[i];
    if (foldsToBlank(c)) {
      blank();
    } else if (c == u'"') {
      // In a query a leading quote marks a phrase; the index keeps quotes as text.
      if (!query) out.push_back(c);
      else if (out.empty()) out.push_back(c);
    } else if (c == 0xDF) {
      out += u"ss";
    } else if (c == 0xC6 || c == 0xE6 || c == 0x1E2 || c == 0x1E3 || c == 0x1FC || c == 0x1FD ||
               c == 0x1D01) {
      out += u"ae";
    } else if (c == 0x152 || c == 0x153 || c == 0x276 || c == 0x1D14) {
      out += u"oe";
    } else if (foldsToAnd(c)) {
      andWord();
    } else if (c == u'n' || c == u'N') {
      // The word 'n' of "Rock 'n' Roll".
      bool word = !out.empty() && i != start && i + 1 < in.size() &&
                  isBlankOrApostrophe(in[i - 1]) && isBlankOrApostrophe(in[i + 1]);
      // In "Rock 'n' Roll" both neighbours are apostrophes, which are dropped themselves, so the
      // result is "rock and roll". An n inside a word, or as the first or last character, stays a
      // letter.
      if (word) andWord();
      else out.push_back(u'n');
    } else if (isAsciiDigit(c) || (c >= u'a' && c <= u'z')) {
      out.push_back(c);
    } else if (c >= u'A' && c <= u'Z') {
      out.push_back(c + 32);
    } else if (char16_t v = plainVowel(c)) {
      out.push_back(v);
    } else if (c == u'`' || c == 0x2019) {
      // dropped
    } else if (c == u'$') {
      out.push_back(u's');
    } else if (c == u' ') {
      blank();
    } else if (c == u'\'') {
      // 'em reads them; any other apostrophe is dropped.
      bool em = i + 2 < in.size() && (in[i + 1] == u'e' || in[i + 1] == u'E') &&
                (in[i + 2] == u'm' || in[i + 2] == u'M') &&
                (i + 3 == in.size() || in[i + 3] == u' ');
      if (em) {
        // Only "th" is written here; the loop then copies the e and m that follow, so "Get 'em"
        // becomes "get them".
        if (!out.empty() && !endsInBlank()) out.push_back(u' ');
        out += u"th";
      }
    } else if (c == u'/' || c == u'\\') {
      if (!query) {
        // Every file and folder name begins with the token "/".
        if (out.empty()) out += u"/ ";
        else if (out.size() >= 2 && out.compare(out.size() - 2, 2, u"/ ") == 0) {
        } else out += u" / ";
      } else {
        // A slash inside a query only separates words, so "abba/gold" gives "abba gold"; in the
        // index the same text gives "abba / gold".
        if (out.empty()) out += u"/ ";
        else if (!endsInBlank()) out.push_back(u' ');
      }
    } else {
      out.push_back(c);
    }
  }
  if (!query || related) {
    while (!out.empty() && out.back() == u' ') out.pop_back();
  }
  return out.size();
}

// Walks over leading digits and punctuation until a blank or the first other character ends the
// prefix. The result is a view into the argument, so it must be copied or used before that text
// goes away.
std::u16string_view StripTrackPrefix(std::u16string_view t) {
  static constexpr std::u16string_view kSet = u"0123456789-._()[]";
  auto inSet = [](char16_t c) { return kSet.find(c) != std::u16string_view::npos; };
  const size_t n = t.size();
  int digits = 0;
  // The bound makes both look-ahead reads valid; a text of fewer than three characters comes back
  // unchanged.
  for (size_t i = 0; i + 2 < n; ++i) {
    char16_t c = t[i];
    if (!inSet(c)) return t;
    if (isAsciiDigit(c)) ++digits;
    if (t[i + 1] == u' ') {
      if (t.substr(0, 3) == u"50 " && n >= 5) return t;  // the artist 50 Cent
      if (digits > 2 && n < 5) return t;
      size_t j = i + 1;
      while (j < n && (t[j] == u' ' || t[j] == u'-' || t[j] == u'.')) ++j;
      return t.substr(j);
    }
    // Without a blank, the prefix must end in punctuation. In "01.Song" the walk reaches the dot,
    // sees that 'o' two places on is outside the set, and returns "Song"; "7Song" stays whole
    // because '7' is no such ending.
    if (!inSet(t[i + 2]) && (c == u'.' || c == u'-' || c == u')' || c == u']'))
      return t.substr(i + 1);
  }
  return t;
}

std::u16string TrimNamePart(std::u16string_view t) {
  auto junk = [](char16_t c) { return c == u' ' || c == u'-' || c == u'"'; };
  while (!t.empty() && junk(t.back())) t.remove_suffix(1);
  while (!t.empty() && junk(t.front())) t.remove_prefix(1);
  // At least one character must stand between the pair, so "[]" is left as it is.
  auto enclosed = [&](char16_t open, char16_t close) {
    return t.size() > 2 && t.front() == open && t.back() == close;
  };
  // Each pair is tested once, square brackets first: "[(Live)]" becomes "Live", but "([Live])"
  // keeps its inner pair as "[Live]".
  if (enclosed(u'[', u']')) t = t.substr(1, t.size() - 2);
  if (enclosed(u'(', u')')) t = t.substr(1, t.size() - 2);
  for (int k = 0; k < 2 && enclosed(u'\'', u'\''); ++k) t = t.substr(1, t.size() - 2);
  if (t.size() == 1) return {};
  return std::u16string(t);
}

bool IsTrackNumberPart(std::u16string_view t) {
  if (t.size() <= 1) return true;
  if (t.size() > 4) return false;
  int digits = 0;
  for (char16_t c : t) {
    if (isAsciiDigit(c)) ++digits;
    else if (c != u'.' && c != u'-') return false;
  }
  // The limit of two digits keeps a year: "1999" is a name part, while "07", "7." and "1-2" are
  // track numbers.
  return digits <= 2;
}

size_t RemoveTrackNumberParts(std::vector<std::u16string>& parts, std::u16string* track) {
  for (size_t i = 0; i < parts.size();) {
    parts[i] = TrimNamePart(parts[i]);
    if (!IsTrackNumberPart(parts[i])) {
      ++i;
      continue;
    }
    // This reference is into the vector, so the track has to be copied before the erase. The index
    // stays put afterwards because the next part moves into its place.
    const std::u16string& p = parts[i];
    if (track && p.size() == 2 && isAsciiDigit(p[0]) && isAsciiDigit(p[1])) *track = p;
    parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return parts.size();
}

bool IsDiscId(std::u16string_view t) {
  if (t.size() < 5 || t.size() > 18) return false;
  int letters = 0, digits = 0, trailing = 0, others = 0;
  for (char16_t c : t) {
    if (isAsciiLetter(c)) {
      // One letter may follow the digits, as in "SC8125A"; the second one ends the test, so
      // "SC81AB" is refused.
      if (digits > 0 && ++trailing >= 2) return false;
      if (++letters >= 8) return false;
    } else if (isAsciiDigit(c)) {
      ++digits;
    } else if (c == u'-' || c == u'_' || c == u'~') {
      ++others;
    } else {
      return false;
    }
  }
  // Digits alone need five or more and at most one separator. A dash in the fifth place refuses
  // the text: "1984-85" is no disc id, "1234567" is.
  if (letters == 0 && digits >= 5 && others <= 1 && t.size() <= 8) return t[4] != u'-';
  char16_t first = t[0];
  if (isAsciiDigit(first) || first == u'-' || first == u'_' || first == u'~') return false;
  return letters >= 2 && letters <= 7 && digits > 1;
}

std::u16string ReorderArtistName(std::u16string_view t) {
  std::u16string out(t);
  // The swap needs exactly one comma, followed by a blank and some text. For "Sinatra, Frank" p is
  // 7, so the text from 9 comes first; a list with two commas keeps its order.
  if (t.size() <= 512 && std::count(t.begin(), t.end(), u',') == 1) {
    size_t p = t.find(u", ");
    if (p != std::u16string_view::npos && p + 2 < t.size()) {
      out = std::u16string(t.substr(p + 2));
      out.push_back(u' ');
      out.append(t.substr(0, p));
    }
  }
  size_t lead = out.find_first_not_of(u' ');
  return lead == std::u16string::npos ? std::u16string() : out.substr(lead);
}

ParsedSong parseSong(std::u16string_view path) {
  ParsedSong r;
  if (path.size() < 4) return r;
  // The path without its root: on this system the leading slash (two when doubled).
  size_t skip = path.size() > 1 && path[0] == u'/' && path[1] == u'/' ? 2 : 1;
  // Underscores become blanks before the split, so "Abba_-_Waterloo" divides like "Abba -
  // Waterloo". Repeated slashes shrink to one.
  std::u16string s;
  s.reserve(path.size());
  for (size_t i = skip; i < path.size(); ++i) {
    char16_t c = path[i];
    if (c == u'/' && !s.empty() && s.back() == u'/') continue;
    s.push_back(c == u'_' ? u' ' : c);
  }
  // Drop the extension.
  while (s.size() > 2 && s.back() != u'.') s.pop_back();
  if (!s.empty() && s.back() == u'.') s.pop_back();
  size_t slash = s.rfind(u'/');
  if (slash == std::u16string::npos) return r;
  std::u16string_view name = std::u16string_view(s).substr(slash + 1);

  // Parts at " - " and " -- ", at most eight; separators in the last three characters do not
  // count.
  std::vector<std::u16string> parts;
  const size_t n = name.size();
  size_t segStart = 0;
  // Seven splits at most: whatever follows the seventh separator stays together as the eighth
  // part, dashes included.
  for (size_t i = 0; i + 3 < n && parts.size() < 7;) {
    if (name[i] == u' ' && name[i + 1] == u'-' && name[i + 2] == u' ') {
      parts.emplace_back(name.substr(segStart, i - segStart));
      i += 3;
      segStart = i;
    } else if (name[i] == u' ' && name[i + 1] == u'-' && name[i + 2] == u'-' &&
               name[i + 3] == u' ') {
      parts.emplace_back(name.substr(segStart, i - segStart));
      i += 4;
      segStart = i;
    } else {
      ++i;
    }
  }
  parts.emplace_back(name.substr(std::min(segStart, n)));
  // A copy is kept because every part may read as a track number. "07 - 12" loses both parts, so
  // the title falls back to "07" and the track is 12.
  std::u16string firstPart = parts.front();

  std::u16string track;
  RemoveTrackNumberParts(parts, &track);
  std::u16string title(parts.empty() ? StripTrackPrefix(TrimNamePart(firstPart))
                                     : StripTrackPrefix(parts.back()));
  std::u16string artist, discId;
  // The title has been taken from the last part, so a name with one part has neither artist nor
  // disc id. "SC8125-05 - Sinatra, Frank - My Way" gives the disc id from the first part and
  // "Frank Sinatra" from the middle one.
  if (parts.size() >= 2) {
    const std::u16string& first = parts.front();
    if (IsDiscId(first)) {
      discId = first;
    } else {
      size_t blank = first.find(u' ');
      // The id may share its part with the artist, as in "SC8125-05 Sinatra, Frank": the blank is
      // at 9, and its allowed places 5 to 18 match the lengths IsDiscId accepts.
      if (first.size() > 10 && blank != std::u16string::npos && blank >= 5 && blank <= 18) {
        std::u16string_view before = std::u16string_view(first).substr(0, blank);
        if (IsDiscId(before)) {
          discId = std::u16string(before);
          artist = ReorderArtistName(StripTrackPrefix(std::u16string_view(first).substr(blank + 1)));
        }
      }
      if (artist.empty()) artist = ReorderArtistName(StripTrackPrefix(first));
    }
    // Parts between the first and the last join the artist unless it already contains them: "Abba
    // - Gold - Waterloo" gives the artist "Abba Gold", and "Abba - ABBA - Waterloo" gives "Abba".
    for (size_t i = 1; i + 1 < parts.size(); ++i) {
      std::u16string middle = cut(ReorderArtistName(StripTrackPrefix(parts[i])), 79);
      if (artist.empty()) artist = middle;
      else if (!containsNoCase(artist, middle)) artist += u" " + middle;
    }
  }
  if (artist.empty()) {
    // Without an artist the title ends at its first dash if at least three characters precede it:
    // "Waterloo-Live" becomes "Waterloo", while "A-ha" stays.
    size_t dash = title.find(u'-');
    if (dash != std::u16string::npos && dash >= 3) title.resize(dash);
  }
  r.parsed = true;
  r.artist = cut(artist, 79);
  r.title = cut(title, 79);
  r.discId = cut(discId, 19);
  if (track.size() == 2) {
    int v = (track[0] - u'0') * 10 + (track[1] - u'0');
    // "00" is removed from the parts like any track number but leaves the track at 0.
    if (v >= 1 && v <= 99) r.track = v;
  }
  return r;
}

bool containsWord(std::u16string_view text, std::u16string_view word) {
  if (word.empty()) return false;
  // A hit inside a longer word is not the end: in "testing sting" the one at 2 fails, and the
  // search resumes one character on and finds the word at 8.
  for (size_t at = text.find(word); at != std::u16string_view::npos; at = text.find(word, at + 1)) {
    bool starts = at == 0 || text[at - 1] == u' ';
    size_t end = at + word.size();
    if (starts && (end == text.size() || text[end] == u' ')) return true;
  }
  return false;
}

}  // namespace zel
