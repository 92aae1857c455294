// Field conversion against the plain model: every text gives the same value, or the
// same refusal with a message that holds the whole text.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/convert.h"
#include "core/errors.h"
#include "integer_model.h"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view text) {
    std::fprintf(stderr, "%s for text of %zu bytes: '%.*s'\n", what, text.size(), static_cast<int>(text.size()),
                 text.data());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto expected = ponzo::fuzz::ModelParse(text);

    const auto tried = ponzo::TryParseInteger(text);
    if (tried != expected) Fail("TryParseInteger disagrees with the model", text);

    try {
        const std::int32_t value = ponzo::ParseInteger(text);
        if (!expected || value != *expected) Fail("ParseInteger accepted what the model refuses", text);
    } catch (const ponzo::EConvertError& e) {
        if (expected) Fail("ParseInteger refused what the model accepts", text);
        const std::string message = e.Message();
        if (message != "'" + std::string(text) + "' は整数ではありません") Fail("wrong error message", text);
        if (message.find(text) == std::string::npos) Fail("the message lacks the text", text);
    }

    if (ponzo::SpinnerValue(text) != expected.value_or(0)) Fail("SpinnerValue disagrees with the model", text);
    // What a spinner shows for a value reads back as that value.
    if (expected && ponzo::TryParseInteger(ponzo::SpinnerText(*expected)) != expected)
        Fail("SpinnerText does not read back", text);
    return 0;
}
