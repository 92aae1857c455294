#pragma once
// Comma-separated records as the session recorder writes them (RFC 4180 quoting,
// "\n" line ends; "\r\n" ones too, as ponzo's resume accepts them), read strictly
// and streamed: only the record in hand and a buffer of the file are ever in memory.
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ponzo::report {

// A record that breaks the quoting rules; Line() is the 1-based line it starts on.
class CsvError : public std::runtime_error {
public:
    CsvError(long line, const std::string& problem) : std::runtime_error(problem), line_(line) {}
    long Line() const { return line_; }

private:
    long line_;
};

class CsvReader {
public:
    // Fills up to `size` bytes and returns how many; 0 at the end. May throw.
    using Source = std::function<std::size_t(char* buffer, std::size_t size)>;

    explicit CsvReader(Source source);

    // Moves to the next record; false at the end. A last record without its line
    // end (a write cut short) is not returned: CutShortLine() then names its line.
    // Raises CsvError for a stray quote, a character after a closing quote or a
    // carriage return outside quotes that is not part of a CR-LF line end.
    bool Next();

    // The fields of the current record, valid until the next call of Next().
    const std::vector<std::string_view>& Fields() const { return fields_; }
    long Line() const { return recordLine_; }
    long CutShortLine() const { return cutShortLine_; }

private:
    bool Fill();  // keeps the unread bytes and reads more; false at the end
    bool SplitRecord();

    Source source_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0, pos_ = 0, end_ = 0;
    bool atEnd_ = false;
    long nextLine_ = 1, recordLine_ = 0, cutShortLine_ = 0;
    std::vector<std::string_view> fields_;
    struct Unescaped {
        std::size_t field, offset, size;
    };
    std::string scratch_;
    std::vector<Unescaped> unescaped_;
};

// A source reading a file descriptor (not closed by it); throws std::runtime_error
// with the system's message on a read error.
CsvReader::Source FileDescriptorSource(int fd);

// One field as the recorder writes it: quoted when it holds a comma, a quote, CR or LF.
void AppendCsvField(std::string& line, std::string_view field);

}  // namespace ponzo::report
