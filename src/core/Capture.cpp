#include "core/Capture.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/Iso8601.h"
#include "core/Uuid.h"

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

std::string utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

QString qstring(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

enum class Kind { Null, Other };

// Reads captures.json straight into captures, without building a document first: the archive is read
// whole at every launch and can hold many thousands of captures. Any break of the format stops the read.
class CaptureReader final : public nlohmann::json_sax<json> {
public:
    QList<Capture> captures;

    bool null() override { return scalar(Kind::Null); }
    bool boolean(bool) override { return scalar(Kind::Other); }
    bool number_integer(number_integer_t n) override { return number(double(n)); }
    bool number_unsigned(number_unsigned_t n) override { return number(double(n)); }
    bool number_float(number_float_t n, const string_t&) override { return number(n); }
    bool binary(binary_t&) override { return false; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

    bool string(string_t& text) override {
        if (skipping_) return true;
        if (depth_ == 3) {  // an entry of "unsure" or "unsureHints"
            if (key_ == Key::Unsure)
                current_.unsure->append(qstring(text));
            else
                current_.unsureHints->insert(hintKey_, qstring(text));
            return true;
        }
        if (depth_ != 2) return false;
        const QString value = qstring(text);
        switch (key_) {
            case Key::Id: {
                const auto id = Uuid::parse(value);
                if (!id) return false;
                current_.id = *id;
                break;
            }
            case Key::At: {
                const auto at = Iso8601::parse(value);
                if (!at) return false;
                current_.at = *at;
                break;
            }
            case Key::App:
                current_.app = value;
                break;
            case Key::Raw:
                current_.raw = value;
                break;
            case Key::Text:
                current_.text = value;
                break;
            case Key::Mode:
                current_.mode = value;
                break;
            case Key::Typed:
                current_.typed = value;
                return true;
            case Key::Translation:
                current_.translation = value;
                return true;
            case Key::TranslationLang:
                current_.translationLang = value;
                return true;
            case Key::Audio:
                current_.audio = value;
                return true;
            case Key::Other:
                return true;
            default:
                return false;  // a string where a number, list or object belongs
        }
        seen_ |= 1u << unsigned(key_);
        return true;
    }

    bool start_object(std::size_t) override {
        if (skipping_) return ++skipping_, true;
        if (depth_ == 1) {
            current_ = Capture();
            seen_ = 0;
        } else if (depth_ == 2 && key_ == Key::UnsureHints) {
            current_.unsureHints.emplace();
        } else if (depth_ == 2 && key_ == Key::Other) {
            skipping_ = 1;  // a value under a key of no meaning here: passed over whole
            return true;
        } else {
            return false;
        }
        ++depth_;
        return true;
    }
    bool end_object() override {
        if (skipping_) return --skipping_, true;
        if (--depth_ != 1) return true;
        if (seen_ != allRequired) return false;
        captures << std::move(current_);
        return true;
    }
    bool start_array(std::size_t) override {
        if (skipping_) return ++skipping_, true;
        if (depth_ == 0) {
        } else if (depth_ == 2 && key_ == Key::Unsure) {
            current_.unsure.emplace();
        } else if (depth_ == 2 && key_ == Key::Other) {
            skipping_ = 1;
            return true;
        } else {
            return false;
        }
        ++depth_;
        return true;
    }
    bool end_array() override {
        if (skipping_) return --skipping_, true;
        --depth_;
        return true;
    }
    bool key(string_t& name) override {
        if (skipping_) return true;
        if (depth_ == 3)
            hintKey_ = qstring(name);
        else
            key_ = keyOf(name);
        return true;
    }

private:
    // The first six are required; their bit positions make up `seen_`.
    enum class Key : unsigned {
        Id,
        At,
        App,
        Raw,
        Text,
        Mode,
        Typed,
        Translation,
        TranslationLang,
        Audio,
        Seconds,
        Unsure,
        UnsureHints,
        Other
    };
    static constexpr unsigned allRequired = (1u << 6) - 1;

    static Key keyOf(const std::string& name) {
        static const std::pair<const char*, Key> keys[] = {{"id", Key::Id},
                                                           {"at", Key::At},
                                                           {"app", Key::App},
                                                           {"raw", Key::Raw},
                                                           {"text", Key::Text},
                                                           {"mode", Key::Mode},
                                                           {"typed", Key::Typed},
                                                           {"translation", Key::Translation},
                                                           {"translationLang", Key::TranslationLang},
                                                           {"audio", Key::Audio},
                                                           {"seconds", Key::Seconds},
                                                           {"unsure", Key::Unsure},
                                                           {"unsureHints", Key::UnsureHints}};
        for (const auto& [text, key] : keys)
            if (name == text) return key;
        return Key::Other;
    }

    bool scalar(Kind kind) {
        if (skipping_) return true;
        if (depth_ != 2) return false;  // a bare value where a list, a capture or a string belongs
        if (key_ == Key::Other) return true;
        // Null stands for an absent optional value; a required key must hold a string.
        return kind == Kind::Null && key_ >= Key::Typed;
    }
    bool number(double n) {
        if (skipping_) return true;
        if (depth_ == 2 && key_ == Key::Seconds) {
            current_.seconds = n;
            return true;
        }
        return scalar(Kind::Other);
    }

    int depth_ = 0;
    int skipping_ = 0;
    Key key_ = Key::Other;
    QString hintKey_;
    Capture current_;
    unsigned seen_ = 0;
};

}  // namespace

namespace CaptureFile {

QByteArray encode(const QList<Capture>& captures) {
    ordered_json list = ordered_json::array();
    for (const Capture& c : captures) {
        ordered_json o = ordered_json::object();
        o["id"] = utf8(Uuid::text(c.id));
        o["at"] = utf8(Iso8601::format(c.at));
        o["app"] = utf8(c.app);
        o["raw"] = utf8(c.raw);
        o["text"] = utf8(c.text);
        o["mode"] = utf8(c.mode);
        if (c.typed) o["typed"] = utf8(*c.typed);
        if (c.translation) o["translation"] = utf8(*c.translation);
        if (c.translationLang) o["translationLang"] = utf8(*c.translationLang);
        if (c.audio) o["audio"] = utf8(*c.audio);
        // JSON has no NaN or infinity; such a length is left out rather than failing the whole archive.
        if (c.seconds && std::isfinite(*c.seconds)) o["seconds"] = *c.seconds;
        if (c.unsure) {
            ordered_json words = ordered_json::array();
            for (const QString& w : *c.unsure) words.push_back(utf8(w));
            o["unsure"] = std::move(words);
        }
        if (c.unsureHints) {
            ordered_json hints = ordered_json::object();
            for (auto it = c.unsureHints->cbegin(); it != c.unsureHints->cend(); ++it)
                hints[utf8(it.key())] = utf8(it.value());
            o["unsureHints"] = std::move(hints);
        }
        list.push_back(std::move(o));
    }
    const std::string text = list.dump(-1, ' ', false, json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

std::optional<QList<Capture>> decode(const QByteArray& bytes) {
    CaptureReader reader;
    if (!json::sax_parse(bytes.constBegin(), bytes.constEnd(), &reader)) return std::nullopt;
    return std::move(reader.captures);
}

}  // namespace CaptureFile
