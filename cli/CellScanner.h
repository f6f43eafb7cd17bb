// Finds the bytes that end cells and rows: the delimiter and '\n', and '"'
// (for CSV also '\r'), which send a row to the full parser. One pass of 16-byte
// compares, 32 bytes a step, over a whole chunk: cells are a few bytes long, so a search started
// afresh for each cell would spend its time on set-up.
#pragma once

#include <cstdint>
#include <emmintrin.h>

namespace tarnela::cli {

class CellScanner {
public:
    CellScanner(char delimiter, bool csv)
        : delimiter_(_mm_set1_epi8(delimiter)), newline_(_mm_set1_epi8('\n')), quote_(_mm_set1_epi8('"')),
          cr_(_mm_set1_epi8('\r')), csv_(csv)
    {
    }

    // Scans [p, end); the 32 bytes from any position before end must be
    // readable (the chunk buffers keep that slack).
    void Start(const char* p, const char* end)
    {
        end_ = end;
        block_ = p;
        mask_ = p < end ? Mask(p) : 0;
    }

    // The next special byte, or end.
    const char* Next()
    {
        while (mask_ == 0) {
            block_ += 32;
            if (block_ >= end_) return end_;
            mask_ = Mask(block_);
        }
        const char* at = block_ + __builtin_ctz(mask_);
        mask_ &= mask_ - 1;
        return at;
    }

private:
    std::uint32_t Mask16(const char* p) const
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, delimiter_), _mm_cmpeq_epi8(bytes, newline_)),
                         _mm_cmpeq_epi8(bytes, quote_));
        if (csv_) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, cr_));
        return static_cast<std::uint32_t>(_mm_movemask_epi8(hits));
    }

    std::uint32_t Mask(const char* p) const
    {
        std::uint32_t mask = Mask16(p) | Mask16(p + 16) << 16;
        if (end_ - p < 32) [[unlikely]]
            mask &= (std::uint32_t{1} << (end_ - p)) - 1;
        return mask;
    }

    const __m128i delimiter_, newline_, quote_, cr_;
    const bool csv_;
    const char* end_ = nullptr;
    const char* block_ = nullptr;
    std::uint32_t mask_ = 0;
};

}  // namespace tarnela::cli
