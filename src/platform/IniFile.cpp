/*
 * Reads an INI file into memory as a list of lines, each keeping the exact line break that ended
 * it, so text() can rebuild the file byte for byte. ReadString scans those lines for a key inside
 * a section. WriteString edits the lines in memory and also records the edit in writes_.
 * UpdateFile reads the file from disk again, replays every recorded write onto that fresh copy,
 * and replaces the file with the result. Edits made on disk by others to other keys therefore
 * survive.
 */
#include "platform/IniFile.h"

#include "platform/Files.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <system_error>

namespace platform {

namespace {

constexpr std::string_view Blanks = " \t";
constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";

// Strips spaces and tabs at both ends; an empty string or one of only blanks gives an empty view.
// Example: " \tKey = 1 " gives "Key = 1".
std::string_view trim(std::string_view s)
{
    const auto first = s.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(Blanks);
    return s.substr(first, last - first + 1);
}

// Ignores case for ASCII letters only; every other byte must match exactly. Names of different
// lengths never match, so "Audio" equals "AUDIO" but not "Audio ".
bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

// The line as the parser sees it: a byte-order mark on the first line is not
// part of its text.
std::string_view content(const std::string& text, bool first)
{
    std::string_view s = text;
    if (first && s.starts_with(Utf8Mark))
        s.remove_prefix(Utf8Mark.size());
    return s;
}

// The name of a "[Section]" line.
std::optional<std::string_view> sectionName(std::string_view line)
{
    // Blanks may come before "[", and anything after the first "]" is ignored: "  [ Audio ] ; x"
    // gives "Audio", and "[]" gives an empty name. A line with "[" but no "]" is not a section
    // line.
    line = trim(line);
    if (!line.starts_with('['))
        return std::nullopt;
    const auto close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return trim(line.substr(1, close - 1));
}

bool isComment(std::string_view line)
{
    // A comment marker may follow blanks, so "  ; Key=1" is a comment, not an entry.
    line = trim(line);
    return line.starts_with(';') || line.starts_with('#');
}

// The key of a "Key=Value" line.
std::optional<std::string_view> keyName(std::string_view line)
{
    // Comments and section lines are ruled out first, so "[a=b]" stays a section and "#k=v" is not
    // an entry. A line without "=" is not an entry either. The key may be empty, as in "=x".
    if (isComment(line) || sectionName(line))
        return std::nullopt;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return trim(line.substr(0, eq));
}

// Replaces each CR and LF with a space so a written value stays on one line of the file: "a\r\nb"
// becomes "a  b". Without this, a value could add lines that the parser would read as other keys
// or sections.
std::string oneLine(std::string_view value)
{
    std::string s(value);
    std::replace_if(
        s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return s;
}

} // namespace

IniFile::IniFile(std::filesystem::path path)
    : path_(std::move(path))
{
    // A missing file counts as readable and starts empty; readable_ is false only when the path
    // exists but cannot be read.
    readable_ = readLines(path_, lines_);
}

// Splits the file into lines, each paired with the break that ended it. Example: "a\r\nb\nc" gives
// ("a","\r\n"), ("b","\n"), ("c",""). A file ending in a break gets no empty last line. Returns
// false, with lines empty, for a path that is not a regular file or cannot be read.
bool IniFile::readLines(const std::filesystem::path& path, std::vector<Line>& lines)
{
    lines.clear();
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return true;
    if (error || !std::filesystem::is_regular_file(status))
        return false;
    // Binary mode keeps the "\r" bytes, so each line's own break can be kept.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return false;

    std::size_t start = 0;
    while (start < text.size()) {
        const auto brk = text.find_first_of("\r\n", start);
        if (brk == std::string::npos) {
            lines.push_back({text.substr(start), ""});
            break;
        }
        // A CR directly followed by LF is one break; a lone CR or LF counts alone. So "a\r\r\nb"
        // gives "a" ending "\r", then an empty line ending "\r\n", then "b".
        const std::size_t width =
            text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n' ? 2 : 1;
        lines.push_back({text.substr(start, brk - start), text.substr(brk, width)});
        start = brk + width;
    }
    return true;
}

// Scans from the top, and every header with the section's name opens the section again. A key is
// therefore also found in a repeated section, and the first match wins. Returns fallback when
// nothing matches.
std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const
{
    bool inSection = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::string_view line = content(lines_[i].text, i == 0);
        if (const auto name = sectionName(line)) {
            inSection = sameName(*name, section);
            continue;
        }
        if (!inSection)
            continue;
        if (const auto k = keyName(line); k && sameName(*k, key))
            return std::string(trim(line.substr(line.find('=') + 1)));
    }
    return std::string(fallback);
}

void IniFile::apply(std::vector<Line>& lines, const Write& write)
{
    // The line break this file uses, for lines we add.
    std::string newline = "\n";
    // The first non-empty ending wins; an empty file, or a single line without a break, falls back
    // to "\n".
    for (const Line& l : lines)
        if (!l.ending.empty()) {
            newline = l.ending;
            break;
        }

    // Only the first section with the written name is edited, because the scan stops at the next
    // header after it.
    std::optional<std::size_t> sectionAt;
    std::size_t lastEntry = 0; // the section line or its last non-blank line
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = content(lines[i].text, i == 0);
        if (const auto name = sectionName(line)) {
            if (sectionAt)
                break; // past our section
            if (sameName(*name, write.section)) {
                sectionAt = i;
                lastEntry = i;
            }
            continue;
        }
        if (!sectionAt)
            continue;
        if (const auto k = keyName(line); k && sameName(*k, write.key)) {
            // Keep everything up to the value: the key's spelling, the blanks
            // around "=" and a byte-order mark.
            std::string& text = lines[i].text;
            std::size_t valueAt = text.find('=') + 1;
            while (valueAt < text.size() && Blanks.find(text[valueAt]) != std::string_view::npos)
                ++valueAt;
            // Whatever followed the old value is replaced along with it: "Key = old ; note"
            // becomes "Key = new".
            text = text.substr(0, valueAt) + write.value;
            return;
        }
        // Blank lines do not move lastEntry, so a new key lands right after the section's last
        // entry or comment. Any blank lines that separate the section from the next one stay after
        // the new key.
        if (!trim(line).empty())
            lastEntry = i;
    }

    if (sectionAt) {
        Line added{write.key + "=" + write.value, newline};
        if (lines[lastEntry].ending.empty()) {
            // The section's last entry ends the file without a line break.
            lines[lastEntry].ending = newline;
            added.ending.clear();
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastEntry + 1), added);
        return;
    }
    // The section is missing. The last line gets a break if it has none, and a blank line is added
    // unless the last line is already blank. Then the header and the entry are appended, each
    // ending with the file's break.
    if (!lines.empty()) {
        if (lines.back().ending.empty())
            lines.back().ending = newline;
        if (!trim(lines.back().text).empty())
            lines.push_back({"", newline});
    }
    lines.push_back({"[" + write.section + "]", newline});
    lines.push_back({write.key + "=" + write.value, newline});
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    // The write is recorded as well as applied, so UpdateFile can replay it onto whatever the file
    // holds on disk by then.
    Write write{std::string(section), std::string(key), oneLine(value)};
    apply(lines_, write);
    writes_.push_back(std::move(write));
}

std::string IniFile::text() const
{
    // With no writes, this reproduces the bytes that were read.
    std::string out;
    for (const Line& l : lines_)
        out += l.text + l.ending;
    return out;
}

// Rereads the file rather than writing lines_ out, then replays every recorded write in order, so
// of two writes to one key the later wins. writes_ is never cleared, so each call replays every
// write made since construction. If the read fails, readable_ turns false and nothing is written.
void IniFile::UpdateFile()
{
    std::vector<Line> current;
    if (!readLines(path_, current)) {
        readable_ = false;
        return;
    }
    // Replacing the file would go past a read-only mark that the user set
    // (renaming over a file needs no write permission on it).
    std::error_code error;
    // A missing file passes this check because exists() is false, and it is created.
    const auto perms = std::filesystem::status(path_, error).permissions();
    if (!error && std::filesystem::exists(path_, error) &&
        (perms & std::filesystem::perms::owner_write) == std::filesystem::perms::none)
        throw CreateFileError(path_, "the file is read-only");
    for (const Write& w : writes_)
        apply(current, w);
    // lines_ takes the merged result, so later ReadString calls also see edits that were found on
    // disk.
    lines_ = std::move(current);
    const std::string out = text();
    replaceFile(path_, std::span<const std::uint8_t>(
                           reinterpret_cast<const std::uint8_t*>(out.data()), out.size()));
    readable_ = true;
}

} // namespace platform
