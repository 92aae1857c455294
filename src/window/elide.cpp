#include "window/elide.h"

#include <vector>

namespace ponzo {

std::string ElideMiddle(std::string_view text, int width, const std::function<int(std::string_view)>& measure) {
    if (measure(text) <= width) return std::string(text);
    // Where each character starts, so that none is cut in two.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    const std::size_t count = starts.size();
    auto kept = [&](std::size_t keep) {
        const std::size_t head = (keep + 1) / 2;
        const std::size_t tail = count - (keep - head);
        const std::size_t headEnd = head < count ? starts[head] : text.size();
        const std::size_t tailStart = tail < count ? starts[tail] : text.size();
        return std::string(text.substr(0, headEnd)) + "\u2026" + std::string(text.substr(tailStart));
    };
    // The most characters kept that still fit; none kept leaves the ellipsis.
    std::size_t fits = 0, tooMany = count;
    while (tooMany - fits > 1) {
        const std::size_t keep = fits + (tooMany - fits) / 2;
        (measure(kept(keep)) <= width ? fits : tooMany) = keep;
    }
    return kept(fits);
}

}  // namespace ponzo
