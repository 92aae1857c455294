/*
 * Writes and reads the CSV of the data file. Writing quotes a field only where its text would
 * otherwise be misread. Reading walks the bytes once, gathering a field, then a record, and hands
 * a record over only when its line end is seen. The reader thus separates malformed text, which
 * throws, from text that merely stops early, which is reported through cutShort.
 */
#include "session/csv.h"

namespace ponzo::session {

std::string CsvField(std::string_view text) {
    // For example, a"b becomes "a""b", while a field with only spaces in it stays unquoted.
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string CsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line += ',';
        line += CsvField(fields[i]);
    }
    return line + '\n';
}

CsvText ReadCsv(std::string_view text) {
    CsvText result;
    std::vector<std::string> record;
    std::string field;
    std::size_t i = 0;
    std::size_t recordNumber = 1;
    // Counts records, not physical lines: a line feed inside a quoted field does not raise the
    // number.
    auto fail = [&](const char* what) {
        throw CsvError("line " + std::to_string(recordNumber) + ": " + what);
    };
    while (i < text.size()) {
        // One field.
        field.clear();
        if (text[i] == '"') {
            ++i;
            for (;;) {
                if (i >= text.size()) {
                    result.cutShort = true;  // ends inside a quoted field
                    return result;
                }
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
            if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r')
                fail("text after a closing quote");
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
                if (text[i] == '"') fail("a quote inside an unquoted field");
                field += text[i++];
            }
        }
        record.push_back(field);
        if (i >= text.size()) break;
        if (text[i] == ',') {
            ++i;
            // A comma as the very last byte leaves the record unfinished, whereas a comma before a
            // line end adds an empty last field.
            if (i >= text.size()) break;
            continue;
        }
        if (text[i] == '\r') {
            // A final CR may be half of a CR-LF, so it counts as cut short and not as an error.
            if (i + 1 >= text.size()) break;
            if (text[i + 1] != '\n') fail("a CR without LF");
            ++i;
        }
        ++i;  // the LF
        result.records.push_back(std::move(record));
        record.clear();
        // For "a,b\n1,2" this stays at 4 of 7 bytes: one record is returned and cutShort is set.
        result.completeBytes = i;
        ++recordNumber;
    }
    result.cutShort = result.completeBytes < text.size();
    return result;
}

}  // namespace ponzo::session
