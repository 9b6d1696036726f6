// SPDX-License-Identifier: GPL-3.0-or-later
#include "response/Touchstone.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace farrowick::response {
namespace {

enum class Format { Db, Ma, Ri };

struct Options {
    long double toMHz = 1000;  // GHZ
    Format format = Format::Ma;
    long double reference = 50;  // ohm
};

// One frequency's matrix as the file orders it, S(row, column).
struct Record {
    long double frequencyMHz = 0;
    std::array<Complex, 4> s{};  // S11, S12, S21, S22
};

std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') ++at;
        if (at > start) words.push_back(line.substr(start, at - start));
    }
    return words;
}

std::string Upper(std::string_view word)
{
    std::string text(word);
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

[[noreturn]] void Refuse(std::size_t line, const std::string& why)
{
    throw TouchstoneError("Touchstone line " + std::to_string(line) + ": " + why);
}

// Appended, not concatenated: GCC 12 at -O3 warns on the temporaries.
std::string Quoted(std::string_view word, const char* after)
{
    std::string text = "\"";
    text.append(word);
    text.append("\"");
    text.append(after);
    return text;
}

long double Number(std::string_view word, std::size_t line)
{
    // From a terminated copy: libstdc++'s long double from_chars reads a
    // "nan" past the end it is given.
    const std::string copy(word);
    long double value = 0;
    const auto [end, error] = std::from_chars(copy.data(), copy.data() + copy.size(), value);
    if (error != std::errc() || end != copy.data() + copy.size())
        Refuse(line, Quoted(word, " is not a number"));
    if (!std::isfinite(value))
        Refuse(line, Quoted(word, " is not a finite number"));
    return value;
}

// A control byte other than tab, CR, LF or form feed: a binary file.
void CheckText(std::string_view text)
{
    std::size_t line = 1;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\n') ++line;
        if ((byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n' && byte != '\f') || byte == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", byte);
            Refuse(line, std::string("byte ") + hex + ": not a text file");
        }
    }
}

Options ReadOptions(const std::vector<std::string_view>& words, std::size_t line)
{
    Options o;
    for (std::size_t k = 1; k < words.size(); ++k) {
        const std::string w = Upper(words[k]);
        if (w == "HZ") o.toMHz = 1e-6L;
        else if (w == "KHZ") o.toMHz = 1e-3L;
        else if (w == "MHZ") o.toMHz = 1;
        else if (w == "GHZ") o.toMHz = 1000;
        else if (w == "DB") o.format = Format::Db;
        else if (w == "MA") o.format = Format::Ma;
        else if (w == "RI") o.format = Format::Ri;
        else if (w == "S") continue;
        else if (w == "R" && k + 1 < words.size()) {
            o.reference = Number(words[++k], line);
            if (!(o.reference > 0)) Refuse(line, "the reference resistance must be above 0 ohm");
        } else {
            Refuse(line, Quoted(words[k], " is not read (only S-parameters: a unit, S, DB|MA|RI, R and ohm)"));
        }
    }
    return o;
}

Complex Value(long double first, long double second, Format format)
{
    const long double radians = second * std::numbers::pi_v<long double> / 180;
    switch (format) {
    case Format::Db: return std::polar(std::pow(10.0L, first / 20), radians);
    case Format::Ma: return std::polar(first, radians);
    case Format::Ri: return {first, second};
    }
    return {};
}

// The reader's state through the lines.
class Reader {
public:
    Reader(std::optional<int> ports) : ports_(ports) {}

    void Line(std::string_view line, std::size_t number);
    TouchstoneData Finish(std::size_t lastLine);

private:
    void Keyword(std::string_view line, std::size_t number);
    void Data(const std::vector<std::string_view>& words, std::size_t number);
    void ReferenceValues(const std::vector<std::string_view>& words, std::size_t number);
    void Complete(std::size_t number);
    std::size_t RecordLength() const { return *ports_ == 1 ? 3 : 9; }

    std::optional<int> ports_;
    Options options_;
    bool optionSeen_ = false;
    bool version2_ = false;
    bool networkData_ = false;  // 2.0: inside [Network Data]
    bool information_ = false;  // 2.0: inside [Begin Information]
    bool done_ = false;         // past the S-parameters: noise data or [End]
    bool order21_ = true;       // 1.x: S21 before S12
    std::size_t referencesWanted_ = 0;
    std::vector<long double> references_;
    std::optional<std::size_t> frequenciesSaid_;
    std::vector<long double> pending_;
    std::size_t pendingLine_ = 0;
    std::vector<Record> records_;
};

void Reader::Line(std::string_view line, std::size_t number)
{
    line = line.substr(0, line.find('!'));
    const std::vector<std::string_view> words = Words(line);
    if (words.empty() || done_) return;
    if (words[0].starts_with('[')) return Keyword(line, number);
    if (information_) return;
    if (referencesWanted_ > 0) return ReferenceValues(words, number);
    if (words[0].starts_with('#')) {
        if (optionSeen_) Refuse(number, "a second option line");
        if (!records_.empty() || !pending_.empty()) Refuse(number, "an option line after the data");
        optionSeen_ = true;
        options_ = ReadOptions(words, number);
        return;
    }
    if (version2_ && !networkData_) Refuse(number, "data before [Network Data]");
    Data(words, number);
}

void Reader::Keyword(std::string_view line, std::size_t number)
{
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos) Refuse(number, "a keyword without its \"]\"");
    const std::string key = Upper(line.substr(line.find('[') + 1, close - line.find('[') - 1));
    const std::vector<std::string_view> rest = Words(line.substr(close + 1));
    const auto argument = [&]() -> std::string {
        if (rest.empty()) Refuse(number, "[" + key + "] needs a value");
        return Upper(rest[0]);
    };
    if (information_) {
        information_ = key != "END INFORMATION";
        return;
    }
    if (key == "VERSION") {
        if (optionSeen_ || !records_.empty()) Refuse(number, "[Version] must come first");
        const std::string v = argument();
        if (v != "2.0" && v != "2.1") Refuse(number, "Touchstone version " + v + " is not read (1.x, 2.0 and 2.1 are)");
        version2_ = true;
        order21_ = false;
        return;
    }
    if (!version2_) Refuse(number, "keyword [" + key + "] in a file without [Version] 2.0 first");
    if (key == "NUMBER OF PORTS") {
        const std::string n = argument();
        if (n != "1" && n != "2") Refuse(number, "a " + n + "-port file is not read (one or two ports)");
        const int said = n == "1" ? 1 : 2;
        if (ports_ && *ports_ != said) Refuse(number, "[Number of Ports] " + n + " against the file's name");
        ports_ = said;
    } else if (key == "TWO-PORT DATA ORDER") {
        const std::string order = argument();
        if (order != "12_21" && order != "21_12") Refuse(number, "[Two-Port Data Order] is 12_21 or 21_12, not " + order);
        order21_ = order == "21_12";
    } else if (key == "NUMBER OF FREQUENCIES") {
        const long double n = Number(rest.empty() ? std::string_view() : rest[0], number);
        if (!(n >= 1) || n != std::floor(n)) Refuse(number, "[Number of Frequencies] must be a count");
        frequenciesSaid_ = static_cast<std::size_t>(std::min(n, 1e18L));
    } else if (key == "REFERENCE") {
        referencesWanted_ = static_cast<std::size_t>(ports_.value_or(2));
        if (!rest.empty()) ReferenceValues(rest, number);
    } else if (key == "MATRIX FORMAT") {
        if (argument() != "FULL") Refuse(number, "only [Matrix Format] Full is read");
    } else if (key == "NETWORK DATA") {
        if (!ports_) Refuse(number, "[Network Data] before [Number of Ports]");
        networkData_ = true;
    } else if (key == "NOISE DATA" || key == "END") {
        done_ = true;
    } else if (key == "BEGIN INFORMATION") {
        information_ = true;
    } else if (key != "NUMBER OF NOISE FREQUENCIES") {
        Refuse(number, "keyword [" + key + "] is not read");
    }
}

void Reader::ReferenceValues(const std::vector<std::string_view>& words, std::size_t number)
{
    for (const std::string_view word : words) {
        if (referencesWanted_ == 0) Refuse(number, Quoted(word, " after the references"));
        const long double r = Number(word, number);
        if (!(r > 0)) Refuse(number, "the reference resistance must be above 0 ohm");
        if (!references_.empty() && r != references_.front())
            Refuse(number, "the ports' references differ (one reference for both is read)");
        references_.push_back(r);
        --referencesWanted_;
    }
    options_.reference = references_.front();
}

void Reader::Data(const std::vector<std::string_view>& words, std::size_t number)
{
    if (pending_.empty()) {
        if (!ports_) {
            // A one-port's record is always one line; a two-port's may wrap.
            if (words.size() < 3 || words.size() > 9)
                Refuse(number, "a first record of " + std::to_string(words.size()) +
                                   " numbers is neither a one-port's 3 nor a two-port's 9");
            ports_ = words.size() == 3 ? 1 : 2;
        }
        const long double f = Number(words[0], number) * options_.toMHz;
        // A 1.x two-port's noise parameters follow its S-parameters, five to a
        // line, starting again from a frequency not above the last.
        if (!version2_ && *ports_ == 2 && words.size() == 5 && !records_.empty() &&
            f <= records_.back().frequencyMHz) {
            done_ = true;
            return;
        }
        if (records_.size() == kTouchstoneMaxFrequencies)
            Refuse(number, "more than " + std::to_string(kTouchstoneMaxFrequencies) + " frequencies");
        pendingLine_ = number;
    }
    for (const std::string_view word : words) {
        if (pending_.size() == RecordLength())
            Refuse(number, "a " + std::to_string(*ports_) + "-port record has " + std::to_string(RecordLength()) +
                               " numbers; this line has more");
        pending_.push_back(Number(word, number));
    }
    if (pending_.size() == RecordLength()) Complete(number);
}

void Reader::Complete(std::size_t number)
{
    Record r;
    r.frequencyMHz = pending_[0] * options_.toMHz;
    if (!(r.frequencyMHz > 0)) Refuse(pendingLine_, "frequency must be above 0");
    if (!records_.empty() && !(r.frequencyMHz > records_.back().frequencyMHz))
        Refuse(pendingLine_, "the frequency does not rise above the one before");
    for (std::size_t k = 0; 2 * k + 2 < pending_.size(); ++k)
        r.s[k] = Value(pending_[2 * k + 1], pending_[2 * k + 2], options_.format);
    if (*ports_ == 2 && order21_) std::swap(r.s[1], r.s[2]);
    if (!std::isfinite(std::abs(r.s[0])) || !std::isfinite(std::abs(r.s[2])) || !std::isfinite(std::abs(r.s[1])) ||
        !std::isfinite(std::abs(r.s[3])))
        Refuse(number, "a value too large to hold");
    records_.push_back(r);
    pending_.clear();
}

// S12 and S22 all zeros: a one-path analyser's file. (Copies of S21 and S11
// are what a symmetric filter gives anyway, and read as they stand.)
bool OnePath(const std::vector<Record>& records)
{
    for (const Record& r : records)
        if (r.s[1] != Complex() || r.s[3] != Complex()) return false;
    return true;
}

// S' = (S - rho I)(I - rho S)^-1, rho = (50 - R) / (50 + R): the same ports
// seen from 50 ohm.
void Renormalise(Record& r, int ports, long double reference)
{
    const long double rho = (50 - reference) / (50 + reference);
    if (ports == 1) {
        r.s[0] = (r.s[0] - rho) / (1.0L - rho * r.s[0]);
        return;
    }
    const Complex a = r.s[0] - rho, b = r.s[1], c = r.s[2], d = r.s[3] - rho;
    const Complex p = 1.0L - rho * r.s[0], q = -rho * r.s[1], u = -rho * r.s[2], v = 1.0L - rho * r.s[3];
    const Complex det = p * v - q * u;
    // [a b; c d] [v -q; -u p] / det
    r.s = {(a * v - b * u) / det, (-a * q + b * p) / det, (c * v - d * u) / det, (-c * q + d * p) / det};
}

TouchstoneData Reader::Finish(std::size_t lastLine)
{
    if (!pending_.empty())
        Refuse(lastLine, "the file ends inside a record of " + std::to_string(RecordLength()) + " numbers (" +
                             std::to_string(pending_.size()) + " read, from line " + std::to_string(pendingLine_) +
                             ")");
    if (records_.size() < 2)
        throw TouchstoneError("Touchstone curve: fewer than two frequencies");
    if (frequenciesSaid_ && *frequenciesSaid_ != records_.size())
        throw TouchstoneError("Touchstone curve: " + std::to_string(records_.size()) +
                              " frequencies where [Number of Frequencies] says " + std::to_string(*frequenciesSaid_));
    TouchstoneData data;
    data.ports = *ports_;
    data.onePath = data.ports == 2 && OnePath(records_);
    for (Record& r : records_) {
        if (data.onePath) r.s[1] = r.s[2], r.s[3] = r.s[0];
        if (options_.reference != 50) Renormalise(r, data.ports, options_.reference);
        data.curve.push_back({r.frequencyMHz, r.s[0], data.ports == 2 ? r.s[2] : Complex()});
    }
    try {
        CheckCurve(data.curve);
    } catch (const std::invalid_argument& e) {
        throw TouchstoneError(std::string("Touchstone curve: ") + e.what());
    }
    return data;
}

}  // namespace

TouchstoneData ReadTouchstone(std::string_view text, std::optional<int> ports)
{
    CheckText(text);
    Reader reader(ports);
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        reader.Line(text.substr(0, end), number);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return reader.Finish(number);
}

std::optional<int> TouchstonePortsOfName(std::string_view fileName)
{
    if (fileName.size() < 4) return std::nullopt;
    const std::string ending = Upper(fileName.substr(fileName.size() - 4));
    if (ending == ".S1P") return 1;
    if (ending == ".S2P") return 2;
    return std::nullopt;
}

SParameterCurve ParseTouchstone(std::string_view text)
{
    TouchstoneData data = ReadTouchstone(text, 2);
    return std::move(data.curve);
}

}  // namespace farrowick::response
