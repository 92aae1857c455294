#include "data/csv.h"

#include <algorithm>
#include <cstring>

namespace ponzo::data {
namespace {

constexpr std::size_t kChunk = 256 * 1024;
// No record of a data file comes near this; a file of one endless line is refused.
constexpr std::size_t kMaxRecordBytes = 16 * 1024 * 1024;

}  // namespace

// The buffer is left uninitialised: only the bytes read into it are ever touched.
CsvReader::CsvReader(Source source)
    : source_(std::move(source)), buffer_(new char[kChunk]), capacity_(kChunk) {}

bool CsvReader::Fill() {
    if (atEnd_) return false;
    if (pos_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
        end_ -= pos_;
        shifted_ += pos_;
        pos_ = 0;
    }
    if (capacity_ - end_ < kChunk / 2) {
        if (capacity_ >= kMaxRecordBytes) throw CsvError(nextLine_, "a record longer than 16 MiB");
        std::unique_ptr<char[]> larger(new char[2 * capacity_]);
        std::memcpy(larger.get(), buffer_.get(), end_);
        buffer_ = std::move(larger);
        capacity_ *= 2;
    }
    const std::size_t n = source_(buffer_.get() + end_, capacity_ - end_);
    if (n == 0) {
        atEnd_ = true;
        return false;
    }
    end_ += n;
    return true;
}

bool CsvReader::Next() {
    for (;;) {
        if (SplitRecord()) return true;
        if (!Fill()) {
            if (pos_ < end_) {
                cutShortLine_ = nextLine_;
                cutShortBytes_ = end_ - pos_;
                pos_ = end_;
            }
            fields_.clear();
            return false;
        }
    }
}

// One pass over the record at pos_: the fields are views into the buffer, except
// quoted fields with doubled quotes, which are unescaped into scratch_. False when
// the buffer ends before the record does; nothing is consumed then.
bool CsvReader::SplitRecord() {
    fields_.clear();
    char* p = buffer_.get() + pos_;
    char* const limit = buffer_.get() + end_;
    // Most records hold no quote and no carriage return but the one of a CR-LF line
    // end (a file passed through an editor that writes them): split them at the commas.
    char* const lineEnd = static_cast<char*>(std::memchr(p, '\n', static_cast<std::size_t>(limit - p)));
    if (!lineEnd) return false;
    char* const contentEnd = lineEnd > p && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;
    const auto contentSize = static_cast<std::size_t>(contentEnd - p);
    if (!std::memchr(p, '"', contentSize) && !std::memchr(p, '\r', contentSize)) {
        char* field = p;
        for (char* c = p; c < contentEnd; ++c)
            if (*c == ',') {
                fields_.emplace_back(field, static_cast<std::size_t>(c - field));
                field = c + 1;
            }
        fields_.emplace_back(field, static_cast<std::size_t>(contentEnd - field));
        recordLine_ = nextLine_++;
        pos_ = static_cast<std::size_t>(lineEnd + 1 - buffer_.get());
        return true;
    }
    scratch_.clear();
    unescaped_.clear();
    long lines = 0;  // line ends inside quoted fields
    // A carriage return outside quotes must start a CR-LF line end. False when the
    // buffer ends before the byte that tells.
    const auto crLf = [&](const char* c) {
        if (c + 1 == limit) return false;
        if (c[1] != '\n')
            throw CsvError(nextLine_, "a carriage return outside quotes that is not part of a CR-LF line end");
        return true;
    };
    for (;;) {
        char* fieldEnd;
        if (p < limit && *p == '"') {
            char* const start = p + 1;
            bool doubled = false;
            char* q = start;
            for (;;) {
                q = static_cast<char*>(std::memchr(q, '"', static_cast<std::size_t>(limit - q)));
                if (!q || q + 1 == limit) return false;
                if (q[1] != '"') break;
                doubled = true;
                q += 2;
            }
            lines += static_cast<decltype(lines)>(std::count(start, q, '\n'));
            if (doubled) {
                const std::size_t offset = scratch_.size();
                for (const char* c = start; c < q; ++c) {
                    scratch_ += *c;
                    if (*c == '"') ++c;
                }
                unescaped_.push_back({fields_.size(), offset, scratch_.size() - offset});
            }
            fields_.emplace_back(start, static_cast<std::size_t>(q - start));
            fieldEnd = q + 1;
            if (*fieldEnd == '\r' && !crLf(fieldEnd)) return false;
            if (*fieldEnd != ',' && *fieldEnd != '\n' && *fieldEnd != '\r')
                throw CsvError(nextLine_, "a character after a closing quote");
        } else {
            fieldEnd = p;
            while (fieldEnd < limit && *fieldEnd != ',' && *fieldEnd != '\n') {
                if (*fieldEnd == '"')
                    throw CsvError(nextLine_, "a quote inside a field that does not start with one");
                if (*fieldEnd == '\r') {
                    if (!crLf(fieldEnd)) return false;
                    break;
                }
                ++fieldEnd;
            }
            if (fieldEnd == limit) return false;
            fields_.emplace_back(p, static_cast<std::size_t>(fieldEnd - p));
        }
        if (*fieldEnd == '\r') {
            p = fieldEnd + 2;
            break;
        }
        p = fieldEnd + 1;
        if (*fieldEnd == '\n') break;
    }
    for (const Unescaped& u : unescaped_) fields_[u.field] = std::string_view(scratch_.data() + u.offset, u.size);
    recordLine_ = nextLine_;
    nextLine_ += lines + 1;
    pos_ = static_cast<std::size_t>(p - buffer_.get());
    return true;
}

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

std::string CsvField(std::string_view text) {
    std::string field;
    AppendCsvField(field, text);
    return field;
}

std::string CsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line += ',';
        AppendCsvField(line, fields[i]);
    }
    return line + '\n';
}

CsvReader::Source TextSource(std::string_view text) {
    return [text, pos = std::size_t{0}](char* buffer, std::size_t size) mutable {
        const std::size_t n = std::min(size, text.size() - pos);
        // An empty view may hold a null pointer, which memcpy must never see.
        if (n == 0) return n;
        std::memcpy(buffer, text.data() + pos, n);
        pos += n;
        return n;
    };
}

}  // namespace ponzo::data
