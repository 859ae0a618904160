/*
 * Turns the list of meetings into JSON bytes and back. Saving goes through a hand-made writer that
 * appends straight into one growing buffer; loading parses the bytes into a JSON document and
 * copies checked fields out of it. The two halves share only the key names and value types, so a
 * change to one needs the same change in the other. Reading is all or nothing: one bad value
 * anywhere makes the whole list unreadable. Speaker labels are also turned into display names
 * here.
 */
#include "meetings/Meeting.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/Iso8601.h"
#include "core/Uuid.h"

using nlohmann::json;

// Only the exact label "Them" is replaced. A `them` of nothing but white space is empty after
// oneLine, so the label is shown instead.
QString Meeting::who(const QString& speaker) const {
    if (speaker == QLatin1String("Them") && them) {
        const QString name = MeetingNames::oneLine(*them);
        if (!name.isEmpty()) return name;
    }
    return speaker;
}

namespace MeetingNames {
QString oneLine(const QString& text) { return text.simplified(); }
}  // namespace MeetingNames

namespace {

// The file is written by hand rather than through a document: every change rewrites the whole list on
// the event loop, and a year of hour-long meetings is several megabytes of transcript.
// A growing byte buffer that, unlike std::string, never fills the room it makes before writing it.
class Buffer {
public:
    // Makes room for `extra` more bytes without changing the size. Capacity at least doubles on
    // each growth, so many small appends stay cheap. Growing moves the data, so a pointer taken
    // from end() before this call must not be used after it.
    void reserveMore(size_t extra) {
        if (size_ + extra <= capacity_) return;
        const size_t capacity = std::max(capacity_ * 2, size_ + extra);
        auto grown = std::make_unique_for_overwrite<char[]>(capacity);
        // Before the first growth there is no block to copy from.
        if (size_) std::memcpy(grown.get(), data_.get(), size_);
        data_ = std::move(grown);
        capacity_ = capacity;
    }
    // For writing in place: call reserveMore for the longest possible result, take end(), write
    // through the pointer, then hand the final position to setEnd. Bytes written without setEnd
    // are not counted and get overwritten by the next append.
    char* end() { return data_.get() + size_; }
    void setEnd(char* end) { size_ = size_t(end - data_.get()); }
    Buffer& operator+=(char c) {
        reserveMore(1);
        data_[size_++] = c;
        return *this;
    }
    Buffer& operator+=(const char* text) {
        append(text, std::strlen(text));
        return *this;
    }
    void append(const char* text, size_t n) {
        reserveMore(n);
        std::memcpy(end(), text, n);
        size_ += n;
    }
    QByteArray bytes() const { return QByteArray(data_.get(), qsizetype(size_)); }

private:
    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// Appends JSON pieces to `out` without checking their structure: commas, brackets and braces
// between values are up to the callers.
class Writer {
public:
    Buffer out;

    // UTF-16 straight to escaped UTF-8, without a converted copy of each text: most of the file is
    // transcript, so this loop is most of the save.
    void text(const QString& value) {
        const char16_t* p = reinterpret_cast<const char16_t*>(value.utf16());
        const qsizetype n = value.size();
        // This one reservation covers the whole loop, which writes through a bare pointer with no
        // further checks. Unescaped units need at most three bytes, and a surrogate pair needs
        // four for its two units.
        out.reserveMore(size_t(n) * 6 + 2);  // the longest form of a unit is six bytes ("\u001f")
        char* o = out.end();
        *o++ = '"';
        for (qsizetype i = 0; i < n; ++i) {
            char32_t c = p[i];
            if (c < 0x80) {
                if (c >= 0x20 && c != '"' && c != '\\') {
                    *o++ = char(c);
                    continue;
                }
                *o++ = '\\';
                switch (c) {
                    case '"':
                        *o++ = '"';
                        break;
                    case '\\':
                        *o++ = '\\';
                        break;
                    case '\n':
                        *o++ = 'n';
                        break;
                    case '\r':
                        *o++ = 'r';
                        break;
                    case '\t':
                        *o++ = 't';
                        break;
                    default: {
                        static const char hex[] = "0123456789abcdef";
                        *o++ = 'u';
                        *o++ = '0';
                        *o++ = '0';
                        *o++ = hex[c >> 4];
                        *o++ = hex[c & 15];
                    }
                }
                continue;
            }
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
                // Joins the two halves into one code point: D83D DE00 gives 0x10000 + 0xF400 +
                // 0x200 = 0x1F600. The low half is then skipped, or it would be written again as a
                // lone one.
                c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
                ++i;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                c = 0xFFFD;  // a lone half of a pair is no character: written as the replacement mark
            }
            // The branches write the lead byte and any middle bytes; the last byte is common to
            // all three and follows them. For é (0xE9) that is 0xC3 here and 0xA9 after.
            if (c < 0x800) {
                *o++ = char(0xC0 | (c >> 6));
            } else if (c < 0x10000) {
                *o++ = char(0xE0 | (c >> 12));
                *o++ = char(0x80 | ((c >> 6) & 0x3F));
            } else {
                *o++ = char(0xF0 | (c >> 18));
                *o++ = char(0x80 | ((c >> 12) & 0x3F));
                *o++ = char(0x80 | ((c >> 6) & 0x3F));
            }
            *o++ = char(0x80 | (c & 0x3F));
        }
        *o++ = '"';
        out.setEnd(o);
    }
    void number(double value) {
        // JSON has no NaN or infinity: such a value is written as 0 rather than losing the whole file.
        if (!std::isfinite(value)) value = 0;
        char buffer[32];
        // The shortest digits that read back as the same double, whatever the locale. A whole
        // value gets no decimal point (3600.0 becomes 3600), so the reader has to accept integers
        // too. No terminating zero is written, hence the length from `end`.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        out.append(buffer, size_t(end - buffer));
    }
    // The upper-case canonical form, written from the id's bytes (a transcript has an id per line).
    void id(const QUuid& id) {
        static const char hex[] = "0123456789ABCDEF";
        const QByteArray bytes = id.toRfc4122();
        // 32 hex digits, 4 hyphens and 2 quotes.
        out.reserveMore(38);
        char* o = out.end();
        *o++ = '"';
        for (int i = 0; i < 16; ++i) {
            // Hyphens before bytes 4, 6, 8 and 10 give the groups of 8, 4, 4, 4 and 12 digits.
            if (i == 4 || i == 6 || i == 8 || i == 10) *o++ = '-';
            const auto b = static_cast<unsigned char>(bytes[i]);
            *o++ = hex[b >> 4];
            *o++ = hex[b & 15];
        }
        *o++ = '"';
        out.setEnd(o);
    }
    // The name goes out unescaped, so it must be plain text without quotes, backslashes or control
    // characters.
    void key(const char* name) {
        out += '"';
        out += name;
        out += "\":";
    }
    void texts(const QStringList& list) {
        out += '[';
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i) out += ',';
            text(list[i]);
        }
        out += ']';
    }
};

// All four keys are written even when a value is empty, since readSegment refuses a segment that
// lacks one.
void writeSegment(Writer& w, const Segment& s) {
    w.out += "{";
    w.key("id");
    w.id(s.id);
    w.out += ',';
    w.key("speaker");
    w.text(s.speaker);
    w.out += ',';
    w.key("start");
    w.number(s.start);
    w.out += ',';
    w.key("text");
    w.text(s.text);
    w.out += '}';
}

// The keys from id to actions are written for every meeting, empty or not, because readMeeting
// requires them. Only the four optional values after them may be left out.
void writeMeeting(Writer& w, const Meeting& m) {
    w.out += '{';
    w.key("id");
    w.id(m.id);
    w.out += ',';
    w.key("title");
    w.text(m.title);
    w.out += ',';
    w.key("start");
    w.text(Iso8601::format(m.start));
    w.out += ',';
    w.key("seconds");
    w.number(m.seconds);
    w.out += ',';
    w.key("app");
    w.text(m.app);
    w.out += ',';
    w.key("status");
    w.text(m.status);
    w.out += ',';
    w.key("segments");
    w.out += '[';
    for (qsizetype i = 0; i < m.segments.size(); ++i) {
        if (i) w.out += ',';
        writeSegment(w, m.segments[i]);
    }
    w.out += "],";
    w.key("summary");
    w.text(m.summary);
    w.out += ',';
    w.key("keyPoints");
    w.texts(m.keyPoints);
    w.out += ',';
    w.key("decisions");
    w.texts(m.decisions);
    w.out += ',';
    w.key("actions");
    w.texts(m.actions);
    // Holds pointers to the optionals, so no text is copied: `*value` is the optional and
    // `**value` its text.
    const std::pair<const char*, const std::optional<QString>*> optionals[] = {
        {"meFile", &m.meFile}, {"themFile", &m.themFile}, {"them", &m.them}};
    for (const auto& [name, value] : optionals) {
        if (!*value) continue;
        w.out += ',';
        w.key(name);
        w.text(**value);
    }
    // Absent and false stay different: a stored false is written out, so it comes back as false
    // and the meeting still compares equal on this field.
    if (m.imported) {
        w.out += ',';
        w.key("imported");
        w.out += *m.imported ? "true" : "false";
    }
    w.out += '}';
}

// The value must already be known to be a string; get_ref throws on any other type.
QString qstring(const json& value) {
    const auto& s = value.get_ref<const std::string&>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Finds a key only if its value has the wanted type; missing, null and mistyped all give null. The
// pointer leads into the parsed document and lasts only as long as that does. Asking for
// number_float accepts any number, because 3600 is parsed as an integer.
const json* field(const json& object, const char* name, json::value_t type) {
    const auto it = object.find(name);
    if (it == object.end()) return nullptr;
    // Numbers come back as integers or floats depending on how they were written.
    if (type == json::value_t::number_float) return it->is_number() ? &*it : nullptr;
    return it->type() == type ? &*it : nullptr;
}

std::optional<QString> requiredText(const json& object, const char* name) {
    const json* value = field(object, name, json::value_t::string);
    if (!value) return std::nullopt;
    return qstring(*value);
}

// An empty array is a valid empty list, but a single item that is not a string refuses the whole
// list.
std::optional<QStringList> requiredTexts(const json& object, const char* name) {
    const json* value = field(object, name, json::value_t::array);
    if (!value) return std::nullopt;
    QStringList list;
    list.reserve(qsizetype(value->size()));
    for (const json& item : *value) {
        if (!item.is_string()) return std::nullopt;
        list << qstring(item);
    }
    return list;
}

// Missing or null: absent. Any other type breaks the file.
bool optionalText(const json& object, const char* name, std::optional<QString>& out) {
    const auto it = object.find(name);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = qstring(*it);
    return true;
}

// Text that Uuid::parse refuses counts the same as a missing id.
std::optional<QUuid> requiredId(const json& object) {
    const auto text = requiredText(object, "id");
    return text ? Uuid::parse(*text) : std::nullopt;
}

std::optional<Segment> readSegment(const json& object) {
    if (!object.is_object()) return std::nullopt;
    Segment s;
    const auto id = requiredId(object);
    const auto speaker = requiredText(object, "speaker");
    const json* start = field(object, "start", json::value_t::number_float);
    const auto text = requiredText(object, "text");
    if (!id || !speaker || !start || !text) return std::nullopt;
    s.id = *id;
    s.speaker = *speaker;
    s.start = start->get<double>();
    s.text = *text;
    return s;
}

// Collects every required field first and tests them together, so `m` is filled only once all are
// there. Unknown keys are ignored and, since the writer knows nothing of them, are gone after the
// next save.
std::optional<Meeting> readMeeting(const json& object) {
    if (!object.is_object()) return std::nullopt;
    Meeting m;
    const auto id = requiredId(object);
    const auto title = requiredText(object, "title");
    const auto startText = requiredText(object, "start");
    const auto start = startText ? Iso8601::parse(*startText) : std::nullopt;
    const json* seconds = field(object, "seconds", json::value_t::number_float);
    const auto app = requiredText(object, "app");
    const auto status = requiredText(object, "status");
    const json* segments = field(object, "segments", json::value_t::array);
    const auto summary = requiredText(object, "summary");
    const auto keyPoints = requiredTexts(object, "keyPoints");
    const auto decisions = requiredTexts(object, "decisions");
    const auto actions = requiredTexts(object, "actions");
    if (!id || !title || !start || !seconds || !app || !status || !segments || !summary || !keyPoints || !decisions ||
        !actions)
        return std::nullopt;
    m.id = *id;
    m.title = *title;
    m.start = *start;
    m.seconds = seconds->get<double>();
    m.app = *app;
    m.status = *status;
    m.segments.reserve(qsizetype(segments->size()));
    for (const json& item : *segments) {
        auto segment = readSegment(item);
        // One bad segment refuses its meeting, and through decode the whole list.
        if (!segment) return std::nullopt;
        m.segments << std::move(*segment);
    }
    m.summary = *summary;
    m.keyPoints = *keyPoints;
    m.decisions = *decisions;
    m.actions = *actions;
    if (!optionalText(object, "meFile", m.meFile) || !optionalText(object, "themFile", m.themFile) ||
        !optionalText(object, "them", m.them))
        return std::nullopt;
    const auto imported = object.find("imported");
    if (imported != object.end() && !imported->is_null()) {
        if (!imported->is_boolean()) return std::nullopt;
        m.imported = imported->get<bool>();
    }
    return m;
}

}  // namespace

namespace MeetingFile {

// An empty list becomes "[]", which decode reads back as an empty list rather than as none.
QByteArray encode(const QList<Meeting>& meetings) {
    Writer w;
    w.out += '[';
    for (qsizetype i = 0; i < meetings.size(); ++i) {
        if (i) w.out += ',';
        writeMeeting(w, meetings[i]);
    }
    w.out += ']';
    return w.out.bytes();
}

std::optional<QList<Meeting>> decode(const QByteArray& bytes) {
    // With exceptions switched off, a syntax error gives a discarded value instead of a throw.
    // Empty input is such an error, so zero bytes decode to none, not to an empty list.
    const json document = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (document.is_discarded() || !document.is_array()) return std::nullopt;
    QList<Meeting> meetings;
    meetings.reserve(qsizetype(document.size()));
    for (const json& item : document) {
        auto meeting = readMeeting(item);
        // Returning the entries read so far would look like a complete list, and saving that would
        // drop the rest.
        if (!meeting) return std::nullopt;
        meetings << std::move(*meeting);
    }
    return meetings;
}

}  // namespace MeetingFile
