#pragma once
// The data file's CSV: comma separated, "\n" line ends, a field quoted (its quotes
// doubled) only when it holds a comma, a double quote, CR or LF.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ponzo::session {

std::string CsvField(std::string_view text);
// One record with its line end.
std::string CsvLine(const std::vector<std::string>& fields);

class CsvError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CsvText {
    std::vector<std::vector<std::string>> records;  // every record ended by its line end
    std::size_t completeBytes = 0;                  // the bytes those records take
    bool cutShort = false;                          // bytes after the last line end
};

// Reads CSV as written above (CR-LF line ends are accepted too). A last record
// without its line end is not taken: it was cut short. Raises CsvError for a quote
// in the middle of an unquoted field or text after a closing quote.
CsvText ReadCsv(std::string_view text);

}  // namespace ponzo::session
