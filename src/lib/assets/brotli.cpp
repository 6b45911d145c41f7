#include "lib/assets/brotli.hpp"

#include <brotli/decode.h>

namespace morwick {

std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stream,
                                                       std::size_t plain_size) {
    // One spare byte so that a stream longer than announced is noticed instead of truncated.
    std::vector<std::uint8_t> out(plain_size + 1);
    std::size_t out_size = out.size();
    if (BrotliDecoderDecompress(stream.size(), stream.data(), &out_size, out.data()) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        out_size != plain_size)
        return std::nullopt;
    out.resize(out_size);
    return out;
}

}  // namespace morwick
