#pragma once
// The data file's CSV (RFC 4180): comma separated, "\n" line ends written ("\r\n"
// read too, as from a file passed through an editor), a field quoted (its quotes
// doubled) only when it holds a comma, a double quote, CR or LF. The reader is
// strict and streamed: only the record in hand and a buffer of the file are ever in
// memory. No system calls here: the bytes come from a Source (platform::ReadingSource reads a file).
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ponzo::data {

// One field as written: quoted when it holds a comma, a quote, CR or LF.
void AppendCsvField(std::string& line, std::string_view field);
std::string CsvField(std::string_view text);
// One record with its line end.
std::string CsvLine(const std::vector<std::string>& fields);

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
    // Raises CsvError for a stray quote, a character after a closing quote, a
    // carriage return outside quotes that is not part of a CR-LF line end, or a
    // record longer than 16 MiB.
    bool Next();

    // The fields of the current record, valid until the next call of Next().
    const std::vector<std::string_view>& Fields() const { return fields_; }
    long Line() const { return recordLine_; }
    long CutShortLine() const { return cutShortLine_; }
    // The bytes of the records returned so far, line ends included: where a record
    // cut short starts.
    std::size_t CompleteBytes() const { return shifted_ + pos_ - cutShortBytes_; }

private:
    bool Fill();  // keeps the unread bytes and reads more; false at the end
    bool SplitRecord();

    Source source_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0, pos_ = 0, end_ = 0;
    std::size_t shifted_ = 0;  // bytes dropped from the buffer's front
    std::size_t cutShortBytes_ = 0;
    bool atEnd_ = false;
    long nextLine_ = 1, recordLine_ = 0, cutShortLine_ = 0;
    std::vector<std::string_view> fields_;
    struct Unescaped {
        std::size_t field, offset, size;
    };
    std::string scratch_;
    std::vector<Unescaped> unescaped_;
};

// A source handing out text held in memory (not copied: it must outlive the reader).
CsvReader::Source TextSource(std::string_view text);

}  // namespace ponzo::data
