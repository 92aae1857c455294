/*
 * Reads CSV records from a byte source through one growing buffer, and quotes fields for writing.
 * Next looks for a complete record between pos_ and end_, calls Fill while there is none, then
 * splits it with SplitPlain or SplitQuoted. A record is split only once its line end has been
 * found, and pos_ then moves past it. nextLine_ counts lines of the input, not records, so that
 * errors name the right line.
 */
#include "report/csv.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ponzo::report {
namespace {

// The buffer's first size; six doublings take it to the 16 MiB limit.
constexpr std::size_t kChunk = 256 * 1024;
// No record of a data file comes near this; a file of one endless line is refused.
constexpr std::size_t kMaxRecordBytes = 16 * 1024 * 1024;

}  // namespace

CsvReader::CsvReader(Source source) : source_(std::move(source)), buffer_(kChunk) {}

// Moves the unread bytes to the front before reading more, so pointers into the buffer from before
// the call no longer hold. Returns false once the source has ended, and does not ask it again.
bool CsvReader::Fill() {
    if (atEnd_) return false;
    if (pos_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    // Grows only when less than 128 KiB is free after the move, which takes an unfinished record
    // of more than half the first buffer.
    if (buffer_.size() - end_ < kChunk / 2) {
        if (buffer_.size() >= kMaxRecordBytes) throw CsvError(nextLine_, "a record longer than 16 MiB");
        buffer_.resize(buffer_.size() * 2);
    }
    const std::size_t n = source_(buffer_.data() + end_, buffer_.size() - end_);
    if (n == 0) {
        atEnd_ = true;
        return false;
    }
    end_ += n;
    return true;
}

// The end of the record starting at `begin`: its line end outside quotes, or null
// when the bytes up to `limit` do not finish it. Quotes open only at a field's start.
char* CsvReader::RecordEnd(char* begin, char* limit) const {
    bool fieldStart = true, inQuotes = false;
    for (char* p = begin; p < limit; ++p) {
        const char c = *p;
        if (inQuotes) {
            if (c == '"') {
                // The next byte decides whether this quote closes the field or is half of a
                // doubled one, so the answer waits for more input.
                if (p + 1 == limit) return nullptr;
                if (p[1] == '"') ++p;
                else inQuotes = false;
            }
            continue;
        }
        if (c == '\n') return p;
        if (c == '"' && !fieldStart) throw CsvError(nextLine_, "a quote inside a field that does not start with one");
        inQuotes = c == '"';
        fieldStart = c == ',';
    }
    return nullptr;
}

bool CsvReader::Next() {
    fields_.clear();
    for (;;) {
        // Worked out afresh on each pass, since Fill may have moved or reallocated the bytes. The
        // search then starts again from the record's beginning.
        char* const begin = buffer_.data() + pos_;
        char* const limit = buffer_.data() + end_;
        // Most records hold no quote: their end is the next line end.
        char* recordEnd = static_cast<char*>(std::memchr(begin, '\n', static_cast<std::size_t>(limit - begin)));
        // Without a quote before the first line end, that line end must finish the record. With
        // one, it may lie inside quotes, and RecordEnd has to decide.
        const bool quoted =
            std::memchr(begin, '"', static_cast<std::size_t>((recordEnd ? recordEnd : limit) - begin)) != nullptr;
        if (quoted) recordEnd = RecordEnd(begin, limit);
        if (recordEnd) {
            recordLine_ = nextLine_;
            if (quoted) {
                for (char* c = begin; c < recordEnd; ++c) nextLine_ += *c == '\n';
                SplitQuoted(begin, recordEnd);
            } else {
                SplitPlain(begin, recordEnd);
            }
            ++nextLine_;
            pos_ = static_cast<std::size_t>(recordEnd + 1 - buffer_.data());
            return true;
        }
        if (!Fill()) {
            // Bytes left without a final line end are not returned as a record; only the line
            // where they start is kept, in cutShortLine_.
            if (pos_ < end_) {
                cutShortLine_ = nextLine_;
                pos_ = end_;
            }
            return false;
        }
    }
}

// Yields one field more than there are commas: "a," gives "a" and an empty field, and an empty
// line gives one empty field.
void CsvReader::SplitPlain(char* begin, char* end) {
    for (char* p = begin;;) {
        char* const comma = static_cast<char*>(std::memchr(p, ',', static_cast<std::size_t>(end - p)));
        char* const fieldEnd = comma ? comma : end;
        if (std::memchr(p, '\r', static_cast<std::size_t>(fieldEnd - p)))
            throw CsvError(recordLine_, "a carriage return outside quotes (line ends must be \\n alone)");
        fields_.emplace_back(p, static_cast<std::size_t>(fieldEnd - p));
        if (!comma) return;
        p = comma + 1;
    }
}

// Quoted fields are unescaped in place: the text only ever gets shorter.
void CsvReader::SplitQuoted(char* begin, char* end) {
    char* p = begin;
    for (;;) {
        char* const start = p;
        // out trails p and drops the outer quotes and one of each doubled pair: "a""b" becomes the
        // three characters a"b, written from start on. Commas and line ends inside the quotes are
        // kept.
        char* out = p;
        if (p < end && *p == '"') {
            ++p;
            for (;;) {
                if (p == end) throw CsvError(recordLine_, "a quoted field without its closing quote");
                if (*p == '"') {
                    if (p + 1 < end && p[1] == '"') {
                        *out++ = '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                *out++ = *p++;
            }
            if (p < end && *p != ',') throw CsvError(recordLine_, "a character after a closing quote");
        } else {
            while (p < end && *p != ',') {
                if (*p == '"') throw CsvError(recordLine_, "a quote inside a field that does not start with one");
                if (*p == '\r') throw CsvError(recordLine_, "a carriage return outside quotes (line ends must be \\n alone)");
                ++p;
            }
            out = p;
        }
        fields_.emplace_back(start, static_cast<std::size_t>(out - start));
        if (p == end) return;
        ++p;  // the comma
    }
}

// Retries a read interrupted by a signal. A return of 0 is the end of the input, as Fill expects.
// The descriptor is not closed here and must stay open while the source is in use.
CsvReader::Source FileDescriptorSource(int fd) {
    return [fd](char* buffer, std::size_t size) -> std::size_t {
        for (;;) {
            const ssize_t n = read(fd, buffer, size);
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR) throw std::runtime_error(std::strerror(errno));
        }
    };
}

// Adds the field alone, without a separating comma. Quotes go around it only when it holds a
// comma, a quote or a line-end character: a,"b is written as "a,""b".
void AppendCsvField(std::string& line, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        line += field;
        return;
    }
    line += '"';
    for (const char c : field) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

}  // namespace ponzo::report
