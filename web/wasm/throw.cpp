// C++ exceptions in a WebAssembly runtime that cannot unwind. The code is compiled
// with exceptions on, so every throw reaches __cxa_throw, but without WebAssembly's
// exception handling no catch runs. A throw therefore ends the call: the exception is
// written to a fixed buffer and the instance traps. web/src/core.js reads the buffer,
// raises a JavaScript Error with the same message and takes a fresh instance, since
// the trapped one's stack is left mid-call.
//
// So the code built here must never rely on a catch: it may only throw to its caller.
//
// Buffer: the record's byte count (four bytes), then the error's type name, what(),
// and for a table error its line, column, problem, error-box text and text, for a
// conversion error its error-box text; integers four bytes little-endian, texts their
// byte count then their bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <typeinfo>

#include "core/command_line.h"
#include "core/error_text.h"
#include "core/errors.h"
#include "core/parameter_table.h"

namespace {

constexpr std::size_t kCapacity = 16384;
alignas(4) char buffer[kCapacity];
std::size_t used = 0;

void Put(const void* data, std::size_t size) {
    size = std::min(size, kCapacity - used);
    std::memcpy(buffer + used, data, size);
    used += size;
}

void Int(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    const char bytes[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                           static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
    Put(bytes, 4);
}

void Text(std::string_view text) {
    // A text cut at the buffer's end would be misread; texts this long are never ours.
    if (used + 4 + text.size() > kCapacity) text = text.substr(0, kCapacity - used - 4);
    Int(static_cast<std::int32_t>(text.size()));
    Put(text.data(), text.size());
}

}  // namespace

extern "C" __attribute__((export_name("ponzo_error_buffer"))) char* ponzo_error_buffer() { return buffer; }

// Never freed: the instance traps before the object could be used again.
extern "C" void* __cxa_allocate_exception(std::size_t size) noexcept { return std::malloc(size); }

extern "C" [[noreturn]] void __cxa_throw(void* object, std::type_info* type, void (*)(void*)) {
    used = 4;
    // Everything the program throws derives from std::exception by single
    // inheritance, so the object starts with its std::exception.
    if (*type == typeid(ponzo::TableError)) {
        const auto* e = static_cast<const ponzo::TableError*>(object);
        Text("TableError");
        Text(e->what());
        Int(static_cast<std::int32_t>(e->Line()));
        Int(static_cast<std::int32_t>(e->Column()));
        Text(e->Problem());
        Text(e->BoxText());
        Text(e->Text());
    } else if (*type == typeid(ponzo::EConvertError)) {
        // Message(), not what(): what() ends at a NUL the quoted text may hold.
        const std::string message = static_cast<const ponzo::EConvertError*>(object)->Message();
        Text("EConvertError");
        Text(message);
        Text(ponzo::ErrorBoxText(message));
    } else if (*type == typeid(ponzo::UsageError)) {
        // A session option the command line would refuse, in its words.
        Text("UsageError");
        Text(static_cast<const ponzo::UsageError*>(object)->what());
    } else {
        Text("Error");
        Text(static_cast<const std::exception*>(object)->what());
    }
    const auto size = static_cast<std::uint32_t>(used);
    std::memcpy(buffer, &size, 4);
    __builtin_trap();
}
